// End-to-end matches on the real rcssserver: the sparring teams, our coach, and every check
// against the server's own game log and text log (tests/support/match_check.h). Label
// real_server; registered when the build knows a server (-DTAVORASKEL_RCSSSERVER=PATH).
#include "tests/support/match_check.h"
#include "tests/support/real_match.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// With player::random_seed=8484 the standard library's sort gives these types, players 1
// to 11, at protocol 16 and 19 (the goalie is set to the default type).
const std::vector<int> kFirstSubstitution8484 = {0, 16, 7, 1, 5, 4, 11, 10, 9, 3, 14};

// A played match; its logs are removed at the end of the test unless the test failed,
// when the folder stays for a closer look and its path is printed.
struct PlayedMatch {
    RealMatchResult result;
    MatchSummary summary;

    PlayedMatch() = default;
    PlayedMatch(const PlayedMatch&) = delete;
    PlayedMatch& operator=(const PlayedMatch&) = delete;
    ~PlayedMatch() {
        if (result.dir.empty()) {
            return;
        }
        if (::testing::Test::HasFailure()) {
            std::printf("the match's logs are kept in %s\n", result.dir.c_str());
        } else {
            removeMatchDir(result);
        }
    }
};

void play(RealMatchSetup setup, PlayedMatch& played) {
    setup.server = TAVORASKEL_RCSSSERVER;
    setup.stamina_log = true;  // read only when the logs are kept
    if (::access(setup.server.c_str(), X_OK) != 0) {
        ADD_FAILURE() << "no server binary at " << setup.server << " (rerun scripts/real-server)";
        return;
    }
    played.result = runRealMatch(setup);
    if (!played.result.ran) {
        ADD_FAILURE() << played.result.why;
        return;
    }
    MatchLogs logs;
    std::string why;
    const std::string ocl = played.result.dir + "/" + kOurTeam + "-coach.ocl";
    if (!readMatchLogs(played.result.dir, kLogName, ocl, logs, why)) {
        ADD_FAILURE() << why;
    } else {
        played.summary = checkMatch(logs, kOurTeam, builtInLogo(),
                                    setup.our_say == "both" ? kKnownWhenSaid : kKnownWhenSilent);
    }
}

std::string describe(const PlayedMatch& m) {
    return formatSummary(m.summary, kOurTeam) + "coach's standard error:\n" + m.result.coach_err;
}

// What every match must show, however the coach was started: it ended well, the server
// logged what it asked (a substitution the server read after play_on resumed is refused
// and asked again), it substituted only tired players and left none while it could still
// substitute, no report was wrong and the last report is right, and the server answered no
// command of the coach with a warning or an error but those races. A coach that saw no
// stoppage has no report to make: in play_on the server takes a freeform only after
// freeform_wait_period (600) cycles of play_on, more than these halves last.
void expectSoundCoach(const PlayedMatch& m) {
    const MatchSummary& s = m.summary;
    ASSERT_EQ(s.side, 'l') << describe(m);
    EXPECT_EQ(m.result.coach_status, 0) << describe(m);
    EXPECT_EQ(s.unreadable_lines, 0) << describe(m);
    for (const TypeChange& c : s.before_kick_off) {
        EXPECT_TRUE(c.shown) << "player " << c.unum << " type " << c.type << "\n" << describe(m);
    }
    for (const TypeChange& c : s.substitutions) {
        EXPECT_TRUE(c.copy || ((c.shown || c.raced) && c.tired))
            << "[" << c.time << "] player " << c.unum << "\n"
            << describe(m);
    }
    EXPECT_TRUE(s.server_complaints.empty()) << describe(m);
    EXPECT_EQ(s.wrong_reports, 0) << describe(m);
    EXPECT_TRUE(s.tired_left.empty()) << describe(m);
    if (!s.saw_stoppage) {
        EXPECT_TRUE(s.reports.empty()) << describe(m);
        return;
    }
    ASSERT_FALSE(s.reports.empty()) << describe(m);
    EXPECT_EQ(s.reports.back().wrong, 0) << describe(m);
    if (s.types_lost.empty()) {
        EXPECT_GE(s.reports.back().identified, 8) << describe(m);
    }
}

