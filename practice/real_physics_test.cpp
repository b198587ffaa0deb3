// The practice server's physics held to the real server's own logs of a match
// (rcss19-ht200: the game log's state after every step, the text log's commands, the
// coach's views): a dash and what it costs, the body drift of a dash that stamina limits,
// the noise after the speed cap, the referee putting a set-play kicker's opponents back on
// the 9.15 m circle at rest, and the collision step repeated within one set-play step. Each
// sign that the real logs show must show in a practice match too.
#include "practice/match.h"
#include "practice/param_table.h"

#include "tests/support/fixtures.h"
#include "tests/support/game_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace practice {
namespace {

using testsupport::GameLog;
using testsupport::LogPlayer;
using testsupport::LogShow;
using testsupport::PlayerCommands;

constexpr unsigned kCollided = 0x400 | 0x800 | 0x10000;  // ball, player, post

HeteroType typeFrom(const std::map<std::string, double>& v) {
    HeteroType t;
    t.id = static_cast<int>(v.at("id"));
    t.player_speed_max = v.at("player_speed_max");
    t.stamina_inc_max = v.at("stamina_inc_max");
    t.player_decay = v.at("player_decay");
    t.dash_power_rate = v.at("dash_power_rate");
    t.player_size = v.at("player_size");
    t.extra_stamina = v.at("extra_stamina");
    t.effort_max = v.at("effort_max");
    t.effort_min = v.at("effort_min");
    return t;
}

// "(dash POWER [DIRECTION])...": true with both (the direction 0 when left out).
bool dashOf(const std::string& command, double& power, double& direction) {
    direction = 0.0;
    return std::sscanf(command.c_str(), "(dash %lf %lf", &power, &direction) >= 1;
}

// The signs a stamina model must expect, counted the same way in the real logs and in a
// practice match: a speed past the type's cap (noise after the cap), an opponent of a
// set-play kicker on the 9.15 m circle (at rest or not) or inside it, and the velocity
// flips of a collision, by how often they were applied in one step (j: v × (-0.1)^j).
struct Signs {
    int past_cap = 0;
    int pinned_at_rest = 0, pinned_moving = 0, inside = 0;
    std::map<int, int> flips_in_set_play, flips_in_play_on;

