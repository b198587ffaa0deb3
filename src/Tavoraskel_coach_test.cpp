#include "Tavoraskel_coach.h"

#include <rcsc/audio/say_message_builder.h>
#include <rcsc/common/logger.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include "practice/param_table.h"
#include "practice/player_type_table.h"
#include "tests/support/fixtures.h"
#include "tests/support/serverless_coach.h"
#include "tests/support/xpm_image.h"

#include "team_logo.xpm"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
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
    static rcsc::GlobalWorldModel& world(SampleCoach& c) { return c.mutableWorld(); }
};

namespace {

using Peer = SampleCoachTestPeer;
using Harness = testsupport::ServerlessCoach<SampleCoach>;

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

    // The types of the ranking cases, each made once: id, real top speed, cycles to reach
    // it, stamina consumption at that speed.
    static const rcsc::PlayerType& type(int id) {
        struct Row {
            int id;
            double speed;
            int cycles;
            double consumption;
        };
        static const Row rows[] = {
            // The worked example.
            {0, 1.050, 9, 40.0},
            {2, 1.200, 21, 35.0},
            {4, 1.197, 18, 30.0},
            {6, 1.191, 18, 24.0},
            // A fast type, and slow ones of 101, 200 and exactly 100 cycles.
            {1, 1.000, 12, 30.0},
            {3, 1.020, 101, 30.0},
            {5, 1.010, 200, 30.0},
            {7, 1.030, 100, 30.0},
            // The speed window: 9 exactly 0.01 below 8 as computed, 10 a hair further.
            {8, 1.04, 20, 30.0},
            {9, 1.04 - 0.01, 10, 30.0},
            {10, std::nextafter(1.04 - 0.01, 0.0), 5, 30.0},
            // 0.005 apart or more: ordered by speed.
            {11, 1.005, 30, 30.0},
            {12, 1.000, 15, 30.0},
            {13, 0.998, 40, 30.0},
            // Within the band, at equal cycles.
            {14, 1.001, 15, 40.0},
            {15, 1.003, 15, 20.0},
            {16, 1.002, 15, 20.0},
            // Not transitive: 17 goes before 18, 18 before 19, and 19 before 17.
            {17, 1.000, 10, 30.0},
            {18, 1.004, 12, 30.0},
            {19, 1.008, 14, 30.0},
        };
        static std::map<int, rcsc::PlayerType> made;
        auto it = made.find(id);
        if (it == made.end()) {
            for (const Row& row : rows) {
                if (row.id == id) {
                    it = made.emplace(id, makeType(id, row.speed, row.cycles, row.consumption))
                             .first;
                }
            }
        }
        return it->second;
    }

    static Peer::Pool poolOf(const std::vector<int>& type_ids) {
        Peer::Pool pool;
        for (int id : type_ids) {
            pool.push_back(&type(id));
        }
        return pool;
    }

    SampleCoach coach;
};

// Each pool in its input order, the type chosen and the entries left, in sorted order, all
// worked out by hand from the ordering and the scan (a pool of at most 16 entries is sorted by
// insertion).
TEST_F(RankingTest, ChoosesAndLeavesAsWorkedOut) {
    const struct {
        const char* what;
        std::vector<int> pool;
        int chosen;
        std::vector<int> left;
    } cases[] = {
        // 4 4 2 6 0 sorted; 6 wins on consumption within 0.01 of 4; the scan stops at 0.
        {"the worked example", {4, 0, 2, 4, 6}, 6, {4, 4, 2, 0}},
        {"the worked example, next pick", {4, 4, 2, 0}, 4, {4, 2, 0}},
        {"an empty pool", {}, rcsc::Hetero_Unknown, {}},
        {"a pool of one", {1}, 1, {}},
        {"copies of the choice: one goes", {1, 1, 1}, 1, {1, 1}},
        {"nothing below 100 cycles: kept, sorted", {5, 3, 7}, rcsc::Hetero_Unknown, {7, 3, 5}},
        {"exactly 0.01 below the choice is still examined", {9, 8}, 9, {8}},
        {"a hair further stops the scan", {10, 8}, 8, {10}},
        {"0.005 apart: by speed, and the slower met second wins on cycles",
         {13, 12, 11},
         12,
         {11, 13}},
        {"equal cycles: the lower consumption", {14, 15}, 15, {14}},
        {"equal cycles: the lower consumption, the other order", {15, 14}, 15, {14}},
        {"equal consumption: the first in sorted order", {16, 15}, 16, {15}},
        {"equal consumption: the first in sorted order, the other order", {15, 16}, 15, {16}},
        // 19 goes before 17, then 18 before 19: 18 19 17. 18 is chosen, 19 passed over for
        // more cycles, 17 chosen for fewer.
        {"a chain that is not transitive", {17, 19, 18}, 17, {18, 19}},
    };
    for (const auto& c : cases) {
        Peer::Pool pool = poolOf(c.pool);
        EXPECT_EQ(Peer::getFastestType(coach, pool), c.chosen) << c.what;
        EXPECT_EQ(ids(pool), c.left) << c.what;
    }
}

