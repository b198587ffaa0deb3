// The simulated match: the stamina model, the refreshes, and what a coach relies on in a
// whole match (tired players late in each half, the sparring coach's changes).
#include "practice/match.h"

#include "practice/param_table.h"
#include "practice/scripted_coach.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace practice {
namespace {

using rcsc::LEFT;
using rcsc::RIGHT;

class MatchTest : public ::testing::Test {
  protected:
    MatchTest() : server(config()), match(server.match()) { server.connectPlayers(); }
    static PracticeConfig config() {
        PracticeConfig c;
        c.kick_off_wait = 5;
        return c;
    }
    // Steps the match with `p` dashing at full power, as a player would ask each cycle.
    void stepDashing(SimPlayer& p, int steps) {
        for (int i = 0; i < steps; ++i) {
            p.command.dash_power = 100.0;
            match.step();
        }
    }
    PracticeServer server;
    Match& match;
};

TEST_F(MatchTest, AFullSprintDrainsStaminaThenRecoveryAndEffort) {
    SimPlayer& p = match.player(LEFT, 7);
    const double inc = p.ptype->stamina_inc_max;  // type 0: 45
    stepDashing(p, 10);
    // Above the thresholds a dash of 100 costs 100 and recovery gives back 45.
    EXPECT_DOUBLE_EQ(p.stamina, 8000.0 - 10 * (100.0 - inc));
    EXPECT_DOUBLE_EQ(p.recovery, 1.0);
    EXPECT_DOUBLE_EQ(p.capacity, 130600.0 - 10 * inc);

    // Run down to the recovery threshold (0.3 * 8000); from then on each step costs 0.002
    // of recovery and 0.005 of effort.
    while (p.stamina > 2400.0) {
        stepDashing(p, 1);
    }
    const double recovery = p.recovery;
    const double effort = p.effort;
    // The thresholds see the stamina after the dash, before the step's recovery: one or two
    // steps have already counted.
    EXPECT_TRUE(recovery == 0.998 || std::fabs(recovery - 0.996) < 1e-12) << recovery;
    stepDashing(p, 10);
    EXPECT_NEAR(p.recovery, recovery - 10 * 0.002, 1e-12);
    EXPECT_NEAR(p.effort, effort - 10 * 0.005, 1e-12);
    // Far below, both stop at their floors and stamina never goes negative.
    stepDashing(p, 400);
    EXPECT_DOUBLE_EQ(p.recovery, 0.5);
    EXPECT_DOUBLE_EQ(p.effort, p.ptype->effort_min);
    EXPECT_GE(p.stamina, 0.0);
    EXPECT_LT(p.stamina, 2400.0);
    // Resting, stamina comes back at recovery * stamina_inc_max a step; recovery does not.
    const double before = p.stamina;
    match.step();
    EXPECT_NEAR(p.stamina, before + 0.5 * inc, 1e-9);
    EXPECT_DOUBLE_EQ(p.recovery, 0.5);
}

TEST_F(MatchTest, ASubstitutionRefreshesThePlayer) {
    SimPlayer& p = match.player(LEFT, 7);
    stepDashing(p, 200);
    ASSERT_LT(p.recovery, 1.0);
    ASSERT_EQ(match.changePlayerType(LEFT, 7, 3, "coach"), ChangeOutcome::Ok);
    EXPECT_EQ(p.type, 3);
    EXPECT_DOUBLE_EQ(p.stamina, 8000.0);
    EXPECT_DOUBLE_EQ(p.recovery, 1.0);
    EXPECT_DOUBLE_EQ(p.effort, match.types().get(3).effort_max);
    EXPECT_DOUBLE_EQ(p.capacity, 130600.0);
    // At time 0 it is no substitution.
    EXPECT_EQ(match.tally(LEFT).substitutions(), 0);
}

TEST_F(MatchTest, EveryNormalHalfStartsFresh) {
    ScriptedCoach coach(server);
    ASSERT_TRUE(coach.runUntil([&] { return match.time() > 100; }));
    SimPlayer& p = match.player(RIGHT, 5);
    stepDashing(p, 300);
    ASSERT_LT(p.recovery, 1.0);
    ASSERT_TRUE(coach.runUntil([&] { return match.time() > 3000; }));
    EXPECT_GT(p.recovery, 0.999);  // reset at the kick-off of the second half
}

// What a coach's tired-player substitution depends on: in a default match several of our
// players have lost recovery 500 cycles before the end, and in a short match too.
// Uniform numbers 1 to 11 of the left or right team; anything else is a caller's bug.
TEST_F(MatchTest, ThereIsNoPlayerOutsideTheTeams) {
    EXPECT_EQ(match.player(RIGHT, 11).unum, 11);
    for (const auto& [side, unum] :
         {std::pair<rcsc::SideID, int>{LEFT, 0}, {LEFT, 12}, {RIGHT, -1}, {rcsc::NEUTRAL, 5}}) {
        EXPECT_THROW(match.player(side, unum), std::out_of_range) << side << " " << unum;
    }
}

TEST(MatchStamina, SeveralOfOurPlayersTireInTimeForTheCoach) {
    for (double half_time : {300.0, 30.0}) {
        PracticeConfig c;
        c.half_time = half_time;
        c.kick_off_wait = 5;
        PracticeServer server(c);
        server.connectPlayers();
        ScriptedCoach coach(server);
        const long normal = server.match().normalTime();
        const long check = half_time > 100 ? normal - 500 : normal - 60;
        ASSERT_TRUE(coach.runUntil([&] { return server.match().time() >= check; }));
        int tired = 0;
        for (int u = 2; u <= 11; ++u) {
            tired += server.match().player(LEFT, u).recovery < 0.998 ? 1 : 0;
        }
        EXPECT_GE(tired, 3) << "half_time " << half_time;
        EXPECT_LE(tired, 6) << "half_time " << half_time;
    }
}

// The field players of each team dash in the ways real teams' players do, so that their
// stamina and recovery take many courses: some at full power whenever they move, some at
// any power in directions other than their body's, some moderately.
TEST(MatchPlayers, DashInTheWaysRealTeamsDo) {
    const ParamTable server = makeServerParams();
    const ParamTable player = makePlayerParams();
    const PlayerTypeTable types(server, player, 7);
    MatchSettings settings;
    settings.seed = 7;
    Match match(settings, server, player, types);
    match.connectPlayers();
    match.allowKickOff(true);
    struct Dashes {
        int all = 0, full = 0, sideways = 0;
        std::set<int> powers;
        std::vector<double> power;
    };
    std::map<std::pair<int, int>, Dashes> seen;  // (side, unum)
    while (match.time() < match.constants().half_cycles) {
        match.playCycle();
        if (match.mode() == rcsc::GameMode::PlayOn) {
            for (const rcsc::SideID side : {LEFT, RIGHT}) {
                for (int u = 2; u <= 11; ++u) {
                    const PlayerCommand& c = match.player(side, u).command;
                    if (c.dash_power <= 0.0) {
                        continue;
                    }
                    Dashes& d = seen[{side, u}];
                    ++d.all;
                    d.full += c.dash_power >= 100.0;
                    d.sideways += std::fabs(c.dash_dir) >= 1.0;
                    d.powers.insert(static_cast<int>(c.dash_power));
                    d.power.push_back(c.dash_power);
                }
            }
        }
        match.step();
        match.takeEvents();
    }
    for (const rcsc::SideID side : {LEFT, RIGHT}) {
        int flat_out = 0, any_direction = 0, moderate = 0, fresh = 0, worn = 0;
        for (int u = 2; u <= 11; ++u) {
            Dashes& d = seen[{side, u}];
            ASSERT_GT(d.all, 100) << side << " " << u;
            flat_out += d.full >= 0.95 * d.all;
            any_direction += d.sideways >= 0.8 * d.all && d.powers.size() >= 30;
            std::nth_element(d.power.begin(), d.power.begin() + d.all / 2, d.power.end());
            moderate += d.power[static_cast<std::size_t>(d.all / 2)] < 80.0;
            const double recovery = match.player(side, u).recovery;
            fresh += recovery >= 1.0;
            worn += recovery < 0.9;
        }
        EXPECT_GE(flat_out, 2) << side;
        EXPECT_GE(any_direction, 2) << side;
        EXPECT_GE(moderate, 1) << side;
        // At the end of the half: some untouched, some far down.
        EXPECT_GE(fresh, 1) << side;
        EXPECT_GE(worn, 1) << side;
    }
}

// A seed gives the same match, every player's state step by step; another seed another.
TEST(MatchPlayers, ASeedGivesTheSameMatch) {
    const ParamTable server = makeServerParams();
    const ParamTable player = makePlayerParams();
    auto play = [&](std::uint32_t seed) {
        const PlayerTypeTable types(server, player, seed);
        MatchSettings settings;
        settings.seed = seed;
        Match match(settings, server, player, types);
        match.connectPlayers();
        match.allowKickOff(true);
        std::vector<double> trace;
        while (match.time() < 1500) {
            match.playCycle();
            match.step();
            match.takeEvents();
            for (const rcsc::SideID side : {LEFT, RIGHT}) {
                for (int u = 1; u <= 11; ++u) {
                    const SimPlayer& p = match.player(side, u);
                    trace.insert(trace.end(), {p.pos.x, p.pos.y, p.vel.x, p.body, p.stamina});
                }
            }
        }
        return trace;
    };
    const std::vector<double> a = play(3);
    EXPECT_EQ(a, play(3));
    EXPECT_NE(a, play(4));
}

TEST(OpponentCoach, TypesItsTeamThenSubstitutesLateAtStoppages) {
    PracticeConfig c;
    c.kick_off_wait = 20;
    c.half_time = 100;
    std::ostringstream record;
    PracticeServer server(c, &record);
    server.connectPlayers();
    ScriptedCoach coach(server);
    coach.send("(init Tavoraskel (version 19))");
    coach.runUntil([&] { return server.over(); });

    // Our coach hears of each change, without the type.
    int notices_before_kick_off = 0;
    int notices = 0;
    bool kicked_off = false;
    for (const std::string& m : coach.textsSince(0)) {
        kicked_off |= m == "(hear 0 referee kick_off_l)";
        int unum = 0;
        char close = 0;
        if (std::sscanf(m.c_str(), "(change_player_type %d%c", &unum, &close) == 2 &&
            close == ')') {
            ++notices;
            notices_before_kick_off += kicked_off ? 0 : 1;
        }
    }
    EXPECT_EQ(notices_before_kick_off, 11);
    EXPECT_EQ(notices, 14);

    std::set<int> types;
    for (int u = 1; u <= 11; ++u) {
        types.insert(server.opponentCoach().initialTypes()[static_cast<std::size_t>(u - 1)]);
    }
    EXPECT_EQ(types.size(), 11u);  // pt_max 1: all different

    std::istringstream lines(record.str());
    std::string line;
    int substitutions = 0;
    while (std::getline(lines, line)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        if (j.value("event", "") == "type_change" && j["by"] == "opponent_coach" &&
            j["substitution"] == true) {
            ++substitutions;
            EXPECT_GE(j["t"].get<long>(), server.match().normalTime() * 7 / 10);
            EXPECT_NE(j["unum"], 1);
            EXPECT_EQ(types.count(j["type"].get<int>()), 0u);  // a type never used before
        }
    }
    EXPECT_EQ(substitutions, 3);
    EXPECT_EQ(server.match().tally(RIGHT).substitutions(), 3);
}

// The freeform rules on a match whose windows are short enough to be met: in play_on only
// when d > wait and d % wait < send, d counted from the latest change to play_on; held 50
// cycles in play_on, delivered at the next step at a stoppage.
TEST(MatchFreeform, FollowsTheServersWindowsAndDelays) {
    ParamTable server = makeServerParams();
    server.setInt("freeform_wait_period", 20);
    server.setInt("freeform_send_period", 5);
    server.setInt("kick_off_wait", 5);
    const ParamTable player = makePlayerParams();
    const PlayerTypeTable types(server, player, 7);
    Match match(MatchSettings{}, server, player, types);
    match.connectPlayers();
    match.allowKickOff(true);

    long play_on_start = -1;
    int allowed = 0;
    int refused = 0;
    std::vector<MatchEvent> delivered;
    std::vector<std::pair<long, bool>> said;  // time, in play_on
    auto track = [&] {
        if (match.mode() != rcsc::GameMode::PlayOn) {
            play_on_start = -1;
            return;
        }
        if (play_on_start < 0) {
            play_on_start = match.time();
        }
        const long d = match.time() - play_on_start;
        const bool expected = d > 20 && d % 20 < 5;
        ASSERT_EQ(match.canSendFreeform(), expected) << "d = " << d;
        (expected ? allowed : refused) += 1;
    };
    while (match.time() < 2000) {
        match.playCycle();
        track();
        if (match.time() % 97 == 0 && match.sayFreeform("hello") == FreeformOutcome::Ok) {
            said.emplace_back(match.time(), match.mode() == rcsc::GameMode::PlayOn);
        }
        match.step();
        for (MatchEvent& e : match.takeEvents()) {
            if (e.kind == MatchEvent::Kind::FreeformDelivered) {
                delivered.push_back(std::move(e));
            }
        }
        track();
    }
    EXPECT_GT(allowed, 0);
    EXPECT_GT(refused, 0);
    ASSERT_FALSE(delivered.empty());
    for (const MatchEvent& e : delivered) {
        EXPECT_EQ(e.text, "hello");
        // Delivered at the step after it was said at a stoppage, or up to 50 cycles later.
        EXPECT_GE(e.time, e.said);
        EXPECT_LE(e.time, e.said + 50);
    }
}

// After a draw both extra halves are played (no golden goal), the first kicked off by the
// left team; extra time refreshes the stamina capacity only.
TEST(MatchExtraTime, FollowsADrawnNormalTime) {
    PracticeConfig c;
    c.kick_off_wait = 5;
    c.half_time = 10;
    c.nr_extra_halfs = 2;
    c.extra_half_time = 5;
    c.seed = 1;
    PracticeServer server(c);
    server.connectPlayers();
    ScriptedCoach coach(server);
    coach.send("(init Tavoraskel (version 19))");
    Match& match = server.match();
    ASSERT_TRUE(coach.runUntil([&] { return match.time() == 199; }));
    double lowest_before = 130600.0;
    for (int u = 1; u <= 11; ++u) {
        lowest_before = std::min(lowest_before, match.player(LEFT, u).capacity);
    }
    EXPECT_LT(lowest_before, 130600.0 - 1000.0);  // the second half used some
    ASSERT_TRUE(coach.runUntil(
        [&] { return match.time() == 200 && match.mode() == rcsc::GameMode::BeforeKickOff; }));
    for (int u = 1; u <= 11; ++u) {
        // Refreshed, less at most the one step of recovery since.
        EXPECT_GE(match.player(LEFT, u).capacity, 130600.0 - 60.0) << u;
    }
    coach.runUntil([&] { return server.over(); });
    ASSERT_EQ(match.score(LEFT), match.score(RIGHT)) << "this seed's normal time must end level";

    std::vector<std::string> sequence;
    const std::set<std::string> wanted = {"kick_off_l",      "kick_off_r",    "half_time",
                                          "before_kick_off", "time_extended", "time_up",
                                          "time_over"};
    for (const std::string& m : coach.textsSince(0)) {
        const std::size_t at = m.find(" referee ");
        if (m.rfind("(hear ", 0) != 0 || at == std::string::npos) {
            continue;
        }
        const std::string word = m.substr(at + 9, m.size() - at - 10);
        if (wanted.count(word) != 0) {
            sequence.push_back(m.substr(6, at - 6) + " " + word);
        }
    }
    EXPECT_EQ(sequence,
              (std::vector<std::string>{
                  "0 kick_off_l", "100 half_time", "100 before_kick_off", "100 kick_off_r",
                  "200 time_extended", "200 before_kick_off", "200 kick_off_l", "250 time_extended",
                  "250 before_kick_off", "250 kick_off_r", "300 time_up", "300 time_over"}));
}

}  // namespace
}  // namespace practice
