// The coach binary against the practice server, over UDP on loopback: whole matches, in both
// of the server's modes, with and without faults on the wire.

#include "tests/support/practice_match.h"
#include "tests/support/child_process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using MatchRun = testsupport::PracticeMatchRun;
using testsupport::parseChangeText;

// What every match must show, whatever the mode and the faults. The matches are two halves
// of 60 seconds: 1200 cycles.
constexpr long kNormalTime = 1200;

// The cycle of the view each report was made from, in the order sent: the coach's
// "[cycle, stopped] sent freeform (player_types ...)" lines.
std::vector<long> reportCycles(const std::string& coach_out) {
    std::vector<long> cycles;
    const std::string mark = "Tavoraskel coach: [";
    for (std::size_t at = coach_out.find(mark); at != std::string::npos;
         at = coach_out.find(mark, at + 1)) {
        long cycle = 0;
        long stopped = 0;
        char open = 0;
        if (std::sscanf(coach_out.c_str() + at + mark.size(),
                        "%ld, %ld] sent freeform (player_types %c", &cycle, &stopped, &open) == 3) {
            cycles.push_back(cycle);
        }
    }
    return cycles;
}

// The opponents' types after each step of the server.
using TypeHistory = std::vector<std::pair<long, std::array<int, 11>>>;

// Whether opponent `unum` had `type` at some step from cycle `since` on.
bool hadType(const TypeHistory& history, int unum, int type, long since) {
    for (auto it = history.rbegin(); it != history.rend() && it->first >= since; ++it) {
        if (it->second[static_cast<std::size_t>(unum - 1)] == type) {
            return true;
        }
    }
    return false;
}