// Beyond the insertion sort's 16 entries: a chain that is not transitive is sorted within
// the pool, which loses exactly the chosen entry.
TEST_F(RankingTest, ALongNonTransitiveChainLosesOnlyTheChosenEntry) {
    std::vector<int> chain;
    for (int i = 0; i < 40; ++i) {
        chain.push_back(17 + i % 3);
    }
    Peer::Pool pool = poolOf(chain);
    const int chosen = Peer::getFastestType(coach, pool);
    ASSERT_GE(chosen, 17);
    ASSERT_LE(chosen, 19);
    chain.erase(std::find(chain.begin(), chain.end(), chosen));
    std::vector<int> left = ids(pool);
    std::sort(chain.begin(), chain.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, chain);
}

// The coach's ranking (RealSpeedMaxCmp), for the reference sort below.
struct RealSpeedMaxLess {
    bool operator()(const rcsc::PlayerType* lhs, const rcsc::PlayerType* rhs) const {
        if (std::fabs(lhs->realSpeedMax() - rhs->realSpeedMax()) < 0.005) {
            return lhs->cyclesToReachMaxSpeed() < rhs->cyclesToReachMaxSpeed();
        }
        return lhs->realSpeedMax() > rhs->realSpeedMax();
    }
};

// std::sort of `pool` inside a buffer padded with nulls on both sides, so that a scan that
// leaves the range reads a null instead of memory the pool does not own. False when some
// comparison met a null: std::sort left the range, and its order means nothing.
bool sortLikeStdSort(Peer::Pool& pool) {
    constexpr std::size_t kPad = 64;
    Peer::Pool buffer(pool.size() + 2 * kPad, nullptr);
    std::copy(pool.begin(), pool.end(), buffer.begin() + kPad);
    bool outside = false;
    std::sort(buffer.begin() + kPad, buffer.begin() + kPad + pool.size(),
              [&outside](const rcsc::PlayerType* a, const rcsc::PlayerType* b) {
                  outside = outside || !a || !b;
                  return a && b && RealSpeedMaxLess()(a, b);
              });
    std::copy(buffer.begin() + kPad, buffer.begin() + kPad + pool.size(), pool.begin());
    return !outside;
}

// `smaller` is `larger` without one of its entries.
bool lacksOneEntry(const Peer::Pool& larger, const Peer::Pool& smaller) {
    if (smaller.size() + 1 != larger.size()) {
        return false;
    }
    std::size_t i = 0;
    while (i < smaller.size() && smaller[i] == larger[i]) {
        ++i;
    }
    return std::equal(smaller.begin() + i, smaller.end(), larger.begin() + i + 1);
}

