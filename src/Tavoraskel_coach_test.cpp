#include "Tavoraskel_coach.h"

#include <rcsc/audio/say_message_builder.h>
#include <rcsc/common/logger.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include "tests/support/fixtures.h"
#include "tests/support/in_process_coach.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The coach's private parts, for the tests.
struct SampleCoachTestPeer {
    typedef std::vector<const rcsc::PlayerType*> Pool;
    static int getFastestType(SampleCoach& c, Pool& pool) { return c.getFastestType(pool); }
    static void substituteTo(SampleCoach& c, int unum, int type) { c.substituteTo(unum, type); }
    static const int* opponentTypes(const SampleCoach& c) { return c.M_opponent_player_types; }
    static const rcsc::TeamGraphic& teamGraphic(const SampleCoach& c) { return c.M_team_graphic; }
};

namespace {

using Peer = SampleCoachTestPeer;
using Harness = testsupport::InProcessCoach<SampleCoach>;

// ---------------------------------------------------------------------------------------
// Ranking of player types

// A player type whose real top speed is `speed` exactly (the speed cap binds), which needs
// `cycles` cycles to reach it and loses `consumption` stamina per cycle keeping it.
rcsc::PlayerType makeType(int id, double speed, int cycles, double consumption) {
    auto build = [&](double decay, double inc) {
        const double terminal = speed * 1.001;  // just above the cap
        char line[512];
        std::snprintf(line, sizeof(line),
                      "(player_type (id %d)(player_speed_max %.17g)(stamina_inc_max %.17g)"
                      "(player_decay %.17g)(dash_power_rate %.17g)(effort_max 1)(effort_min "
                      "0.6))",
                      id, speed, inc, decay, terminal * (1.0 - decay) / 100.0);
        rcsc::PlayerType t;
        EXPECT_TRUE(t.parse(line)) << line;
        return t;
    };
    for (double decay = 0.001; decay < 0.9999; decay += 0.0001) {
        rcsc::PlayerType t = build(decay, 0.0);
        if (t.cyclesToReachMaxSpeed() == cycles) {
            rcsc::PlayerType u =
                build(decay, t.getDashPowerToKeepMaxSpeed(t.effortMax()) - consumption);
            EXPECT_EQ(u.realSpeedMax(), speed);
            EXPECT_EQ(u.cyclesToReachMaxSpeed(), cycles);
            EXPECT_NEAR(u.getOneStepStaminaComsumption(), consumption, 1e-9);
            return u;
        }
    }
    ADD_FAILURE() << "no type of " << cycles << " cycles";
    return rcsc::PlayerType();
}

std::vector<int> ids(const Peer::Pool& pool) {
    std::vector<int> out;
    for (const rcsc::PlayerType* t : pool) {
        out.push_back(t->id());
    }
    return out;
}

class RankingTest : public ::testing::Test {
  protected:
    void SetUp() override { testsupport::resetParams(); }
    SampleCoach coach;
};

TEST_F(RankingTest, WorkedExample) {
    const rcsc::PlayerType t0 = makeType(0, 1.050, 9, 40.0);
    const rcsc::PlayerType t2 = makeType(2, 1.200, 21, 35.0);
    const rcsc::PlayerType t4 = makeType(4, 1.197, 18, 30.0);
    const rcsc::PlayerType t6 = makeType(6, 1.191, 18, 24.0);
    Peer::Pool pool{&t4, &t0, &t2, &t4, &t6};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 6);
    EXPECT_EQ(ids(pool), (std::vector<int>{4, 4, 2, 0}));
    // The fastest type lost for needing more cycles; the next pick is a type 4.
    EXPECT_EQ(Peer::getFastestType(coach, pool), 4);
    EXPECT_EQ(ids(pool), (std::vector<int>{4, 2, 0}));
}