    void countSpeed(double vx, double vy, const HeteroType& t) {
        past_cap += std::hypot(vx, vy) / t.player_decay > t.player_speed_max + 2e-4;
    }
    // `mode` as the server names it; the ball where the view shows it.
    void countPlacement(const std::string& mode, char side, double x, double y, double vx,
                        double vy, double ball_x, double ball_y, const HeteroType& t) {
        const bool set_play = mode.rfind("kick_in_", 0) == 0 ||
                              mode.rfind("corner_kick_", 0) == 0 ||
                              mode.rfind("free_kick_", 0) == 0;
        if (!set_play || mode.back() == side) {
            return;
        }
        const double d = std::hypot(x - ball_x, y - ball_y);
        const double r = 9.15 + t.player_size;
        if (std::fabs(d - r) < 2e-4) {
            ++(vx == 0.0 && vy == 0.0 ? pinned_at_rest : pinned_moving);
        } else if (d < r) {
            ++inside;
        }
    }
    // A player that collided in a step: its velocity after the step against the one it
    // would have had without the collision, decay times (the velocity before plus the
    // dash's acceleration), within the movement noise.
    void countFlip(bool play_on, const Vector2D& before, const Vector2D& accel,
                   const Vector2D& after, const HeteroType& t) {
        const Vector2D expected = (before + accel) * t.player_decay;
        const double n2 = expected.x * expected.x + expected.y * expected.y;
        if (n2 < 1e-8) {
            return;
        }
        const double ratio = (after.x * expected.x + after.y * expected.y) / n2;
        for (int j = 1; j <= 3; ++j) {
            const double flip = std::pow(-0.1, j);
            if (std::fabs(ratio - flip) <= 0.15 * std::fabs(flip)) {
                ++(play_on ? flips_in_play_on : flips_in_set_play)[j];
            }
        }
    }
};

SimPlayer simPlayerFrom(const LogPlayer& p, const std::map<int, HeteroType>& types) {
    SimPlayer s;
    s.type = p.type;
    s.ptype = &types.at(p.type);
    s.pos = {p.x, p.y};
    s.vel = {p.vx, p.vy};
    s.body = p.body;
    s.stamina = p.stamina;
    s.effort = p.effort;
    s.recovery = p.recovery;
    s.capacity = p.capacity;
    return s;
}

class RealServerPhysics : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        S_log = new GameLog(testsupport::readGameLog("rcss19-ht200.rcg.gz"));
        S_commands =
            new PlayerCommands(testsupport::readPlayerCommands("rcss19-ht200.rcl.gz", "RecLeft"));
        for (const auto& [id, values] : S_log->types) {
            S_types[id] = typeFrom(values);
        }
    }
    static void TearDownTestSuite() {
        delete S_log;
        delete S_commands;
    }
    // The steps of play_on to play_on with the command each player sent for it.
    template <typename F>
    static void forEachPlayOnStep(F f) {
        const auto& shows = S_log->shows;
        for (std::size_t i = 0; i + 1 < shows.size(); ++i) {
            const LogShow& a = shows[i];
            const LogShow& b = shows[i + 1];
            if (b.time != a.time + 1 || a.mode != "play_on" || b.mode != "play_on") {
                continue;
            }
            const auto commands = S_commands->find({a.time, 0});
            for (std::size_t k = 0; k < 22; ++k) {
                std::string command;
                if (commands != S_commands->end() && commands->second.count(static_cast<int>(k))) {
                    command = commands->second.at(static_cast<int>(k));
                }
                f(a.players[k], b.players[k], command);
            }
        }
    }
    static GameLog* S_log;
    static PlayerCommands* S_commands;
    static std::map<int, HeteroType> S_types;
};

GameLog* RealServerPhysics::S_log = nullptr;
PlayerCommands* RealServerPhysics::S_commands = nullptr;
std::map<int, HeteroType> RealServerPhysics::S_types;

// Every dash of play_on, from the state before it and the command the player sent: the
// stamina, effort and recovery after the step exactly (to the game log's digits), the body
// turned only by a dash that stamina limited, by the legs' difference within the actuator
// noise, and the move within the movement noise wherever nothing collided.
TEST_F(RealServerPhysics, EveryDashOfPlayOnAsTheGameLogShowsIt) {
    const MatchConstants c(makeServerParams(), makePlayerParams());
    ASSERT_EQ(S_log->server.at("side_dash_rate"), c.side_dash_rate);
    ASSERT_EQ(S_log->server.at("back_dash_rate"), c.back_dash_rate);
    ASSERT_EQ(S_log->server.at("player_rand"), c.player_rand);
    int dashes = 0, limited = 0, drift_over_1 = 0;
    std::vector<std::string> wrong;
    auto fail = [&](const std::string& what, const LogPlayer& p, const std::string& command) {
        std::ostringstream out;
        out << what << " for " << command << " at stamina " << p.stamina;
        wrong.push_back(out.str());
    };
    forEachPlayOnStep([&](const LogPlayer& before, const LogPlayer& after, const std::string& cmd) {
        double power = 0.0, direction = 0.0;
        if (!dashOf(cmd, power, direction) || after.dashes != before.dashes + 1 || power <= 0.0) {
            return;
        }
        ++dashes;
        SimPlayer p = simPlayerFrom(before, S_types);
        const DashEffect e = dashEffect(p, power, direction, c);
        const double turned = normalizeAngle(after.body - before.body);
        if (e.consumed < std::min(power, c.max_dash_power)) {
            ++limited;
            drift_over_1 += std::fabs(turned) >= 1.0;
            if (std::fabs(turned - e.turn) > 0.1 * std::fabs(e.turn) + 2e-3) {
                fail("a turn of " + std::to_string(turned) + ", not " + std::to_string(e.turn),
                     before, cmd);
            }
        } else if (e.turn != 0.0 || std::fabs(turned) > 2e-3) {
            fail("a turn of an unlimited dash", before, cmd);
        }
        p.stamina = std::max(0.0, p.stamina - e.consumed);
        updatePlayerStamina(p, c);
        if (std::fabs(p.stamina - after.stamina) > 0.011 ||
            std::fabs(p.effort - after.effort) > 2e-6 ||
            std::fabs(p.recovery - after.recovery) > 2e-6) {
            fail("stamina " + std::to_string(p.stamina) + " not " + std::to_string(after.stamina),
                 before, cmd);
        }
        if ((after.state & kCollided) == 0) {
            Vector2D v = p.vel + e.accel;
            if (v.r() > p.ptype->player_speed_max) {
                v *= p.ptype->player_speed_max / v.r();
            }
            const Vector2D noise = Vector2D(after.x - before.x, after.y - before.y) - v;
            if (noise.r() > c.player_rand * v.r() + 3e-4) {
                fail("a move off by " + std::to_string(noise.r()), before, cmd);
            }
        }
    });
    EXPECT_GT(dashes, 15000);
    EXPECT_GT(limited, 3000);       // many dashes that stamina limits, and
    EXPECT_GT(drift_over_1, 1000);  // many of them turn the body by a degree or more
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " dashes differ, the first: " << wrong[0];
}