// Type sets drawn by the server's generator from 10,000 seeds, each with a pt_max of 1 to 3
// and the default type allowed once or many times: along the whole first substitution (the
// ten picks, each from the pool the one before left), getFastestType() orders every pool as
// std::sort orders it. A pool on which std::sort itself leaves the range would be counted
// and left out, with the picks after it: std::sort's order is undefined there, and it reads
// memory the pool does not own. None of these 10,000 sets does so.
TEST_F(RankingTest, FirstSubstitutionPoolsSortAsStdSortSortsThem) {
    const practice::ParamTable server = practice::makeServerParams();
    const practice::ParamTable player = practice::makePlayerParams();
    long pools = 0;
    long left_out = 0;
    for (std::uint32_t seed = 1; seed <= 10000; ++seed) {
        const practice::PlayerTypeTable table(server, player, seed);
        std::vector<rcsc::PlayerType> types(static_cast<std::size_t>(table.size()));
        Peer::Pool pool;
        const int pt_max = static_cast<int>(seed % 3) + 1;
        const bool mult = (seed / 3) % 2 == 1;
        for (int id = 0; id < table.size(); ++id) {
            // Protocol 13's eleven fields are all that the ranking reads.
            ASSERT_TRUE(types[id].parse(practice::PlayerTypeTable::message(table.get(id), 13)));
            pool.insert(pool.end(), pt_max + (id == 0 && mult ? 12 : 0), &types[id]);
        }
        pool.erase(pool.begin());  // the goalie's default entry
        for (int pick = 0; pick < 10; ++pick) {
            Peer::Pool reference = pool;
            ++pools;
            if (!sortLikeStdSort(reference)) {
                ++left_out;
                break;
            }
            if (Peer::getFastestType(coach, pool) == rcsc::Hetero_Unknown) {
                ASSERT_EQ(pool, reference) << "seed " << seed << ", pick " << pick;
                break;
            }
            ASSERT_TRUE(lacksOneEntry(reference, pool)) << "seed " << seed << ", pick " << pick;
        }
    }
    EXPECT_EQ(pools, 100000);
    EXPECT_EQ(left_out, 0);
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
    std::string start_output;        // what init() wrote on standard output

    explicit Scenario(std::vector<std::string> args = {}, const char* capture = "init-v19") {
        testsupport::resetParams();
        char dir[] = "/tmp/coach-test-XXXXXX";
        log_dir = ::mkdtemp(dir);
        std::vector<std::string> all = {"--team_name", "RecLeft", "--use_team_graphic", "off",
                                        "--debug",     "on",      "--log_dir",          log_dir};
        all.insert(all.end(), args.begin(), args.end());
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(h.start(all));
        start_output = ::testing::internal::GetCapturedStdout();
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

        // The table: the header and one row per type of the capture, worked out from its
        // player_type lines by the movement model (no type is capped by its speed limit, so
        // holding the top speed takes full power).
        EXPECT_EQ(
            lines(err),
            (std::vector<std::string>{
                "id speed step inc  power  stam  karea",  " 0 1.000   6  45.0 100.0  55.0  1.085",
                " 1 0.842   6  50.0 100.0  50.0  1.141",  " 2 0.817   5  46.7 100.0  53.3  1.052",
                " 3 0.906   4  43.5 100.0  56.5  1.173",  " 4 1.040   6  44.9 100.0  55.1  0.986",
                " 5 0.752   5  51.6 100.0  48.4  1.180",  " 6 0.875   6  47.6 100.0  52.4  1.182",
                " 7 0.820   6  46.8 100.0  53.2  0.988",  " 8 1.031   6  42.2 100.0  57.8  1.020",
                " 9 0.912   6  47.1 100.0  52.9  1.027",  " 10 0.874   7  46.8 100.0  53.2  1.064",
                " 11 0.756   5  45.4 100.0  54.6  1.089", " 12 0.862   6  45.7 100.0  54.3  1.102",
                " 13 0.834   5  48.6 100.0  51.4  1.018", " 14 0.833   5  48.7 100.0  51.3  0.988",
                " 15 0.965   6  44.9 100.0  55.1  1.170", " 16 0.996   7  46.8 100.0  53.2  1.004",
                " 17 0.937   6  45.1 100.0  54.9  1.040",
            }));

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

// The types of a real server started with player::random_seed=8484: a pool of 17 entries
// (pt_max 1, the default type's one entry removed), one more than the standard sort leaves
// to its insertion sort. The picks are those of std::sort as the project builds it.
TEST(FirstSubstitution, PicksOfTheStandardSortForARealTypeSet) {
    inFreshProcess([&] {
        Scenario s;
        std::istringstream burst(
            testsupport::readFile(testsupport::fixturePath("player-types-seed8484.txt.gz")));
        int lines_fed = 0;
        for (std::string line; std::getline(burst, line); ++lines_fed) {
            s.h.feed(line);
        }
        ASSERT_EQ(lines_fed, 20);
        for (int i = 0; i <= 10; ++i) {
            s.viewAtZero();
        }
        std::vector<std::pair<int, int>> picks;
        for (const std::string& m : s.viewAtZero()) {
            int unum = 0;
            int type = 0;
            ASSERT_TRUE(testsupport::parseChangeCommand(m, unum, type)) << m;
            picks.emplace_back(unum, type);
        }
        EXPECT_EQ(picks, (std::vector<std::pair<int, int>>{{1, 0},
                                                           {11, 14},
                                                           {2, 16},
                                                           {3, 7},
                                                           {10, 3},
                                                           {9, 9},
                                                           {6, 4},
                                                           {4, 1},
                                                           {5, 5},
                                                           {7, 11},
                                                           {8, 10}}));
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
    // A pt_max far beyond the team (a fuzzer's player_param): the fastest type for every
    // field player, as with any pt_max of eleven or more, without a pool of billions.
    inFreshProcess([&] {
        Scenario s;
        ASSERT_TRUE(rcsc::PlayerParam::instance().parse("(player_param (pt_max 100000000))"));
        for (int i = 0; i <= 10; ++i) {
            s.viewAtZero();
        }
        const std::vector<std::string> sent = s.viewAtZero();
        ASSERT_EQ(sent.size(), 11u);
        EXPECT_EQ(sent[0], "(change_player_type 1 0)");
        int unum = 0;
        int fastest = 0;
        ASSERT_TRUE(testsupport::parseChangeCommand(sent[1], unum, fastest));
        EXPECT_NE(fastest, rcsc::Hetero_Default);
        for (std::size_t i = 1; i < sent.size(); ++i) {
            int type = 0;
            ASSERT_TRUE(testsupport::parseChangeCommand(sent[i], unum, type));
            EXPECT_EQ(type, fastest) << sent[i];
        }
    });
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
            h.feed("(change_player_type " + std::to_string(u) + " " + std::to_string(u - 1) + ")");
        }
        h.feed("(hear 0 referee kick_off_l)");
        step(1);
        h.takeSent();
    }
    // A view at `cycle`; what the coach wrote and sent in that cycle.
    std::vector<std::string> step(long cycle, std::string* out = nullptr,
                                  std::string* err = nullptr) {
        std::string v = views.at(0);
        v.replace(0, std::string("(see_global 0").size(), "(see_global " + std::to_string(cycle));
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
    EXPECT_EQ(
        m.teamLog(),
        (std::vector<std::string>{"Tavoraskel_coach: consider to substitute tired teammates."}));
    // In play and in the shoot-out nothing happens; after normal time it goes on.
    m.sayRecovery(5, 0.9);
    m.referee("play_on");
    EXPECT_TRUE(m.step(1501).empty());
    m.referee("penalty_setup_l");
    EXPECT_TRUE(m.step(1502).empty());
    m.referee("free_kick_r");
    EXPECT_TRUE(m.step(2100).empty());  // no extra time: the server takes no more changes
    m.h.feed("(server_param (nr_extra_halfs 2)(extra_half_time 100))");
    EXPECT_EQ(changedPlayers(m.step(2101)), (std::vector<int>{5}));  // extra time
}

// A half and a number of halves whose product overflows an int (a fuzzer's server_param):
// the end of normal time lies far ahead, so nobody is substituted yet.
TEST(TiredSubstitution, NormalTimeBeyondTheIntegersIsFarAhead) {
    Match m;
    m.h.feed("(server_param (half_time 300000000)(nr_normal_halfs 100))");
    m.sayRecovery(4, 0.9);
    m.referee("kick_in_l");
    EXPECT_TRUE(m.step(1500).empty());
    EXPECT_TRUE(m.teamLog().empty());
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

// Types 0 .. 10 are our players', so 11 .. 17 are left. Ranked by hand from the capture's
// types (see the table above): 16 (0.996, 7 cycles), 15 (0.965), 17 (0.937), then 12 (0.862)
// before 11 (0.756).
TEST(TiredSubstitution, TeammatesInTheirOrderWithinTheLimit) {
    const struct {
        const char* player_param;
        std::vector<std::pair<int, int>> changes;  // teammate, type
        const char* err;
    } cases[] = {
        // subs_max 3 (the default): all three, the first in uniform order gets the best.
        {"", {{2, 16}, {6, 15}, {9, 17}}, ""},
        // One substitution left: only the first.
        {"(player_param (subs_max 1))", {{2, 16}}, ""},
        // The limit reached in the middle of the loop.
        {"(player_param (subs_max 2))", {{2, 16}, {6, 15}}, ""},
        // None left: nothing at all.
        {"(player_param (subs_max 0))", {}, ""},
        // Two usable types (11 and 12): the third tired teammate is passed over.
        {"(player_param (player_types 13))", {{2, 12}, {6, 11}}, ""},
        // No type left: nothing.
        {"(player_param (player_types 11))", {}, ""},
        // An available id without a record: one line for it, the others as usual.
        {"(player_param (player_types 19))",
         {{2, 16}, {6, 15}, {9, 17}},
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
        std::vector<std::pair<int, int>> changes;
        for (const std::string& s : m.step(1500, nullptr, &err)) {
            int unum = 0;
            int type = 0;
            ASSERT_TRUE(testsupport::parseChangeCommand(s, unum, type)) << s;
            changes.emplace_back(unum, type);
        }
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(err, c.err);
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
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "RecLeft coach: change player 2 to type 3\n");
    EXPECT_EQ(s.h.takeSent(), (std::vector<std::string>{"(change_player_type 2 3)"}));
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// The opponents' types, told to our players.

// The world model learns the opponents' types as in a match: from the server's notices,
// then from the movement in the views. The views are built here: the ball far away, every
// player standing 2 m from the next (an opponent moved 0.3 m along x is clear of the
// others), so that one step of an opponent after its notice pins its decay, and with it its
// type among the real types of the capture. The match has kicked off and a kick-in stops
// play: freeform messages are allowed. The server may give the default type to many
// players (so it types nobody at the kick-off), and every opponent, none having had a
// notice, moves a step as a player of the default type: known to be of that type.
struct Report : Scenario {
    explicit Report(std::vector<std::string> args = {}) : Scenario(std::move(args)) {
        h.feed("(player_param (allow_mult_default_type 1))");
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            our_x[u - 1] = their_x[u - 1] = 2.0 * u - 12.0;
        }
        h.feed(view());
        h.feed("(hear 0 referee kick_off_l)");
        ++clock;
        h.feed(view());
        referee("kick_in_l");
        ++clock;
        h.feed(view());  // a step counts only between two views of the same set play
        std::map<int, int> all_default;
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            all_default[u] = rcsc::Hetero_Default;
        }
        cycle(all_default, nullptr, false);
        h.feed("(ok say)");
        h.takeSent();
    }
    std::string view() const {
        std::string text = "(see_global " + std::to_string(clock) +
                           " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 30 0 0)";
        char element[160];
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            std::snprintf(element, sizeof(element), " ((p \"RecLeft\" %d) %g 25 0 0 0 0)", u,
                          our_x[u - 1]);
            text += element;
        }
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            std::snprintf(element, sizeof(element), " ((p \"Them\" %d) %g -25 %g 0 0 0)", u,
                          their_x[u - 1], their_vx[u - 1]);
            text += element;
        }
        return text + ")";
    }
    void referee(const std::string& mode) {
        h.feed("(hear " + std::to_string(clock) + " referee " + mode + ")");
    }
    // Each opponent of `types` changes (the server's notice), then moves one step as a
    // player of its new type moves; every other one stands. One cycle: the freeform commands
    // sent in it, and the status output.
    std::vector<std::string> cycle(const std::map<int, int>& types, std::string* out = nullptr,
                                   bool notices = true) {
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            their_vx[u - 1] = 0.0;
        }
        for (const auto& [unum, type] : types) {
            if (notices) {
                h.feed("(change_player_type " + std::to_string(unum) + ")");
            }
            their_x[unum - 1] += 0.3;
            their_vx[unum - 1] = 0.3 * rcsc::PlayerTypeSet::i().get(type)->playerDecay();
        }
        ++clock;
        ::testing::internal::CaptureStdout();
        h.feed(view());
        const std::string o = ::testing::internal::GetCapturedStdout();
        if (out) {
            *out = o;
        }
        return h.takeSent();
    }
    long clock = 0;
    std::array<double, rcsc::MAX_PLAYER> our_x{};
    std::array<double, rcsc::MAX_PLAYER> their_x{};
    std::array<double, rcsc::MAX_PLAYER> their_vx{};
};

std::string table(const int* types) {
    std::string s;
    for (int i = 0; i < rcsc::MAX_PLAYER; ++i) {
        s += std::to_string(types[i]) + (i + 1 < rcsc::MAX_PLAYER ? " " : "");
    }
    return s;
}

TEST(OpponentReport, WorkedExample) {
    Report r;
    EXPECT_EQ(table(Peer::opponentTypes(r.h.coach())), "0 0 0 0 0 0 0 0 0 0 0");
    std::string out;
    const std::vector<std::string> sent = r.cycle({{5, 3}}, &out);
    const std::string msg =
        "(player_types (1 0)(2 0)(3 0)(4 0)(5 3)(6 0)(7 0)(8 0)(9 0)(10 0)(11 0))";
    EXPECT_EQ(msg.size(), 72u);
    EXPECT_EQ(sent, (std::vector<std::string>{"(say (freeform \"" + msg + "\"))"}));
    EXPECT_EQ(out, "RecLeft coach: [4, 0] sent freeform " + msg + "\n");
    // Nothing changed: nothing sent.
    EXPECT_TRUE(r.cycle({}).empty());
}

TEST(OpponentReport, ChangesToUnknownAreStoredButNotSent) {
    Report r;
    // Every opponent changed, none identified: the table becomes all -1, silently.
    for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
        r.h.feed("(change_player_type " + std::to_string(u) + ")");
    }
    EXPECT_TRUE(r.cycle({}).empty());
    EXPECT_EQ(table(Peer::opponentTypes(r.h.coach())), "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1");
    // Opponent 7 identified as type 2.
    EXPECT_EQ(r.cycle({{7, 2}}),
              (std::vector<std::string>{"(say (freeform \"(player_types (1 -1)(2 -1)(3 -1)(4 -1)"
                                        "(5 -1)(6 -1)(7 2)(8 -1)(9 -1)(10 -1)(11 -1))\"))"}));
    // 2 -> 5 is news; 5 -> -1 alone is not; the next message shows the -1.
    EXPECT_EQ(r.cycle({{7, 5}}).size(), 1u);
    r.h.feed("(change_player_type 7)");
    EXPECT_TRUE(r.cycle({}).empty());
    const std::vector<std::string> sent = r.cycle({{10, 9}, {11, 13}});  // two at once: one
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("(7 -1)"), std::string::npos);
    EXPECT_NE(sent[0].find("(10 9)(11 13))"), std::string::npos);
}

