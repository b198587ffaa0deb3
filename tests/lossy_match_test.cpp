// The coach binary against the practice server when datagrams go missing: named ones (the
// init burst, a command, a notice, a referee message), a race between a kick and the coach's
// commands, a late start, and every random fault at once on ten seeds. In each, every
// decision still reaches the server, the coach's account of what it did matches the
// server's, and the refusals stay few.

#include "tests/support/practice_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::parseChangeText;
using testsupport::PracticeMatchRun;

// Matches of 2 x 600 cycles: substitutions from cycle 700 on.
constexpr long kNormalTime = 1200;
constexpr long kWindow = kNormalTime - 500;

const std::vector<std::string> kSynch = {
    "--half_time", "60", "--synch", "on", "--synch_bko_sleep_ms", "2", "--synch_timeout_ms", "50"};

bool delivered(const nlohmann::json& j) {
    const std::string fault = j.value("fault", "");
    return j.value("dir", "") == "in" && fault != "drop" && fault != "garble";
}

bool isRefusal(const std::string& msg) {
    return msg.rfind("(warning ", 0) == 0 || msg.rfind("(error ", 0) == 0;
}

// Our players say their recovery every five cycles, and now and then a say is lost: a
// player tired for this long is known to be tired.
constexpr long kTiredKnownAfter = 20;