// The coach's views of the match, the players' velocities with all their digits: time ->
// player index -> (vx, vy). The first view of each time only.
std::map<long, std::map<int, std::pair<double, double>>> viewVelocities() {
    std::map<long, std::map<int, std::pair<double, double>>> out;
    for (const std::string& m : testsupport::receivedMessages("rcss19-ht200.coach.jsonl.gz")) {
        if (m.rfind("(see_global ", 0) != 0) {
            continue;
        }
        const long t = std::atol(m.c_str() + 12);
        if (out.count(t)) {
            continue;
        }
        auto& players = out[t];
        for (std::size_t at = m.find("((p \""); at != std::string::npos;
             at = m.find("((p \"", at + 1)) {
            const bool left = m.compare(at + 5, 8, "RecLeft\"") == 0;
            const std::size_t name_end = m.find('"', at + 5);
            const int unum = std::atoi(m.c_str() + name_end + 2);
            double x, y, vx, vy;
            if (std::sscanf(m.c_str() + m.find(')', name_end) + 1, "%lf %lf %lf %lf", &x, &y, &vx,
                            &vy) == 4 &&
                unum >= 1 && unum <= 11) {
                players[(left ? 0 : 11) + unum - 1] = {vx, vy};
            }
        }
    }
    return out;
}

Signs realSigns(const GameLog& log, const PlayerCommands& commands,
                const std::map<int, HeteroType>& types) {
    const MatchConstants c(makeServerParams(), makePlayerParams());
    Signs signs;
    const auto views = viewVelocities();
    for (std::size_t i = 0; i < log.shows.size(); ++i) {
        const LogShow& b = log.shows[i];
        for (std::size_t k = 0; k < 22; ++k) {
            const LogPlayer& p = b.players[k];
            const HeteroType& t = types.at(p.type);
            signs.countSpeed(p.vx, p.vy, t);
            signs.countPlacement(b.mode, k < 11 ? 'l' : 'r', p.x, p.y, p.vx, p.vy, b.ball_x,
                                 b.ball_y, t);
        }
        if (i == 0 || b.time != log.shows[i - 1].time + 1 || !views.count(b.time) ||
            !views.count(b.time - 1)) {
            continue;
        }
        const LogShow& a = log.shows[i - 1];
        const auto sent = commands.find({a.time, 0});
        for (std::size_t k = 0; k < 22; ++k) {
            const int index = static_cast<int>(k);
            const LogPlayer& p = b.players[k];
            const auto& v0 = views.at(a.time);
            const auto& v1 = views.at(b.time);
            if ((p.state & 0x800) == 0 || !v0.count(index) || !v1.count(index)) {
                continue;
            }
            double power = 0.0, direction = 0.0;
            Vector2D accel;
            if (sent != commands.end() && sent->second.count(index) &&
                dashOf(sent->second.at(index), power, direction)) {
                SimPlayer s = simPlayerFrom(a.players[k], types);
                accel = dashEffect(s, power, direction, c).accel;
            }
            signs.countFlip(b.mode == "play_on", {v0.at(index).first, v0.at(index).second}, accel,
                            {v1.at(index).first, v1.at(index).second}, types.at(p.type));
        }
    }
    return signs;
}

