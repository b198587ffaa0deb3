// The opponent type analysis on whole practice-server matches: the sparring coach types its
// eleven players before kick-off and substitutes late in the match; the analyzer, fed the
// coach's messages the way the world model feeds it, must never name a wrong type and must
// name every changed type soon after it can be seen.
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include "practice/match.h"
#include "practice/practice_server.h"
#include "practice/scripted_coach.h"
#include "tests/support/identification_replay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

using testsupport::ChangeReport;
using MatchResult = testsupport::IdentificationResult;

// One practice match, our coach on the left; every view's answers are checked against the
// sparring team's real types at that moment.
MatchResult playMatch(std::uint32_t seed) {
    testsupport::resetParams();

    practice::PracticeConfig config;
    config.seed = seed;
    config.synch = true;
    config.half_time = 200;  // 2 x 2000 cycles, as in the real captures
    config.kick_off_wait = 30;
    config.game_over_wait = 10;
    practice::PracticeServer server(config);
    practice::ScriptedCoach coach(server);
    server.connectPlayers();
    coach.send("(init " + config.team_l + " (version 19))");
    coach.send("(eye on)");

    testsupport::IdentificationReplay replay(
        "practice match, seed " + std::to_string(seed), [&server](char, int unum, long, long) {
            return server.match().player(rcsc::RIGHT, unum).type;
        });
    std::size_t next = 0;
    const auto drain = [&] {
        const std::vector<practice::ScriptedCoach::Received>& got = coach.received();
        for (; next < got.size(); ++next) {
            replay.take(got[next].text);
        }
    };
    drain();
    for (int i = 0; i < 20000 && !server.over(); ++i) {
        coach.runCycle();
        drain();
    }
    EXPECT_TRUE(server.over()) << "seed " << seed;
    return replay.result();
}

TEST(OpponentTypeAnalyzerPractice, NoWrongIdAndTimelyIdentificationOverSeveralSeeds) {
    testsupport::Timeliness t;
    for (const std::uint32_t seed : {1u, 7u, 42u, 101u, 20240601u}) {
        const MatchResult r = playMatch(seed);
        testsupport::printReport(r);
        EXPECT_TRUE(r.wrong_ids.empty()) << "seed " << seed << ": " << r.wrong_ids.size()
                                         << " wrong ids, first " << r.wrong_ids.front();
        for (const ChangeReport& c : r.changes) {
            // A change with no step to see it by (in the match's last stoppage) cannot be
            // identified.
            EXPECT_TRUE(c.superseded || c.identified >= 0 || c.identifiable < 0)
                << "seed " << seed << ": r" << c.unum << " changed at " << c.notice_cycle
                << " never identified";
        }
        t.add(r);
    }
    t.print("practice matches");
    EXPECT_GE(t.within_three * 100, t.counted * 95);
    EXPECT_EQ(t.within_twenty, t.counted);
}

}  // namespace