void checkMatch(const MatchRun& m) {
    ASSERT_FALSE(m.record.empty());
    EXPECT_EQ(m.coach_status, 0) << m.coach_err;
    EXPECT_EQ(m.coach_err.find("Killed"), std::string::npos);
    const std::vector<nlohmann::json> ends = m.events("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["reason"], "time_over");

    // The first substitution: the goalie to the default type, then the ten field players in
    // the fill order, before kick-off, all accepted, each announced. A request whose answer
    // came late is sent again, harmlessly: its second change to the same type is no new one.
    const std::vector<int> order = {1, 11, 2, 3, 10, 9, 6, 4, 5, 7, 8};
    std::vector<int> unums;
    std::vector<int> types;
    for (const nlohmann::json& e : m.events("type_change")) {
        const auto again = [&] {
            for (std::size_t i = 0; i < unums.size(); ++i) {
                if (unums[i] == e["unum"].get<int>() && types[i] == e["type"].get<int>()) {
                    return true;
                }
            }
            return false;
        };
        if (e["by"] == "coach" && !e["substitution"].get<bool>() && !again()) {
            unums.push_back(e["unum"].get<int>());
            types.push_back(e["type"].get<int>());
        }
    }
    ASSERT_EQ(unums, order);
    EXPECT_EQ(types[0], 0);
    EXPECT_EQ(std::set<int>(types.begin(), types.end()).size(), 11u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_NE(m.coach_out.find("Tavoraskel coach: change player " + std::to_string(order[i]) +
                                   " to type " + std::to_string(types[i]) + "\n"),
                  std::string::npos);
    }

    // Every tile of the built-in logo accepted before kick-off.
    std::set<std::pair<int, int>> tiles;
    const long kick_off = m.kickOff();
    for (const nlohmann::json& e : m.events("tile")) {
        EXPECT_LT(e["t"].get<long>(), kick_off + 1);
        tiles.emplace(e["x"].get<int>(), e["y"].get<int>());
    }
    EXPECT_EQ(tiles.size(), 92u);

    // Replay the truth: no type change the server refused for a reason the coach could have
    // known; substitutions only from normal time - 500, in stoppages, of tired players,
    // within the limit; every reported opponent type one the opponent had between the view
    // the report was made from and the moment the server read it. (The opponents' coach may
    // change a type in the cycle the report is made: then the report, true when made, reaches
    // the server after the change, on the real server as here.)
    int substitutions = 0;
    std::string substitution_list;
    std::array<double, 11> recovery{};
    TypeHistory their_types;
    std::string mode = "before_kick_off";
    long cycle = 0;
    const std::vector<long> report_cycles = reportCycles(m.coach_out);
    std::size_t reports = 0;
    for (const nlohmann::json& j : m.record) {
        if (j.contains("truth")) {
            cycle = j["t"].get<long>();
            mode = j["truth"]["mode"].get<std::string>();
            their_types.emplace_back(cycle, std::array<int, 11>{});
            for (int u = 0; u < 11; ++u) {
                recovery[u] = j["truth"]["l"][u][2].get<double>();
                their_types.back().second[u] = j["truth"]["r"][u][0].get<int>();
            }
            continue;
        }
        const std::string msg = j.value("msg", "");
        if (j.value("dir", "") == "in" &&
            (msg.rfind("(warning", 0) == 0 || msg.rfind("(error", 0) == 0)) {
            substitution_list += "[" + msg + " at " + std::to_string(cycle) + "] ";
        }
        if (j.value("dir", "") == "in" && !j.contains("fault")) {
            for (const char* refusal :
                 {"(warning no_left_of_that_type)", "(warning max_of_that_type_on_field)",
                  "(warning no_subs_left)", "(warning cannot_sub_while_playon)",
                  "(error out_of_range_player_type)", "(warning no_such_player)"}) {
                EXPECT_NE(msg, refusal) << "at " << cycle;
            }
        }
        if (j.value("dir", "") != "out") {
            continue;
        }
        int unum = 0;
        int type = 0;
        if (parseChangeText(msg, unum, type) && cycle > 0) {
            ++substitutions;
            substitution_list += msg + " at " + std::to_string(cycle) + "; ";
            EXPECT_GE(cycle, kNormalTime - 500);
            EXPECT_NE(mode, "play_on");
            EXPECT_LT(recovery[unum - 1], 0.998) << "player " << unum << " at " << cycle;
        }
        const std::string head = "(say (freeform \"(player_types ";
        if (msg.rfind(head, 0) == 0) {
            ASSERT_LT(reports, report_cycles.size()) << msg;
            const long made = report_cycles[reports++];
            std::istringstream pairs(msg.substr(head.size()));
            for (int u = 1; u <= 11; ++u) {
                char open = 0;
                char close = 0;
                int n = 0;
                int t = 0;
                pairs >> open >> n >> t >> close;
                EXPECT_EQ(n, u);
                if (t != -1) {
                    EXPECT_TRUE(hadType(their_types, u, t, made))
                        << "opponent " << u << " as " << t << ", made at " << made << ", read at "
                        << cycle;
                }
            }
        }
    }
    EXPECT_LE(substitutions, 3) << substitution_list;
    EXPECT_GE(reports, 1u);
}

class PracticeMatch : public ::testing::TestWithParam<const char*> {};

TEST_P(PracticeMatch, CoachDoesItsWork) {
    // The opponents substitute only in stoppages from 70 % of normal time on. A real-time
    // match is not reproducible (its course depends on the cycle each of the coach's
    // commands arrives in), and now and then it has no stoppage in that stretch: such a
    // match is checked, then another seed is played, so that a report of a late
    // substitution is always checked too.
    std::vector<std::pair<long, std::string>> substitutions;
    MatchRun m;
    for (int seed = 7; seed < 10 && substitutions.empty(); ++seed) {
        m = MatchRun();
        m.server_args = {"--half_time", "60", "--seed", std::to_string(seed)};
        if (std::string(GetParam()) == "synch") {
            m.server_args.insert(m.server_args.end(),
                                 {"--synch", "on", "--synch_bko_sleep_ms", "2"});
        } else {
            m.server_args.insert(m.server_args.end(), {"--synch", "off", "--cycle_ms", "4"});
        }
        m.run();
        checkMatch(m);
        if (HasFatalFailure()) {
            return;
        }
        for (const nlohmann::json& e : m.events("type_change")) {
            if (e["by"] == "opponent_coach" && e["substitution"].get<bool>()) {
                substitutions.emplace_back(e["t"].get<long>(),
                                           "(" + std::to_string(e["unum"].get<int>()) + " " +
                                               std::to_string(e["type"].get<int>()) + ")");
            }
        }
    }
    // The opponents' coach substituted late in the match: the coach told its players the new
    // types (every report is checked against the truth in checkMatch).
    ASSERT_GE(substitutions.size(), 1u);
    for (const auto& [cycle, pair] : substitutions) {
        bool told = false;
        for (const nlohmann::json& j : m.record) {
            const std::string msg = j.value("msg", "");
            told = told || (j.value("dir", "") == "out" && j["t"].get<long>() >= cycle &&
                            msg.rfind("(say (freeform \"(player_types ", 0) == 0 &&
                            msg.find(pair) != std::string::npos);
        }
        EXPECT_TRUE(told) << "opponent " << pair << " of " << cycle;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, PracticeMatch, ::testing::Values("synch", "realtime"));

// Faults on the way to the coach: it runs to the end, and its decisions still reach the
// server. A datagram from a stranger's port changes nothing it believes.
class FaultyWire : public ::testing::TestWithParam<std::vector<const char*>> {};

TEST_P(FaultyWire, CoachKeepsWorking) {
    MatchRun m;
    // A lost (think) costs the server's wait for (done): keep it short.
    m.server_args = {
        "--half_time",        "60", "--seed", "11", "--synch", "on", "--synch_bko_sleep_ms", "2",
        "--synch_timeout_ms", "50"};
    for (const char* a : GetParam()) {
        m.server_args.push_back(a);
    }
    m.run();
    checkMatch(m);
    std::size_t faults = 0;
    for (const nlohmann::json& j : m.record) {
        faults += j.contains("fault");
    }
    EXPECT_GT(faults, 10u);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultyWire,
                         ::testing::Values(std::vector<const char*>{"--drop", "0.05"},
                                           std::vector<const char*>{"--duplicate", "0.05"},
                                           std::vector<const char*>{"--reorder", "0.05"},
                                           std::vector<const char*>{"--garble", "0.05"},
                                           std::vector<const char*>{"--foreign", "5"}),
                         [](const ::testing::TestParamInfo<std::vector<const char*>>& info) {
                             return std::string(info.param[0] + 2);
                         });

// The players say nothing: the coach has only what it sees, its model of every player's
// stamina. It still substitutes only players whose recovery has fallen (checkMatch holds it
// to the record's truth), and every player whose recovery had been down for 100 cycles at a
// stoppage of the substitution window is substituted, unless the substitutions ran out.
TEST(SilentPlayers, TheCoachSubstitutesExactlyThePlayersWhoseRecoveryFell) {
    MatchRun m;
    m.server_args = {"--half_time",          "60", "--seed",        "11", "--synch", "on",
                     "--synch_bko_sleep_ms", "2",  "--players_say", "off"};
    m.run();
    checkMatch(m);
    std::array<long, 11> fell_at;
    fell_at.fill(-1);
    std::set<int> due, substituted;
    for (const nlohmann::json& j : m.record) {
        const std::string msg = j.value("msg", "");
        EXPECT_FALSE(msg.rfind("(hear ", 0) == 0 && msg.find(" (p \"") != std::string::npos) << msg;
        if (j.value("event", "") == "type_change" && j["by"] == "coach" &&
            j["substitution"].get<bool>()) {
            substituted.insert(j["unum"].get<int>());
        }
        if (!j.contains("truth")) {
            continue;
        }
        const long t = j["t"].get<long>();
        for (int u = 0; u < 11; ++u) {
            const bool fallen = j["truth"]["l"][u][2].get<double>() < 0.998;
            if (!fallen) {
                fell_at[static_cast<std::size_t>(u)] = -1;
            } else if (fell_at[static_cast<std::size_t>(u)] < 0) {
                fell_at[static_cast<std::size_t>(u)] = t;
            }
            const long since = fell_at[static_cast<std::size_t>(u)];
            if (j["truth"]["mode"] != "play_on" && t >= kNormalTime - 500 &&
                substituted.size() < 3 && since >= 0 && t - since >= 100) {
                due.insert(u + 1);
            }
        }
    }
    // Every substitution comes from the model here: none would be a failure too.
    EXPECT_FALSE(substituted.empty());
    for (const int u : due) {
        EXPECT_TRUE(substituted.count(u) || substituted.size() >= 3) << "player " << u;
    }
}

// The players say nothing and the coach joins in the middle of the first half: it learns the
// play mode only from the first referee message and nobody's state before a refresh, yet
// what it sees in between counts. Every player it substitutes is one whose recovery has fallen.
TEST(SilentPlayers, ACoachThatJoinsLateSubstitutesOnlyPlayersWhoseRecoveryFell) {
    for (const char* seed : {"11", "12"}) {
        SCOPED_TRACE(seed);
        MatchRun m;
        m.server_args = {"--half_time",          "60", "--seed",        seed,  "--synch",    "on",
                         "--synch_bko_sleep_ms", "2",  "--players_say", "off", "--cycle_ms", "4",
                         "--coach_late",         "300"};
        m.coach_args = {"--server_wait_seconds", "4"};  // it asks again once a second meanwhile
        m.run();
        ASSERT_FALSE(m.record.empty());
        EXPECT_EQ(m.coach_status, 0) << m.coach_err;
        std::array<double, 11> recovery;
        recovery.fill(1.0);
        long joined = -1;
        std::string substitutions;
        for (const nlohmann::json& j : m.record) {
            if (j.contains("truth")) {
                for (int u = 0; u < 11; ++u) {
                    recovery[static_cast<std::size_t>(u)] = j["truth"]["l"][u][2].get<double>();
                }
                continue;
            }
            if (j.value("event", "") == "coach" && j.value("what", "") == "connected") {
                joined = j["t"].get<long>();
            }
            if (j.value("event", "") == "type_change" && j["by"] == "coach" &&
                j["substitution"].get<bool>()) {
                const int u = j["unum"].get<int>();
                substitutions += " " + std::to_string(u) + "@" + std::to_string(j["t"].get<long>());
                EXPECT_LT(recovery[static_cast<std::size_t>(u - 1)], 0.998)
                    << "player " << u << " at " << j["t"];
            }
        }
        std::cout << "seed " << seed << ": joined at " << joined << ", substituted" << substitutions
                  << "\n";
    }
}

}  // namespace

namespace {

// A termination signal in the middle of a practice match: the coach says goodbye, writes its
// line and exits with status 1.
TEST(PracticeMatchSignals, CoachSaysByeAndExitsOne) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        char dir[] = "/tmp/coach-signal-XXXXXX";
        const std::string work = ::mkdtemp(dir);
        testsupport::ChildProcess server;
        const int port = testsupport::startPracticeServer(
            server,
            {"--port", "0", "--quiet", "--cycle_ms", "10", "--record", work + "/match.jsonl"});
        ASSERT_NE(port, 0) << server.err();
        testsupport::ChildProcess coach;
        ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, {"--host", "127.0.0.1", "--port",
                                                       std::to_string(port), "--log_dir", work}));
        // In play: past the first substitution.
        ASSERT_TRUE(coach.readUntil(
            [](const std::string& out, const std::string&) {
                return out.find("change player 8 to type") != std::string::npos;
            },
            20000))
            << coach.err();
        coach.signal(sig);
        EXPECT_EQ(coach.wait(10000), 1);
        EXPECT_NE(coach.err().find("Killed. Exiting...\n"), std::string::npos);
        // The server reads the goodbye at its next cycle and records it.
        bool bye = false;
        for (int i = 0; i < 1000 && !bye; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ifstream in(work + "/match.jsonl");
            for (std::string line; std::getline(in, line);) {
                bye = bye || line.find("\"msg\":\"(bye)\"") != std::string::npos;
            }
        }
        EXPECT_TRUE(bye);
        server.signal(SIGTERM);
        server.wait(10000);
        std::system(("rm -rf " + work).c_str());
    }
}

}  // namespace
