// The stamina model over the real captures, scored against the game logs' truth, and over
// practice matches of players that say nothing (data it was not tuned on): its bounds hold and
// the tired-player rule is never wrong, for both teams, with the opponents' types as the truth
// gives them and as the coach identifies them. The figures stamina_measure prints are held to
// the levels they have reached, so that a change that loses accuracy shows.
#include "tests/support/stamina_practice_replay.h"
#include "tests/support/stamina_replay.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

using testsupport::CaptureScore;
using testsupport::TeamScore;

void expectSound(const CaptureScore& score) {
    testsupport::printStaminaScore(std::cout, score);
    for (const TeamScore& t : score.teams) {
        SCOPED_TRACE(t.label + (score.truth_types ? ", truth types" : ", identified types"));
        EXPECT_EQ(t.false_tired, 0) << t.first_false_tired;
        EXPECT_EQ(t.stamina_outside, 0) << t.first_outside;
        EXPECT_EQ(t.recovery_outside, 0) << t.first_outside;
        EXPECT_EQ(t.effort_outside, 0);
        EXPECT_GT(t.recovery_cycles, 10000);
    }
}

class StaminaCapture : public ::testing::TestWithParam<const char*> {};

TEST_P(StaminaCapture, BoundsHoldAndNobodyIsCalledTiredWrongly) {
    for (const bool truth_types : {true, false}) {
        expectSound(testsupport::replayStamina(GetParam(), truth_types));
    }
}

// The network may deliver a view twice: where objects move, a copy is no step of the server,
// and the model takes none for it (before, one view in twenty twice broke the bounds some 400
// to 1400 times a capture and called players tired who were not). Where nothing moves (half
// time, time over) a copy looks like the server's own repeats, and counts as one.
TEST_P(StaminaCapture, AViewDeliveredTwiceChangesNothing) {
    const CaptureScore once = testsupport::replayStamina(GetParam(), true);
    const CaptureScore copies = testsupport::replayStamina(
        GetParam(), true, nullptr, [](long view) { return view % 20 == 7; });
    expectSound(copies);
    ASSERT_EQ(copies.teams.size(), once.teams.size());
    for (std::size_t i = 0; i < once.teams.size(); ++i) {
        SCOPED_TRACE(once.teams[i].label);
        EXPECT_NEAR(copies.teams[i].mean(), once.teams[i].mean(), 1e-3);
        EXPECT_NEAR(copies.teams[i].recoveryShare(), once.teams[i].recoveryShare(), 1e-3);
    }
}

// A coach that joins a running match knows no play mode until the first referee message (the
// server announces only changes), and nobody's state until a refresh. Joining in play, in a set
// play and in the second half: nobody is called tired wrongly, the bounds hold, and while the
// mode is unknown the steps still tell (the error was 0.31 to 0.49 of stamina_max on average,
// pooled over the three starts, its 95th percentile up to 0.997, when such steps were taken as
// before kick-off's, which show nothing).
TEST_P(StaminaCapture, ACoachThatJoinsLateReadsTheStepsOfAnUnknownMode) {
    const std::vector<testsupport::LateStart> starts = testsupport::lateStarts(GetParam());
    ASSERT_EQ(starts.size(), 3u);
    for (const bool truth_types : {true, false}) {
        double sum = 0.0;
        std::size_t count = 0;
        for (const testsupport::LateStart& start : starts) {
            const CaptureScore score =
                testsupport::replayStamina(GetParam(), truth_types, nullptr, {}, start.cycle);
            testsupport::printStaminaScore(std::cout, score);
            for (const TeamScore& t : score.teams) {
                SCOPED_TRACE(t.label + " joining " + start.kind + " at " +
                             std::to_string(start.cycle) +
                             (truth_types ? ", truth types" : ", identified types"));
                EXPECT_EQ(t.false_tired, 0) << t.first_false_tired;
                EXPECT_EQ(t.stamina_outside, 0) << t.first_outside;
                EXPECT_EQ(t.recovery_outside, 0) << t.first_outside;
                EXPECT_EQ(t.effort_outside, 0) << t.first_outside;
                EXPECT_GT(t.recovery_cycles, 10000);
                ASSERT_FALSE(t.unknown_mode_errors.empty());
                EXPECT_LT(TeamScore::quantileOf(t.unknown_mode_errors, 0.95), 0.70);
                sum += TeamScore::meanOf(t.unknown_mode_errors) *
                       static_cast<double>(t.unknown_mode_errors.size());
                count += t.unknown_mode_errors.size();
            }
        }
        EXPECT_LT(sum / static_cast<double>(count), 0.30) << (truth_types ? "truth" : "identified");
    }
}