TEST_F(RankingTest, EdgeCases) {
    const rcsc::PlayerType fast = makeType(1, 1.000, 12, 30.0);
    const rcsc::PlayerType slow101 = makeType(2, 1.020, 101, 30.0);
    const rcsc::PlayerType slow200 = makeType(3, 1.010, 200, 30.0);
    const rcsc::PlayerType exactly100 = makeType(4, 1.030, 100, 30.0);

    // Empty pool; a pool of one.
    Peer::Pool pool;
    EXPECT_EQ(Peer::getFastestType(coach, pool), rcsc::Hetero_Unknown);
    EXPECT_TRUE(pool.empty());
    pool = {&fast};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 1);
    EXPECT_TRUE(pool.empty());

    // k copies: k - 1 stay, and the same type can be chosen again.
    pool = {&fast, &fast, &fast};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 1);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(Peer::getFastestType(coach, pool), 1);

    // Nothing below 100 cycles: nothing chosen, the pool kept, sorted fastest first. An entry
    // of exactly 100 cycles met before any choice is not chosen either.
    pool = {&slow200, &slow101, &exactly100};
    EXPECT_EQ(Peer::getFastestType(coach, pool), rcsc::Hetero_Unknown);
    EXPECT_EQ(ids(pool), (std::vector<int>{4, 2, 3}));
}

TEST_F(RankingTest, SpeedWindowAndTieBreaks) {
    // Exactly 0.01 below the chosen speed, as computed, is still examined.
    const double top = 1.04;
    const rcsc::PlayerType a = makeType(1, top, 20, 30.0);
    const rcsc::PlayerType b = makeType(2, top - 0.01, 10, 30.0);
    const rcsc::PlayerType c = makeType(3, std::nextafter(top - 0.01, 0.0), 5, 30.0);
    Peer::Pool pool{&b, &a};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 2);
    pool = {&c, &a};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 1);  // a hair further: the scan stops

    // 0.005 apart: ordered by speed although the slower needs fewer cycles, so the slower is
    // met second and still wins on cycles.
    const rcsc::PlayerType quick = makeType(4, 1.005, 30, 30.0);
    const rcsc::PlayerType nimble = makeType(5, 1.000, 15, 30.0);
    const rcsc::PlayerType other = makeType(6, 0.998, 40, 30.0);
    pool = {&other, &nimble, &quick};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 5);
    EXPECT_EQ(ids(pool), (std::vector<int>{4, 6}));

    // Within the band with equal cycles: the lower consumption, whichever order.
    const rcsc::PlayerType thirsty = makeType(7, 1.001, 15, 40.0);
    const rcsc::PlayerType frugal = makeType(8, 1.003, 15, 20.0);
    for (Peer::Pool p : {Peer::Pool{&thirsty, &frugal}, Peer::Pool{&frugal, &thirsty}}) {
        EXPECT_EQ(Peer::getFastestType(coach, p), 8);
    }
    // On equal consumption the first in sorted order.
    const rcsc::PlayerType twin = makeType(9, 1.002, 15, 20.0);
    pool = {&twin, &frugal};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 9);
    pool = {&frugal, &twin};
    EXPECT_EQ(Peer::getFastestType(coach, pool), 8);

    // A chain that is not transitive (1.000 < 1.004 < 1.008 < 1.000 by the ordering) sorts
    // without trouble, whatever the length of the pool.
    const rcsc::PlayerType c1 = makeType(10, 1.000, 10, 30.0);
    const rcsc::PlayerType c2 = makeType(11, 1.004, 12, 30.0);
    const rcsc::PlayerType c3 = makeType(12, 1.008, 14, 30.0);
    pool.clear();
    for (int i = 0; i < 40; ++i) {
        pool.push_back(i % 3 == 0 ? &c1 : i % 3 == 1 ? &c3 : &c2);
    }
    EXPECT_NE(Peer::getFastestType(coach, pool), rcsc::Hetero_Unknown);
    EXPECT_EQ(pool.size(), 39u);
}

// ---------------------------------------------------------------------------------------
// Whole scenarios, fed server text.