// A report the server refused, or left unanswered, is made again at the next cycle that
// allows one, from the table as it stands then; once accepted, it is not repeated.
TEST(OpponentReport, ALostReportIsMadeAgain) {
    Report r;
    ASSERT_EQ(r.cycle({{5, 3}}).size(), 1u);
    r.h.feed("(error cannot_say_freeform_while_playon)");  // the set play was taken meanwhile
    EXPECT_TRUE(r.cycle({}).empty());                      // play is on
    r.referee("kick_in_r");
    std::string out;
    const std::vector<std::string> again = r.cycle({}, &out);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0].find("(5 3)"), std::string::npos);
    EXPECT_EQ(out.rfind("RecLeft coach: [6, 0] sent freeform (player_types ", 0), 0u) << out;
    r.h.feed("(ok say)");
    EXPECT_TRUE(r.cycle({}).empty());
    // No answer at all: after three views it goes again.
    r.h.takeSent();
    ASSERT_EQ(r.cycle({{6, 2}}).size(), 1u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(r.cycle({}).empty());
    }
    EXPECT_EQ(r.cycle({}).size(), 1u);
}

TEST(OpponentReport, Gates) {
    {
        Report r({"--use_freeform", "off"});
        EXPECT_TRUE(r.cycle({{5, 3}}).empty());
        EXPECT_EQ(table(Peer::opponentTypes(r.h.coach())), "0 0 0 0 0 0 0 0 0 0 0");
    }
    {
        // While freeform messages are not allowed, 2 -> 5 -> 2 leaves nothing to report.
        Report r;
        EXPECT_EQ(r.cycle({{4, 2}}).size(), 1u);
        r.referee("play_on");
        EXPECT_TRUE(r.cycle({{4, 5}}).empty());
        EXPECT_TRUE(r.cycle({{4, 2}}).empty());
        r.referee("kick_in_l");
        EXPECT_TRUE(r.cycle({}).empty());
        EXPECT_EQ(table(Peer::opponentTypes(r.h.coach())), "0 0 0 2 0 0 0 0 0 0 0");
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------
// The team graphic.

struct Upload : Scenario {
    explicit Upload(std::vector<std::string> args = {}) : Scenario(withGraphic(std::move(args))) {}
    static std::vector<std::string> withGraphic(std::vector<std::string> args) {
        args.insert(args.begin(), {"--use_team_graphic", "on"});
        return args;
    }
    // One cycle; the tile keys sent, in order, and the status output.
    std::vector<std::pair<int, int>> cycle(std::string* out = nullptr,
                                           std::vector<std::string>* texts = nullptr) {
        ::testing::internal::CaptureStdout();
        h.feed(
            views.at(static_cast<std::size_t>(h.coach().world().seeGlobalCount()) % views.size()));
        const std::string o = ::testing::internal::GetCapturedStdout();
        if (out) {
            *out = o;
        }
        std::vector<std::pair<int, int>> keys;
        for (const std::string& m : h.takeSent()) {
            int x = 0;
            int y = 0;
            if (std::sscanf(m.c_str(), "(team_graphic (%d %d ", &x, &y) == 2) {
                keys.emplace_back(x, y);
                if (texts) {
                    texts->push_back(m);
                }
            }
        }
        return keys;
    }
    void accept(const std::vector<std::pair<int, int>>& keys) {
        for (const auto& [x, y] : keys) {
            h.feed("(ok team_graphic " + std::to_string(x) + " " + std::to_string(y) + ")");
        }
    }
};

// The tiles, from the command texts, put back together.
testsupport::XpmImage reassemble(const std::vector<std::string>& commands) {
    std::map<std::pair<int, int>, std::string> texts;
    for (const std::string& c : commands) {
        int x = 0;
        int y = 0;
        int n = 0;
        EXPECT_EQ(std::sscanf(c.c_str(), "(team_graphic (%d %d %n", &x, &y, &n), 2);
        EXPECT_EQ(c.substr(c.size() - 2), "))");
        const std::string xpm = c.substr(static_cast<std::size_t>(n), c.size() - 2 - n);
        EXPECT_EQ(testsupport::serverTileReply(xpm), "") << c;
        texts[{x, y}] = xpm;
    }
    testsupport::XpmImage image;
    std::string why;
    EXPECT_TRUE(testsupport::assembleTiles(texts, image, why)) << why;
    return image;
}

testsupport::XpmImage decode(const std::vector<std::string>& strings) {
    testsupport::XpmImage image;
    std::string why;
    EXPECT_TRUE(testsupport::decodeXpm(strings, image, why)) << why;
    return image;
}

TEST(TeamGraphicUpload, BuiltInLogoGoesOutGreatestKeyFirstUntilAccepted) {
    Upload u;
    const rcsc::TeamGraphic& g = Peer::teamGraphic(u.h.coach());
    ASSERT_EQ(g.tiles().size(), 92u);  // 23 x 4

    std::vector<std::pair<int, int>> all;
    for (auto it = g.tiles().rbegin(); it != g.tiles().rend(); ++it) {
        all.push_back(it->first);
    }
    std::string out;
    std::vector<std::string> commands;
    using Keys = std::vector<std::pair<int, int>>;
    // The first view leaves the play mode unknown (the server announces changes only): one
    // tile tells. The next shows the clock standing at 0, so before kick-off: 32 a cycle.
    EXPECT_EQ(u.cycle(&out), (Keys{{22, 3}}));
    EXPECT_EQ(out, "RecLeft coach: [0, 0] send team_graphic 1 tiles\n");
    const auto first = u.cycle(&out, &commands);
    ASSERT_EQ(first, Keys(all.begin(), all.begin() + 32));
    EXPECT_EQ(first.front(), (std::pair<int, int>(22, 3)));
    EXPECT_EQ(out, "RecLeft coach: [0, 1] send team_graphic 32 tiles\n");

    // None accepted yet: the same tiles again, ahead of the smaller keys.
    EXPECT_EQ(u.cycle(), first);
    // Some accepted: the rest of them, then the next ones.
    u.accept(std::vector<std::pair<int, int>>(first.begin(), first.begin() + 20));
    const auto second = u.cycle(&out, &commands);
    EXPECT_EQ(second, Keys(all.begin() + 20, all.begin() + 52));
    u.accept(second);
    u.h.feed("(ok team_graphic 30 7)");  // a key without a tile changes nothing
    const auto third = u.cycle(&out, &commands);
    EXPECT_EQ(third, Keys(all.begin() + 52, all.begin() + 84));
    u.accept(third);
    const auto fourth = u.cycle(&out, &commands);
    EXPECT_EQ(fourth.size(), 8u);
    EXPECT_EQ(out, "RecLeft coach: [0, 5] send team_graphic 8 tiles\n");
    u.accept(fourth);
    EXPECT_TRUE(u.cycle(&out).empty());
    EXPECT_EQ(out, "");

    // Put back together, the tiles are the logo, pixel for pixel.
    const std::vector<std::string> logo(std::begin(team_logo_xpm), std::end(team_logo_xpm));
    const testsupport::XpmImage source = decode(logo);
    const testsupport::XpmImage tiles = reassemble(commands);
    EXPECT_EQ(tiles.width, source.width);
    EXPECT_EQ(tiles.height, source.height);
    EXPECT_EQ(tiles.pixels, source.pixels);
}

TEST(TeamGraphicUpload, FileWithSidesNotMultiplesOfEight) {
    const std::vector<std::string> image = {
        "13 10 3 1",     ". c None",      "a c #FF0000",   "b c #0000FF",   "aaaaaaaaaaaaa",
        "abbbbbbbbbbba", "ab.........ba", "ab.........ba", "ab..aaaaa..ba", "ab..bbbbb..ba",
        "ab.........ba", "ab.........ba", "abbbbbbbbbbba", "aaaaaaaaaaaaa"};
    char path[] = "/tmp/coach-logo-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string file = "/* XPM */\nstatic const char* logo[] = {\n";
    for (const std::string& line : image) {
        file += "\"" + line + "\",\n";
    }
    file += "};\n";
    ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    ::close(fd);

    std::string out;
    std::vector<std::string> commands;
    {
        Upload u({"--team_graphic_file", path});
        EXPECT_EQ(u.start_output, "");    // no dimension line
        EXPECT_EQ(u.cycle().size(), 1u);  // the mode is unknown: one tile tells
        EXPECT_EQ(u.cycle(&out, &commands).size(), 4u);
    }
    ::unlink(path);
    // Padded with transparent pixels to 16 x 16.
    const testsupport::XpmImage source = decode(image);
    const testsupport::XpmImage tiles = reassemble(commands);
    ASSERT_EQ(tiles.width, 16);
    ASSERT_EQ(tiles.height, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(tiles.at(x, y), x < 13 && y < 10 ? source.at(x, y) : "None")
                << x << ", " << y;
        }
    }
}

TEST(TeamGraphicUpload, LoadingAndItsLines) {
    // No file: the built-in logo, and one line with its height, then its width.
    {
        testsupport::resetParams();
        Harness h;
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(h.start({}));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "32 - 184\n");
    }
    // A file that cannot be read: no line, no tiles, nothing ever sent.
    {
        ::testing::internal::CaptureStderr();
        Upload u({"--team_graphic_file", "/nonexistent/logo.xpm"});
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(u.start_output, "");
        EXPECT_TRUE(Peer::teamGraphic(u.h.coach()).tiles().empty());
        std::string out;
        EXPECT_TRUE(u.cycle(&out).empty());
        EXPECT_EQ(out, "");
    }
    // The framework's start fails: the unsupported options are still reported; no logo.
    {
        testsupport::resetParams();
        Harness h;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(h.start({"--port", "none", "--colour", "blue"}));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("coach: ***WARNING*** detected unsupported options: --colour blue\n"),
                  std::string::npos)
            << err;
        EXPECT_TRUE(Peer::teamGraphic(h.coach()).tiles().empty());
    }
    // Unsupported options alone do not stop the start.
    {
        testsupport::resetParams();
        Harness h;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(h.start({"--colour=blue"}));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "coach: ***WARNING*** detected unsupported options: --colour=blue\n");
    }
}