// While the mode is unknown the world model cannot tell the network's copy of a view from a
// step of a mode that moves nothing (both repeat the last view); the model takes such a view
// as a frozen step, which only widens the bounds.
TEST_P(StaminaCapture, ALateCoachGivenViewsTwiceCallsNobodyTiredWrongly) {
    for (const testsupport::LateStart& start : testsupport::lateStarts(GetParam())) {
        const CaptureScore score = testsupport::replayStamina(
            GetParam(), true, nullptr, [](long view) { return view % 20 == 7; }, start.cycle);
        for (const TeamScore& t : score.teams) {
            SCOPED_TRACE(t.label + " joining " + start.kind);
            EXPECT_EQ(t.false_tired, 0) << t.first_false_tired;
            EXPECT_EQ(t.stamina_outside, 0) << t.first_outside;
            EXPECT_EQ(t.recovery_outside, 0) << t.first_outside;
        }
    }
}

// The levels reached on every capture (the targets, where these fall short of them, are in
// the report of stamina_measure); how soon the tired-player rule knows a loss of recovery, by
// capture: the share of player-halves known within 2 and within 100 cycles of the truth, the
// lesser of the two teams'.
TEST_P(StaminaCapture, FiguresStayWhereTheyAre) {
    struct Found {
        const char* stem;
        double within_2;
        double within_100;
    };
    static const Found kFound[] = {{"rcss19-ht200", 0.08, 0.66},
                                   {"opp-s101", 0.58, 0.91},
                                   {"stam-s411", 0.55, 0.74},
                                   {"stam-s522", 0.36, 0.54}};
    const CaptureScore score = testsupport::replayStamina(GetParam(), true);
    const Found* found = nullptr;
    for (const Found& f : kFound) {
        found = score.stem == f.stem ? &f : found;
    }
    ASSERT_NE(found, nullptr);
    for (const TeamScore& t : score.teams) {
        SCOPED_TRACE(t.label);
        EXPECT_LT(t.mean(), 0.017);
        EXPECT_LT(t.quantile(0.5), 0.005);
        EXPECT_GT(t.recoveryShare(), 0.885);
        EXPECT_LT(t.quantile(0.95), 0.075);
        EXPECT_GE(t.foundWithin(2), found->within_2);
        EXPECT_GE(t.foundWithin(100), found->within_100);
    }
}

// The replay's own model of the opponents (TrueTypeStamina) is fed what the world model feeds
// its own. Our players, whose types it takes from the world model, show it: it follows the
// world model's estimates of them exactly, view by view, from the first kick-off (which
// refreshes everybody) on, as long as no substitution (which only the world model follows)
// touched them.
TEST_P(StaminaCapture, TheReplaysOwnModelIsFedWhatTheWorldModelIsFed) {
    testsupport::resetParams();
    const nlohmann::json truth = testsupport::readJson(std::string(GetParam()) + ".truth.json.gz");
    testsupport::ServerlessCoach<testsupport::WatchingCoach> coach;
    coach.start({"--team_name", truth["teams"]["l"].get<std::string>()});
    testsupport::TrueTypeStamina shadow;
    std::array<bool, rcsc::MAX_PLAYER> substituted{};
    long compared = 0;
    for (const std::string& msg :
         testsupport::receivedMessages(std::string(GetParam()) + ".coach.jsonl.gz")) {
        const rcsc::GlobalWorldModel& world = coach.coach().world();
        const long views = world.seeGlobalCount();
        coach.feed(msg);
        shadow.follow(world, msg, views);
        int unum = 0;
        int type = 0;
        if (world.isKickedOff() &&
            (std::sscanf(msg.c_str(), "(change_player_type %d %d)", &unum, &type) == 2 ||
             std::sscanf(msg.c_str(), "(ok change_player_type %d %d)", &unum, &type) == 2) &&
            unum >= 1 && unum <= rcsc::MAX_PLAYER) {
            substituted[unum - 1] = true;
        }
        if (world.seeGlobalCount() == views || !world.isKickedOff()) {
            continue;
        }
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            if (substituted[u - 1]) {
                continue;
            }
            const rcsc::StaminaModel::Estimate& a = world.staminaModel().estimate(0, u);
            const rcsc::StaminaModel::Estimate& b = shadow.model().estimate(0, u);
            const auto same = [](const rcsc::StaminaModel::Bounded& x,
                                 const rcsc::StaminaModel::Bounded& y) {
                return x.value == y.value && x.lo == y.lo && x.hi == y.hi;
            };
            ASSERT_TRUE(a.known == b.known && same(a.stamina, b.stamina) &&
                        same(a.effort, b.effort) && same(a.recovery, b.recovery))
                << "our player " << u << " at " << world.time().cycle();
            ++compared;
        }
    }
    EXPECT_GT(compared, 10000);
}