// The first substitution happens once in a process's life, so every scenario runs in a
// process of its own.
void inFreshProcess(const std::function<void()>& body) {
    if (std::getenv("COACH_TEST_DIRECT")) {
        body();
        return;
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::dup2(2, 1);  // the child's failures show in the parent's report
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

// A coach named RecLeft, started in-process with a debug log, given the init burst of a real
// v19 session (or of `version`).
struct Scenario {
    Harness h;
    std::string log_dir;
    std::vector<std::string> views;  // the capture's cycle-0 views

    explicit Scenario(std::vector<std::string> args = {}, const char* capture = "init-v19") {
        testsupport::resetParams();
        char dir[] = "/tmp/coach-test-XXXXXX";
        log_dir = ::mkdtemp(dir);
        std::vector<std::string> all = {"--team_name", "RecLeft", "--use_team_graphic", "off",
                                        "--debug",     "on",      "--log_dir",          log_dir};
        all.insert(all.end(), args.begin(), args.end());
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(h.start(all));
        ::testing::internal::GetCapturedStdout();
        h.feed("(init l ok)");
        for (const std::string& m :
             testsupport::receivedMessages(std::string(capture) + ".coach.jsonl.gz")) {
            if (m.rfind("(see_global 0 ", 0) == 0) {
                views.push_back(m);
            } else if (m.rfind("(server_param", 0) == 0 || m.rfind("(player_", 0) == 0) {
                h.feed(m);
            }
        }
        h.takeSent();
    }
    ~Scenario() {
        rcsc::dlog.close();
        std::system(("rm -rf " + log_dir).c_str());
    }
    std::string debugLog() {
        rcsc::dlog.flush();
        return readText(log_dir + "/RecLeft-coach.log");
    }
    // The next cycle-0 view of the capture; returns the commands sent in that cycle.
    std::vector<std::string> viewAtZero(std::string* out = nullptr, std::string* err = nullptr) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        h.feed(views.at(static_cast<std::size_t>(h.coach().world().seeGlobalCount())));
        const std::string o = ::testing::internal::GetCapturedStdout();
        const std::string e = ::testing::internal::GetCapturedStderr();
        if (out) {
            *out = o;
        }
        if (err) {
            *err = e;
        }
        std::vector<std::string> sent;
        for (const std::string& m : h.takeSent()) {
            if (m.rfind("(team_graphic", 0) != 0) {
                sent.push_back(m);
            }
        }
        return sent;
    }
};

TEST(FirstSubstitution, StartsWhenTheStoppedCountPassesTen) {
    inFreshProcess([&] {
        Scenario s;
        for (int i = 0; i <= 10; ++i) {
            EXPECT_TRUE(s.viewAtZero().empty()) << "at [0, " << i << "]";
        }
        std::string out;
        std::string err;
        const std::vector<std::string> sent = s.viewAtZero(&out, &err);
        EXPECT_EQ(s.h.coach().world().time(), rcsc::GameTime(0, 11));

        // The table: the header and one row per type.
        const std::vector<std::string> err_lines = lines(err);
        ASSERT_EQ(err_lines.size(), 19u) << err;
        EXPECT_EQ(err_lines[0], "id speed step inc  power  stam  karea");
        EXPECT_EQ(err_lines[1], " 0 1.000   6  45.0 100.0  55.0  1.085");
        for (int id = 0; id < 18; ++id) {
            const rcsc::PlayerType* t = rcsc::PlayerTypeSet::i().get(id);
            char row[128];
            std::snprintf(row, sizeof(row), " %d %.3f  %2d  %.1f %5.1f %5.1f  %.3f", id,
                          t->realSpeedMax(), t->cyclesToReachMaxSpeed(), t->staminaIncMax(),
                          t->getDashPowerToKeepMaxSpeed(t->effortMax()),
                          t->getOneStepStaminaComsumption(), t->kickableArea());
            EXPECT_EQ(err_lines[1 + id], row);
        }

        // The goalie first, then the fill order, each announced.
        const int order[] = {1, 11, 2, 3, 10, 9, 6, 4, 5, 7, 8};
        ASSERT_EQ(sent.size(), 11u);
        const std::vector<std::string> out_lines = lines(out);
        ASSERT_EQ(out_lines.size(), 11u) << out;
        std::vector<int> given;
        for (int i = 0; i < 11; ++i) {
            int unum = 0;
            int type = 0;
            ASSERT_TRUE(testsupport::parseChangeCommand(sent[i], unum, type)) << sent[i];
            EXPECT_EQ(unum, order[i]);
            EXPECT_EQ(out_lines[i], "RecLeft coach: change player " + std::to_string(unum) +
                                        " to type " + std::to_string(type));
            given.push_back(type);
        }
        EXPECT_EQ(given[0], rcsc::Hetero_Default);
        // The picks for the real types of this server, best first by the ranking.
        EXPECT_EQ(given, (std::vector<int>{0, 4, 8, 16, 15, 17, 3, 9, 6, 10, 12}));

        // Later views at cycle 0 do nothing.
        EXPECT_TRUE(s.viewAtZero().empty());
    });
}

TEST(FirstSubstitution, ProtocolBelowFourteenLeavesTheGoalieAlone) {
    inFreshProcess([&] {
        Scenario s({"--version", "13"}, "init-v13");
        for (int i = 0; i <= 10; ++i) {
            s.viewAtZero();
        }
        const std::vector<std::string> sent = s.viewAtZero();
        ASSERT_EQ(sent.size(), 10u);
        int unum = 0;
        int type = 0;
        ASSERT_TRUE(testsupport::parseChangeCommand(sent[0], unum, type));
        EXPECT_EQ(unum, 11);
        for (const std::string& m : sent) {
            ASSERT_TRUE(testsupport::parseChangeCommand(m, unum, type));
            EXPECT_NE(type, rcsc::Hetero_Default);  // its one entry was still removed
        }
    });
}

TEST(FirstSubstitution, MissingTeammatesAndRefusedTypes) {
    inFreshProcess([&] {
        Scenario s;
        // Player 5 already has type 4, the best, so the server would refuse 4 for anyone else.
        s.h.feed("(change_player_type 5 4)");
        // Views without players 11 and 2.
        for (std::string& v : s.views) {
            for (const char* gone : {"((p \"RecLeft\" 11) ", "((p \"RecLeft\" 2) "}) {
                const std::size_t at = v.find(gone);
                ASSERT_NE(at, std::string::npos);
                // The element and the blank before it.
                v.erase(at - 1, v.find(')', v.find(')', at) + 1) + 2 - at);
            }
        }
        for (int i = 0; i <= 10; ++i) {
            s.viewAtZero();
        }
        std::string out;
        std::string err;
        const std::vector<std::string> sent = s.viewAtZero(&out, &err);
        EXPECT_NE(err.find("RecLeft coach:  teammate 11 does not exist. skip first "
                           "substitution.\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("RecLeft coach:  teammate 2 does not exist. skip first "
                           "substitution.\n"),
                  std::string::npos);
        // The best entry stays for the next player, 3, and is refused there.
        EXPECT_NE(err.find("***ERROR*** RecLeft coach:  cannot change the player 3 to type 4\n"),
                  std::string::npos)
            << err;
        const std::string log = s.debugLog();
        EXPECT_NE(log.find("Tavoraskel_coach: teammate 11 does not exist. skip first "
                           "substitution."),
                  std::string::npos)
            << log;
        // The goalie and seven of the eight others are changed (3 is refused).
        EXPECT_EQ(sent.size(), 8u);
        EXPECT_EQ(lines(out).size(), 8u);
    });
}

TEST(FirstSubstitution, DefaultTypeEntriesFollowThePlayerParameters) {
    // One player type only, the default: with allow_mult_default_type it has 12 + pt_max
    // entries, one is taken out for the goalie, and the ten field players get it; without,
    // its only entry is taken out and nobody else is changed.
    for (const bool mult : {true, false}) {
        inFreshProcess([&] {
            Scenario s;
            ASSERT_TRUE(rcsc::PlayerParam::instance().parse(
                std::string("(player_param (player_types 1)(allow_mult_default_type ") +
                (mult ? "1" : "0") + "))"));
            for (int i = 0; i <= 10; ++i) {
                s.viewAtZero();
            }
            std::string err;
            const std::vector<std::string> sent = s.viewAtZero(nullptr, &err);
            EXPECT_EQ(lines(err).size(), 2u);  // the header and type 0
            EXPECT_EQ(sent.size(), mult ? 11u : 1u);
            EXPECT_EQ(sent[0], "(change_player_type 1 0)");
        });
    }
    // No type at all: only the header, and only the goalie's request.
    inFreshProcess([&] {
        Scenario s;
        ASSERT_TRUE(rcsc::PlayerParam::instance().parse("(player_param (player_types 0))"));
        for (int i = 0; i <= 10; ++i) {
            s.viewAtZero();
        }
        std::string err;
        const std::vector<std::string> sent = s.viewAtZero(nullptr, &err);
        EXPECT_EQ(err, "id speed step inc  power  stam  karea\n");
        EXPECT_EQ(sent, (std::vector<std::string>{"(change_player_type 1 0)"}));
    });
}

}  // namespace