// What the record's truth says at every step: the mode, the opponents' types, and since
// when each of our players has been tired.
struct Truth {
    long time = -1;
    std::string mode = "before_kick_off";
    std::array<int, 11> theirs{};
    std::array<double, 11> our_recovery{};
    std::array<long, 11> tired_since{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    void take(const nlohmann::json& j) {
        time = j["t"].get<long>();
        mode = j["truth"]["mode"].get<std::string>();
        for (int u = 0; u < 11; ++u) {
            theirs[u] = j["truth"]["r"][u][0].get<int>();
            our_recovery[u] = j["truth"]["l"][u][2].get<double>();
            if (our_recovery[u] >= 0.998) {
                tired_since[u] = -1;
            } else if (tired_since[u] < 0) {
                tired_since[u] = time;
            }
        }
    }
    std::set<int> knownTired() const {
        std::set<int> out;
        for (int u = 0; u < 11; ++u) {
            if (tired_since[u] >= 0 && time - tired_since[u] >= kTiredKnownAfter) {
                out.insert(u + 1);
            }
        }
        return out;
    }
};

// "(player_types (1 T1)...(11 T11))": the eleven ids, or empty.
std::vector<int> reportedTypes(const std::string& text) {
    const std::string head = "(player_types ";
    if (text.rfind(head, 0) != 0) {
        return {};
    }
    std::istringstream pairs(text.substr(head.size()));
    std::vector<int> types;
    for (int u = 1; u <= 11; ++u) {
        char open = 0;
        char close = 0;
        int n = 0;
        int t = 0;
        if (!(pairs >> open >> n >> t >> close) || n != u) {
            return {};
        }
        types.push_back(t);
    }
    return types;
}

// What a match must show however datagrams were lost.
struct Expect {
    bool before_kick_off = true;  // the coach was there for the first substitution
    std::set<int> types_lost;     // player types whose message never reached the coach
    int max_refusals = 0;         // of changes, says and tiles, in all
};

void checkDecisions(const PracticeMatchRun& m, const Expect& expect) {
    ASSERT_FALSE(m.record.empty());
    EXPECT_EQ(m.coach_status, 0) << m.coach_err;
    const std::vector<nlohmann::json> ends = m.events("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["reason"], "time_over");

    // The first substitution, as the server applied it: the goalie and the ten field
    // players, distinct types, none whose message was lost, each announced.
    std::map<int, int> first;
    for (const nlohmann::json& e : m.events("type_change")) {
        if (e["by"] == "coach" && !e["substitution"].get<bool>()) {
            first[e["unum"].get<int>()] = e["type"].get<int>();
        }
    }
    if (expect.before_kick_off) {
        EXPECT_EQ(first.size(), 11u);
        std::set<int> types;
        for (const auto& [unum, type] : first) {
            types.insert(type);
            EXPECT_EQ(expect.types_lost.count(type), 0u) << "player " << unum;
            EXPECT_NE(m.coach_out.find("Tavoraskel coach: change player " + std::to_string(unum) +
                                       " to type " + std::to_string(type) + "\n"),
                      std::string::npos);
        }
        EXPECT_EQ(types.size(), first.size());
        EXPECT_EQ(first[1], 0);
    }

    // Every tile of the logo, accepted while the match stood before a kick-off.
    Truth truth;
    std::set<std::pair<int, int>> tiles;
    std::set<int> substituted;
    int substitutions = 0;
    int refusals = 0;
    // A stoppage of the window announced to the coach and still on at the next step: the
    // coach must substitute the players known to be tired then, within the limit.
    bool stoppage_heard = false;
    std::size_t required = 0;
    std::string last_report;
    int last_report_wrong = 0;
    std::array<bool, 11> unannounced{};  // an opponent changed, and the coach was not told
    for (const nlohmann::json& j : m.record) {
        if (j.contains("truth")) {
            truth.take(j);
            if (stoppage_heard && truth.mode != "play_on" && truth.time < kNormalTime) {
                std::set<int> due = truth.knownTired();
                due.insert(substituted.begin(), substituted.end());
                required = std::max(required, std::min<std::size_t>(3, due.size()));
            }
            stoppage_heard = false;
            continue;
        }
        const std::string msg = j.value("msg", "");
        const std::string event = j.value("event", "");
        if (event == "tile") {
            EXPECT_EQ(truth.mode, "before_kick_off") << "tile at " << j["t"];
            tiles.emplace(j["x"].get<int>(), j["y"].get<int>());
        }
        if (event == "type_change" && j["by"] == "coach" && j["substitution"].get<bool>()) {
            ++substitutions;
            const int u = j["unum"].get<int>();
            substituted.insert(u);
            EXPECT_GE(truth.time, kWindow);
            EXPECT_LT(truth.our_recovery[u - 1], 0.998) << "player " << u << " at " << truth.time;
        }
        int noticed = 0;
        if (event == "type_change" && j["side"] == "r") {
            unannounced[j["unum"].get<int>() - 1] = true;
        } else if (delivered(j) &&
                   std::sscanf(msg.c_str(), "(change_player_type %d)", &noticed) == 1 &&
                   noticed >= 1 && noticed <= 11) {
            unannounced[noticed - 1] = false;
        }
        if (event == "freeform_said") {
            const std::vector<int> said = reportedTypes(j["text"].get<std::string>());
            ASSERT_EQ(said.size(), 11u) << j["text"];
            last_report_wrong = 0;
            for (int u = 0; u < 11; ++u) {
                const bool wrong = said[u] != -1 && said[u] != truth.theirs[u];
                last_report_wrong += wrong;
                // Until its movement shows it, a change whose notice was lost is unknown.
                EXPECT_TRUE(!wrong || unannounced[u]) << "opponent " << u + 1 << " at " << j["t"];
                EXPECT_FALSE(said[u] != -1 && expect.types_lost.count(truth.theirs[u]))
                    << "opponent " << u + 1 << " of a type the coach never knew";
            }
            last_report = j["text"];
        }
        if (delivered(j) && isRefusal(msg) && msg != "(warning message_not_null_terminated)") {
            ++refusals;
        }
        if (delivered(j) && msg.find(" referee ") != std::string::npos &&
            msg.find("play_on") == std::string::npos && truth.time >= kWindow) {
            stoppage_heard = true;
        }
    }
    EXPECT_EQ(tiles.size(), 92u);
    EXPECT_LE(substitutions, 3);
    EXPECT_GE(substituted.size(), required) << "tired players left at a stoppage";
    EXPECT_LE(refusals, expect.max_refusals);
    ASSERT_FALSE(last_report.empty());
    EXPECT_EQ(last_report_wrong, 0) << last_report;
    if (expect.types_lost.empty()) {
        int known = 0;
        for (const int t : reportedTypes(last_report)) {
            known += t != -1;
        }
        EXPECT_GE(known, 9) << last_report;
    }
}

std::vector<std::string> withArgs(std::vector<std::string> base,
                                  const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The lines of standard output that say the server refused a change, by request.
std::multiset<std::string> refusedLines(const std::string& out) {
    std::multiset<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("] refused: change player ");
        if (at != std::string::npos) {
            lines.insert(line.substr(at + 11, line.find(" (", at) - at - 11));
        }
    }
    return lines;
}

// Lost on the way in: the init (damaged), its reply, the (eye on) and its answer, one
// player type; then the notice and the reply of a change before kick-off and of a
// substitution. The coach connects, keeps the parameters that came before it knew the
// server's port, chooses among the types it knows, reports none it cannot know, and sends
// again the changes whose answers were lost: once each, and the server applies each once.
TEST(LossyMatch, LostStartAndConfirmations) {
    PracticeMatchRun m;
    m.server_args = withArgs(kSynch, {"--seed",           "7",
                                      "--damage_command", "(init",
                                      "--lose",           "(init l ok)",
                                      "--lose_command",   "(eye on)",
                                      "--lose",           "(ok eye on)",
                                      "--lose",           "(player_type (id 9)",
                                      "--lose",           "(change_player_type 11 #)",
                                      "--lose",           "(ok change_player_type 11 #)",
                                      "--lose",           "(change_player_type # #)@700",
                                      "--lose",           "(ok change_player_type # #)@700"});
    m.run();
    // Refused: the damaged init, the init sent again after its reply was lost, and the
    // substitution sent again after it was applied.
    checkDecisions(m, Expect{true, {9}, 3});
    std::multiset<std::string> sent_again;
    std::istringstream out(m.coach_out);
    for (std::string line; std::getline(out, line);) {
        const std::size_t at = line.find("] no answer: change player ");
        if (at != std::string::npos) {
            sent_again.insert(line.substr(at + 13));
        }
    }
    EXPECT_EQ(sent_again.size(), 2u) << m.coach_out;
    // A substitution sent again after it was applied is refused, harmlessly: the server
    // counts it once.
    int applied = 0;
    for (const nlohmann::json& e : m.events("type_change")) {
        applied += e["by"] == "coach" && e["substitution"].get<bool>();
    }
    EXPECT_LE(applied, 3);
    EXPECT_TRUE(refusedLines(m.coach_out).empty()) << m.coach_out;
}

// A referee message lost: play goes on while the coach believes in a set play. The first
// change or report it sends then is refused, the refusal tells it that play is on, and the
// decision is taken again at the next stoppage. Standard output says what was refused.
TEST(LossyMatch, LostPlayOn) {
    PracticeMatchRun m;
    m.server_args = withArgs(
        kSynch, {"--seed", "7", "--lose", "referee play_on@700", "--lose", "referee play_on@850"});
    m.run();
    checkDecisions(m, Expect{true, {}, 4});
    std::multiset<std::string> refused_by_server;
    std::map<std::string, std::string> last_change;
    std::string last_sent;
    for (const nlohmann::json& j : m.record) {
        const std::string msg = j.value("msg", "");
        int unum = 0;
        int type = 0;
        if (j.value("dir", "") == "out" && parseChangeText(msg, unum, type)) {
            last_sent =
                "change player " + std::to_string(unum) + " to type " + std::to_string(type);
        }
        if (delivered(j) && msg == "(warning cannot_sub_while_playon)") {
            refused_by_server.insert(last_sent);
        }
    }
    EXPECT_EQ(refusedLines(m.coach_out), refused_by_server) << m.coach_out;
}

// The race of the real server: a set play taken between the (think) the coach answered and
// its commands, three times in the substitution window. Every change and report refused
// then is made at a later stoppage.
TEST(LossyMatch, SetPlaysTakenBeforeTheCommandsArrive) {
    PracticeMatchRun m;
    m.server_args = withArgs(kSynch, {"--seed", "7", "--race", "3@700"});
    m.run();
    // At most three substitutions and a report refused at each race.
    checkDecisions(m, Expect{true, {}, 12});
    EXPECT_FALSE(refusedLines(m.coach_out).empty());
}

// A coach started mid-half: the server never tells it the play mode, so it sends nothing that
// play_on would refuse until a referee message or the clock tells it, uploads the logo in the
// half-time break, substitutes at the stoppages of the window and reports the opponents.
TEST(LossyMatch, LateCoach) {
    PracticeMatchRun m;
    m.server_args = withArgs(kSynch, {"--seed", "7", "--cycle_ms", "4", "--coach_late", "150"});
    m.coach_args = {"--server_wait_seconds", "4"};  // it asks again once a second meanwhile
    m.run();
    checkDecisions(m, Expect{false, {}, 0});
    for (const nlohmann::json& e : m.events("coach")) {
        if (e["what"] == "connected") {
            EXPECT_GT(e["t"].get<long>(), 150);
        }
    }
}

// The player types the coach has no record of, as it says at its first substitution.
std::set<int> typesUnknownToTheCoach(const PracticeMatchRun& m) {
    std::set<int> unknown;
    std::istringstream err(m.coach_err);
    for (std::string line; std::getline(err, line);) {
        int id = 0;
        if (std::sscanf(line.c_str(), "Tavoraskel coach:  could not get the player type %d", &id) ==
            1) {
            unknown.insert(id);
        }
    }
    return unknown;
}

// Everything at once, the init burst included: 5 % of the datagrams to the coach lost, 5 %
// sent twice, 5 % swapped with the next, 2 % damaged; on ten seeds, played side by side (the
// matches mostly wait for lost datagrams).
TEST(AllFaults, TenSeedsEveryDecisionReachesTheServer) {
    std::vector<PracticeMatchRun> matches(10);
    std::vector<std::thread> players;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        matches[i].server_args = withArgs(
            kSynch, {"--seed", std::to_string(i + 1), "--fault_init", "on", "--drop", "0.05",
                     "--duplicate", "0.05", "--reorder", "0.05", "--garble", "0.02"});
        players.emplace_back([&m = matches[i]] { m.run(); });
    }
    for (std::thread& t : players) {
        t.join();
    }
    for (std::size_t i = 0; i < matches.size(); ++i) {
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        const PracticeMatchRun& m = matches[i];
        const std::set<int> unknown = typesUnknownToTheCoach(m);
        for (const nlohmann::json& j : m.record) {
            int id = 0;
            if (j.value("fault", "") == "drop" &&
                std::sscanf(j.value("msg", "").c_str(), "(player_type (id %d)", &id) == 1) {
                EXPECT_EQ(unknown.count(id), 1u) << "type " << id;
            }
        }
        checkDecisions(m, Expect{true, unknown, 6});
    }
}

}  // namespace