INSTANTIATE_TEST_SUITE_P(RealServer, StaminaCapture,
                         ::testing::Values("rcss19-ht200", "opp-s101", "stam-s411", "stam-s522"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = (c == '-') ? '_' : c;
                             }
                             return name;
                         });

// Whole practice matches (2 x 2000 cycles) of players that say nothing, the practice
// server's own state the truth; the seeds are none the model was tuned on.
class StaminaPractice : public ::testing::TestWithParam<unsigned> {};

TEST_P(StaminaPractice, BoundsHoldNobodyIsCalledTiredWronglyAndFiguresStay) {
    for (const bool truth_types : {true, false}) {
        const CaptureScore score = testsupport::replayStaminaPractice(GetParam(), truth_types);
        expectSound(score);
        for (const TeamScore& t : score.teams) {
            SCOPED_TRACE(t.label);
            EXPECT_LT(t.mean(), 0.04);
            EXPECT_GT(t.recoveryShare(), 0.95);
            EXPECT_GE(t.foundWithin(2), 0.25);
            EXPECT_GE(t.foundWithin(100), 0.8);
        }
    }
}

// The coach joins late, in the first half and in the second: nobody is called tired wrongly,
// the bounds hold.
TEST_P(StaminaPractice, ACoachThatJoinsLateCallsNobodyTiredWrongly) {
    for (const long from : {700L, 2300L}) {
        for (const bool truth_types : {true, false}) {
            const CaptureScore score =
                testsupport::replayStaminaPractice(GetParam(), truth_types, nullptr, from);
            SCOPED_TRACE("joining at " + std::to_string(from));
            expectSound(score);
            for (const TeamScore& t : score.teams) {
                EXPECT_FALSE(t.late_errors.empty());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SilentPlayers, StaminaPractice, ::testing::Values(21u, 22u, 23u));

// Where a wrong loss of recovery would count (the truth above the line, its recovery not
// fallen), the truth lies below the tired-player rule's bound and within its deviations of the
// bound's central value. In matches 25 and 26 flat-out runners are bumped in set plays to a
// standstill, in steps where one count of collision flips fits no dash and another a flat-out
// one: crediting such a step as the dash put the truth 94 and 99 above the bound (62
// deviations) where the players had rested. In match 14 a substitute's first dash measured
// 88.5 and was credited at max_dash_power as the run flat out of the player before the refresh
// went on: the truth 20 above the bound, with no noise yet to leave room for it.
TEST(StaminaPracticeMargin, NoDashIsCreditedThatTheStepMayNotShow) {
    for (const unsigned seed : {14u, 25u, 26u}) {
        for (const bool truth_types : {true, false}) {
            const CaptureScore score = testsupport::replayStaminaPractice(seed, truth_types);
            for (const TeamScore& t : score.teams) {
                SCOPED_TRACE("practice-" + std::to_string(seed) + " " + t.label +
                             (truth_types ? ", truth types" : ", identified types"));
                EXPECT_EQ(t.false_tired, 0) << t.first_false_tired;
                EXPECT_LE(t.tired_over, 0.1) << t.tired_over_where;
                EXPECT_LT(t.tired_z, rcsc::StaminaModel::kTiredSigmas) << t.tired_z_where;
            }
        }
    }
}

}  // namespace