namespace {

// After kick-off, with the server's typing of our players (0 .. 10), a half of 1000 cycles
// (normal time 2000: the coach considers tired players from cycle 1500).
struct Match : Scenario {
    explicit Match(const std::string& player_param = "") {
        h.feed("(server_param (half_time 100))");
        if (!player_param.empty()) {
            h.feed(player_param);
        }
        h.feed(views.at(0));
        for (int u = 2; u <= rcsc::MAX_PLAYER; ++u) {
            h.feed("(change_player_type " + std::to_string(u) + " " + std::to_string(u - 1) +
                   ")");
        }
        h.feed("(hear 0 referee kick_off_l)");
        step(1);
        h.takeSent();
    }
    // A view at `cycle`; what the coach wrote and sent in that cycle.
    std::vector<std::string> step(long cycle, std::string* out = nullptr,
                                  std::string* err = nullptr) {
        std::string v = views.at(0);
        v.replace(0, std::string("(see_global 0").size(),
                  "(see_global " + std::to_string(cycle));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        h.feed(v);
        const std::string o = ::testing::internal::GetCapturedStdout();
        const std::string e = ::testing::internal::GetCapturedStderr();
        if (out) {
            *out = o;
        }
        if (err) {
            *err = e;
        }
        return h.takeSent();
    }
    void referee(const std::string& mode) {
        h.feed("(hear " + std::to_string(h.coach().world().time().cycle()) + " referee " + mode +
               ")");
    }
    void sayRecovery(int unum, double recovery) {
        h.feed("(hear " + std::to_string(h.coach().world().time().cycle()) + " (p \"RecLeft\" " +
               std::to_string(unum) + ") \"" + rcsc::buildRecoveryMessage(recovery) + "\")");
    }
    // The coach's own lines in the debug log.
    std::vector<std::string> teamLog() {
        std::vector<std::string> out;
        for (const std::string& line : lines(debugLog())) {
            const std::size_t at = line.find("Tavoraskel_coach: ");
            if (at != std::string::npos) {
                out.push_back(line.substr(at));
            }
        }
        return out;
    }
};

std::vector<int> changedPlayers(const std::vector<std::string>& sent) {
    std::vector<int> out;
    for (const std::string& m : sent) {
        int unum = 0;
        int type = 0;
        if (testsupport::parseChangeCommand(m, unum, type)) {
            out.push_back(unum);
        }
    }
    return out;
}

TEST(TiredSubstitution, WindowOpensFiveHundredCyclesBeforeTheEnd) {
    Match m;
    m.sayRecovery(4, 0.9);
    m.referee("kick_in_l");
    EXPECT_TRUE(m.step(1499).empty());
    EXPECT_TRUE(m.teamLog().empty());
    EXPECT_EQ(changedPlayers(m.step(1500)), (std::vector<int>{4}));
    EXPECT_EQ(m.teamLog(),
              (std::vector<std::string>{"Tavoraskel_coach: consider to substitute tired teammates."}));
    // In play and in the shoot-out nothing happens; after normal time it goes on.
    m.sayRecovery(5, 0.9);
    m.referee("play_on");
    EXPECT_TRUE(m.step(1501).empty());
    m.referee("penalty_setup_l");
    EXPECT_TRUE(m.step(1502).empty());
    m.referee("free_kick_r");
    EXPECT_EQ(changedPlayers(m.step(2100)), (std::vector<int>{5}));
}

TEST(TiredSubstitution, ThresholdIsTwoThousandthsBelowTheInitialRecovery) {
    Match m;
    m.referee("kick_in_l");
    m.sayRecovery(3, 0.998);  // on the line: not tired
    std::string out;
    EXPECT_TRUE(m.step(1500, &out).empty());
    EXPECT_EQ(out, "");
    EXPECT_EQ(m.teamLog(),
              (std::vector<std::string>{"Tavoraskel_coach: consider to substitute tired teammates.",
                                        "Tavoraskel_coach: no tired teammates."}));
    m.sayRecovery(3, 0.996);  // one step further
    const std::vector<std::string> sent = m.step(1501, &out);
    EXPECT_EQ(changedPlayers(sent), (std::vector<int>{3}));
    int unum = 0;
    int type = 0;
    ASSERT_TRUE(testsupport::parseChangeCommand(sent.at(0), unum, type));
    EXPECT_EQ(out, "RecLeft coach: change player 3 to type " + std::to_string(type) + "\n");
}

TEST(TiredSubstitution, TeammatesInTheirOrderWithinTheLimit) {
    const struct {
        const char* player_param;
        std::vector<int> changed;
        const char* err;
    } cases[] = {
        // subs_max 3 (the default): all three, the first in uniform order gets the best.
        {"", {2, 6, 9}, ""},
        // One substitution left: only the first.
        {"(player_param (subs_max 1))", {2}, ""},
        // The limit reached in the middle of the loop.
        {"(player_param (subs_max 2))", {2, 6}, ""},
        // None left: nothing at all.
        {"(player_param (subs_max 0))", {}, ""},
        // Two usable types (11 and 12): the third tired teammate is passed over.
        {"(player_param (player_types 13))", {2, 6}, ""},
        // No type left: nothing.
        {"(player_param (player_types 11))", {}, ""},
        // An available id without a record: one line for it, the others as usual.
        {"(player_param (player_types 19))", {2, 6, 9},
         "RecLeft coach: [1500, 0] : Could not get player type. id=18\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player_param);
        Match m(c.player_param);
        for (int u : {9, 2, 6}) {
            m.sayRecovery(u, 0.8);
        }
        m.referee("corner_kick_r");
        std::string err;
        const std::vector<std::string> sent = m.step(1500, nullptr, &err);
        EXPECT_EQ(changedPlayers(sent), c.changed);
        EXPECT_EQ(err, c.err);
        if (c.changed.size() == 3) {
            // Fastest first: the first tired teammate gets the pick of the three.
            std::vector<int> types;
            for (const std::string& s : sent) {
                int unum = 0;
                int type = 0;
                testsupport::parseChangeCommand(s, unum, type);
                types.push_back(type);
            }
            Peer::Pool pool;
            for (int id : {types[0], types[1], types[2]}) {
                pool.push_back(rcsc::PlayerTypeSet::i().get(id));
            }
            EXPECT_EQ(Peer::getFastestType(m.h.coach(), pool), types[0]);
        }
    }
}

TEST(TiredSubstitution, RefusalLines) {
    // After kick-off the limit is tested first, even for a type that is not available.
    Match m("(player_param (subs_max 0))");
    m.referee("kick_in_l");
    m.step(1500);
    ::testing::internal::CaptureStderr();
    Peer::substituteTo(m.h.coach(), 2, 99);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "***Warning*** RecLeft coach: over the substitution max. cannot change the player "
              "2 to type 99\n");
    m.h.feed("(player_param (subs_max 3))");
    ::testing::internal::CaptureStderr();
    Peer::substituteTo(m.h.coach(), 2, 5);  // on the field already
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "***ERROR*** RecLeft coach:  cannot change the player 2 to type 5\n");
    EXPECT_TRUE(m.h.takeSent().empty());
}

TEST(TiredSubstitution, BeforeKickOffTheLimitIsNotTested) {
    Scenario s;
    ASSERT_TRUE(rcsc::PlayerParam::instance().parse("(player_param (subs_max 0))"));
    s.viewAtZero();
    ::testing::internal::CaptureStdout();
    Peer::substituteTo(s.h.coach(), 2, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "RecLeft coach: change player 2 to type 3\n");
    EXPECT_EQ(s.h.takeSent(), (std::vector<std::string>{"(change_player_type 2 3)"}));
}

}  // namespace