void expectWholeLogo(const PlayedMatch& m) {
    EXPECT_EQ(m.summary.tiles_logged, m.summary.tiles_expected) << describe(m);
    EXPECT_EQ(m.summary.tiles_wrong, 0) << describe(m);
}

TEST(RealServer, SynchronousMatch) {
    PlayedMatch m;
    play(RealMatchSetup{}, m);
    expectSoundCoach(m);
    expectWholeLogo(m);
    EXPECT_EQ(m.summary.before_kick_off.size(), 11u) << describe(m);
    EXPECT_EQ(m.summary.kick_off_types, kFirstSubstitution8484) << describe(m);
}

class RealServerProtocol : public ::testing::TestWithParam<int> {};

// The formats are those of 13 from 13 to 19 but the parameter lists; from 14 on the coach
// sets the goalie's type too.
TEST_P(RealServerProtocol, SynchronousMatch) {
    RealMatchSetup setup;
    setup.coach_version = GetParam();
    PlayedMatch m;
    play(setup, m);
    expectSoundCoach(m);
    expectWholeLogo(m);
    EXPECT_EQ(m.summary.before_kick_off.size(), GetParam() >= 14 ? 11u : 10u) << describe(m);
    if (GetParam() >= 14) {
        EXPECT_EQ(m.summary.kick_off_types, kFirstSubstitution8484) << describe(m);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, RealServerProtocol, ::testing::Values(13, 16));

// In real time: the coach answers no (think), every cycle lasts 100 ms.
TEST(RealServer, NormalModeMatch) {
    RealMatchSetup setup;
    setup.synch = false;
    setup.half_time = 20;
    PlayedMatch m;
    play(setup, m);
    expectSoundCoach(m);
    expectWholeLogo(m);
    EXPECT_EQ(m.summary.kick_off_types, kFirstSubstitution8484) << describe(m);
}

// A coach that comes late never makes the first substitution; one that comes in the first
// half uploads the logo at the half-time break, the only stoppage left where tiles are
// taken.
TEST(RealServer, CoachStartedAfterKickOff) {
    RealMatchSetup setup;
    setup.start = RealMatchSetup::Start::AfterKickOff;
    PlayedMatch m;
    play(setup, m);
    expectSoundCoach(m);
    expectWholeLogo(m);
    EXPECT_TRUE(m.summary.before_kick_off.empty()) << describe(m);
}

// A coach that comes in the second half has no stoppage left where tiles are taken and
// no first substitution; it learns the play mode from the next referee message, and
// reports and substitutes from the next stoppage on (if play stops before time is up).
TEST(RealServer, CoachStartedAfterHalfTime) {
    RealMatchSetup setup;
    setup.start = RealMatchSetup::Start::AfterHalfTime;
    PlayedMatch m;
    play(setup, m);
    expectSoundCoach(m);
    EXPECT_GT(m.summary.coach_start, 300) << describe(m);
    EXPECT_TRUE(m.summary.before_kick_off.empty()) << describe(m);
    EXPECT_EQ(m.summary.tiles_logged, 0) << describe(m);
}

// The network between our coach and the server loses, repeats, swaps and damages
// datagrams both ways, from the init and its burst on: every decision still reaches the
// server and nothing false is reported. A type change asked twice (a duplicate, or asked
// again when its confirmation was lost) is harmless before kick-off.
TEST(RealServer, CoachBehindFaultyNetwork) {
    RealMatchSetup setup;
    setup.drop = 0.05;
    setup.duplicate = 0.05;
    setup.reorder = 0.05;
    setup.garble = 0.02;
    PlayedMatch m;
    play(setup, m);
    expectSoundCoach(m);
    expectWholeLogo(m);
    std::set<int> players;
    for (const TypeChange& c : m.summary.before_kick_off) {
        players.insert(c.unum);
    }
    EXPECT_EQ(players.size(), 11u) << describe(m);
}

// Players that say nothing: the tired ones are known from the stamina model alone.
TEST(RealServer, SilentPlayers) {
    RealMatchSetup setup;
    setup.our_say = "none";
    PlayedMatch m;
    play(setup, m);
    expectSoundCoach(m);
    expectWholeLogo(m);
    EXPECT_EQ(m.summary.kick_off_types, kFirstSubstitution8484) << describe(m);
}

}  // namespace
}  // namespace testsupport
