// The coach's stamina log (--stamina_log on) over a practice match in which the players say
// nothing: its format, its bounds against the server's truth, and the offline replay, which
// writes the same log again.

#include "tests/support/child_process.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A file that cannot be opened gives an empty list, so callers must check the size before they
// index into it.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Splits on any run of whitespace, so no field is ever empty; a blank line gives an empty list.
std::vector<std::string> fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) {
        out.push_back(f);
    }
    return out;
}

// The server's truth after every step, by (cycle, stopped count) and side + number:
// (type, stamina, recovery).
using Truth = std::map<std::pair<long, long>, std::map<std::string, std::array<double, 3>>>;

// Reads one JSON object a line and keeps those with a "truth" member. The stopped count is part of
// the key because several steps can share one cycle number while the clock stands still.
Truth readTruth(const std::string& record) {
    Truth truth;
    for (const std::string& line : readLines(record)) {
        const nlohmann::json j = nlohmann::json::parse(line);
        if (!j.contains("truth")) {
            continue;
        }
        auto& at = truth[{j["t"].get<long>(), j["truth"]["stopped"].get<long>()}];
        for (const char* side : {"l", "r"}) {
            const auto& players = j["truth"][side];
            for (std::size_t i = 0; i < players.size(); ++i) {
                // Index 0 is number 1, so the first left player is stored under "l1", the same key
                // the test builds from the SIDE and UNUM fields of a log line.
                at[std::string(side) + std::to_string(i + 1)] = {players[i][0].get<double>(),
                                                                 players[i][1].get<double>(),
                                                                 players[i][2].get<double>()};
            }
        }
    }
    return truth;
}

class StaminaLogMatch : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/coach-stamina-XXXXXX";
        // mkdtemp() writes the unique name over the X's, hence the writable array. The server's
        // record, the coach's logs and the replay all share this directory.
        work = ::mkdtemp(dir);
    }
    void TearDown() override { std::system(("rm -rf " + work).c_str()); }

    // A synchronous practice match of 2 x 600 cycles, our coach logging its views.
    void playMatch() {
        testsupport::ChildProcess server;
        // With port 0 the system picks a free port, which startPracticeServer() reads back from
        // the server's output. The silent players are what lets the test expect "estimated" as the
        // source on every line.
        const int port = testsupport::startPracticeServer(
            server, {"--port", "0", "--quiet", "--synch", "on", "--half_time", "60",
                     "--kick_off_wait", "20", "--game_over_wait", "5", "--players_say", "off",
                     "--seed", "411", "--record", work + "/match.jsonl"});
        ASSERT_NE(port, 0) << server.err();
        testsupport::ChildProcess coach;
        ASSERT_TRUE(coach.start(
            TAVORASKEL_COACH_BIN,
            {"--host", "127.0.0.1", "--port", std::to_string(port), "--server_wait_seconds", "2",
             "--log_dir", work, "--offline_logging", "on", "--stamina_log", "on"}));
        // A coach that is still running after two minutes is killed and wait() gives -1, which
        // fails here with its error output.
        EXPECT_EQ(coach.wait(120000), 0) << coach.err();
        server.wait(30000);
    }

    std::string work;
};