// A whole practice match (2 x 2000 cycles, as the real one), watched step by step.
void watchPracticeMatch(std::uint32_t seed, Signs& signs) {
    const ParamTable server = makeServerParams();
    const ParamTable player = makePlayerParams();
    const PlayerTypeTable types(server, player, seed);
    MatchSettings settings;
    settings.seed = seed;
    Match match(settings, server, player, types);
    match.connectPlayers();
    match.allowKickOff(true);
    const MatchConstants& c = match.constants();
    std::array<Vector2D, 22> vel{};
    std::array<Vector2D, 22> accel{};
    auto playerAt = [&](int k) -> SimPlayer& {
        return match.player(k < 11 ? rcsc::LEFT : rcsc::RIGHT, k % 11 + 1);
    };
    while (!match.over() && match.time() < 4000) {
        match.playCycle();
        for (int k = 0; k < 22; ++k) {
            const SimPlayer& p = playerAt(k);
            const std::size_t i = static_cast<std::size_t>(k);
            vel[i] = p.vel;
            accel[i] = p.command.dash_power > 0.0 && p.tackle_cycles == 0
                           ? dashEffect(p, p.command.dash_power, p.command.dash_dir, c).accel
                           : Vector2D();
        }
        const long before = match.time();
        match.step();
        match.takeEvents();
        if (match.time() != before + 1) {
            continue;
        }
        const std::string mode = match.modeName();
        for (int k = 0; k < 22; ++k) {
            const SimPlayer& p = playerAt(k);
            const std::size_t i = static_cast<std::size_t>(k);
            signs.countSpeed(p.vel.x, p.vel.y, *p.ptype);
            signs.countPlacement(mode, k < 11 ? 'l' : 'r', p.pos.x, p.pos.y, p.vel.x, p.vel.y,
                                 match.ball().pos.x, match.ball().pos.y, *p.ptype);
            signs.countFlip(mode == "play_on", vel[i], accel[i], p.vel, *p.ptype);
        }
    }
}

// Speeds past the cap (the noise comes after it), opponents of a set-play kicker put on the
// circle at rest and never moving there, few inside it (a collision after the placement),
// and collision flips applied twice or more in a step, only in set plays. The practice
// players crowd a set play less than the real captures' do: the repeated flips, about 180
// in the real match, are rarer in practice, so three practice matches are counted.
TEST_F(RealServerPhysics, PracticeMatchesShowTheSignsTheRealOneShows) {
    const Signs real = realSigns(*S_log, *S_commands, S_types);
    Signs ours;
    for (const std::uint32_t seed : {20240601u, 1u, 5u}) {
        watchPracticeMatch(seed, ours);
    }
    for (const Signs* s : {&real, static_cast<const Signs*>(&ours)}) {
        const char* who = s == &real ? "real" : "practice";
        EXPECT_GT(s->past_cap, 0) << who;
        EXPECT_GT(s->pinned_at_rest, 100) << who;
        EXPECT_EQ(s->pinned_moving, 0) << who;
        EXPECT_LT(s->inside * 20, s->pinned_at_rest) << who;
        EXPECT_GT(s->flips_in_set_play.count(1), 0u) << who;
        EXPECT_GT(s->flips_in_set_play.count(2) + s->flips_in_set_play.count(3), 0u) << who;
        EXPECT_GT(s->flips_in_play_on.count(1), 0u) << who;
        EXPECT_EQ(s->flips_in_play_on.count(2) + s->flips_in_play_on.count(3), 0u) << who;
    }
}

}  // namespace
}  // namespace practice