TEST(TeamGraphicUpload, RefusedFirstTileWritesNothing) {
    Upload u;
    u.h.feed("(hear 0 referee kick_off_l)");  // tiles only before kick-off
    std::string out;
    EXPECT_TRUE(u.cycle(&out).empty());
    EXPECT_EQ(out, "");
}

// The coach as built, before it is started: nothing known of the opponents, no logo, the
// twenty parsers registered in their order.
TEST(SampleCoachCore, Construction) {
    SampleCoach coach;
    EXPECT_EQ(table(Peer::opponentTypes(coach)), "0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_TRUE(Peer::teamGraphic(coach).tiles().empty());
    std::string headers;
    for (const auto& p : coach.sayMessageDispatcher().parsers()) {
        headers += p->header();
    }
    // Ball, pass, intercept, goalie, goalie and player, offside line, defense line, wait
    // request, pass request, dribble, ball and goalie, one, two, three players, self,
    // teammate, opponent, ball and player, stamina, recovery.
    EXPECT_EQ(headers, "bpigkodwhDG123mteBsr");
}

TEST(SampleCoachCore, EveryCycleAddsItsDebugMessage) {
    // Cycles in which nothing else acts: no substitution yet, no logo, nothing to report.
    Scenario s({"--debug_server_logging", "on"});
    s.viewAtZero();
    s.viewAtZero();
    s.h.coach().finalize();
    EXPECT_EQ(readText(s.log_dir + "/RecLeft-coach.dbg"), "[0, 0] Cycle=0\n[0, 1] Cycle=0\n");
}

}  // namespace