TEST_F(StaminaLogMatch, EveryViewEveryPlayerWithinTheTruthAndTheReplayWritesItAgain) {
    playMatch();
    const std::string log_path = work + "/Tavoraskel-coach.stamina";
    const std::vector<std::string> lines = readLines(log_path);
    // Asserted, not expected: the two header lines are indexed next, and at least one line of data
    // must follow them.
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0], "# tavoraskel stamina log 1");
    EXPECT_EQ(lines[1],
              "# p CYCLE STOPPED SIDE UNUM TYPE STAMINA STAMINA_LO STAMINA_HI EFFORT "
              "EFFORT_LO EFFORT_HI RECOVERY RECOVERY_LO RECOVERY_HI SOURCE TIRED");

    const Truth truth = readTruth(work + "/match.jsonl");
    std::map<std::pair<long, long>, int> per_view;
    long checked = 0;
    long tired = 0;
    int modes = 0;
    int our_subs = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string> f = fields(lines[i]);
        ASSERT_FALSE(f.empty()) << "line " << i;
        if (f[0] == "m") {
            ASSERT_EQ(f.size(), 4u) << lines[i];
            ++modes;
            continue;
        }
        if (f[0] == "s") {
            ASSERT_EQ(f.size(), 6u) << lines[i];
            // Field 3 is the side. Substitutions of both sides may be logged, but just those of
            // "l" count towards the check at the end.
            our_subs += f[3] == "l" ? 1 : 0;
            continue;
        }
        ASSERT_EQ(f[0], "p") << lines[i];
        ASSERT_EQ(f.size(), 17u) << lines[i];
        // The same (cycle, stopped count) pair that keys the truth, so views within a stopped
        // cycle stay apart.
        const std::pair<long, long> at{std::stol(f[1]), std::stol(f[2])};
        ++per_view[at];
        EXPECT_TRUE(f[3] == "l" || f[3] == "r") << lines[i];
        EXPECT_EQ(f[15], "estimated") << lines[i];  // nobody says anything
        // Three triples of value, low, high: stamina in v[0..2], effort in v[3..5], recovery in
        // v[6..8].
        const double v[9] = {std::stod(f[6]),  std::stod(f[7]),  std::stod(f[8]),
                             std::stod(f[9]),  std::stod(f[10]), std::stod(f[11]),
                             std::stod(f[12]), std::stod(f[13]), std::stod(f[14])};
        // For q = 2 this compares v[7] <= v[6] <= v[8]: the recovery estimate lies within its own
        // bounds.
        for (int q = 0; q < 3; ++q) {
            EXPECT_LE(v[3 * q + 1], v[3 * q] + 1e-9) << lines[i];
            EXPECT_LE(v[3 * q], v[3 * q + 2] + 1e-9) << lines[i];
        }
        const auto view = truth.find(at);
        if (view == truth.end()) {
            continue;  // a view the record has no step for (before the first one)
        }
        const auto player = view->second.find(f[3] + f[4]);
        ASSERT_NE(player, view->second.end()) << lines[i];
        // t holds type, stamina and recovery. Effort is not in the record, so its bounds are
        // checked only against its own estimate.
        const std::array<double, 3>& t = player->second;
        // Printed with one decimal (stamina) and four (recovery).
        EXPECT_GE(t[1], v[1] - 0.06) << lines[i] << " truth " << t[1];
        // Rounding to one decimal moves a bound by up to 0.05, and 0.06 leaves a little over. A
        // high bound of 3000.04 prints as 3000.0, and a true 3000.04 must still pass. The 6e-5 for
        // recovery follows in the same way from four decimals.
        EXPECT_LE(t[1], v[2] + 0.06) << lines[i] << " truth " << t[1];
        EXPECT_GE(t[2], v[7] - 6e-5) << lines[i] << " truth " << t[2];
        EXPECT_LE(t[2], v[8] + 6e-5) << lines[i] << " truth " << t[2];
        if (f[16] == "1") {
            ++tired;
            // The check goes one way: a player called tired must truly have lost recovery, while a
            // worn player not yet called tired is no error.
            EXPECT_LT(t[2], 0.998 - 1e-9) << "called tired while not: " << lines[i];
        }
        ++checked;
    }
    // Keeps the loop from passing on a log with little in it. At 22 lines a view, more than 20000
    // checked lines take at least 910 views.
    EXPECT_GT(checked, 20000);
    EXPECT_GT(tired, 0);  // the hard runners wear themselves out
    EXPECT_GT(modes, 4);
    EXPECT_GT(our_subs, 0);
    // Two teams of eleven: a player left out, or a view written twice under one key, changes the
    // count.
    for (const auto& [at, n] : per_view) {
        EXPECT_EQ(n, 22) << "view " << at.first << ", " << at.second;
    }

    // The replay of the recorded session writes the same log.
    std::rename(log_path.c_str(), (log_path + ".online").c_str());
    // The online log has been moved aside because the replay writes to the same path. A replay
    // that writes nothing then leaves no file to read, and the comparison fails instead of finding
    // the old log.
    testsupport::ChildProcess replay;
    ASSERT_TRUE(replay.start(TAVORASKEL_COACH_BIN, {"--offline_client_mode", "on", "--log_dir",
                                                    work, "--stamina_log", "on"}));
    EXPECT_EQ(replay.wait(60000), 0) << replay.err();
    // Compares the headers and every line in order, against the copy read before the rename.
    EXPECT_EQ(readLines(log_path), lines);
}

}  // namespace
