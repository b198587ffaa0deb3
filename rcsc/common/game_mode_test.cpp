/*
 * Drives GameMode with referee messages and checks what each one leaves behind. One test runs a
 * single object through a long script and compares event, printed mode and shoot-out flag after
 * each message; the other checks the score and the frozen state around goals. Both depend on the
 * state kept between messages, so their order matters.
 */
#include <rcsc/common/game_mode.h>

#include <gtest/gtest.h>

namespace rcsc {
namespace {

TEST(GameMode, FollowsTheReferee) {
    // The rows build on each other: where the event is Other or Unknown, `mode` and `penalty`
    // repeat the row above. A new row in the middle must therefore fit its neighbours.
    // "yellow_card_l_12" is well formed and fails only on the player number, while the closing
    // "time_over" shows that rejected messages do not block later ones.
    const struct {
        const char* message;
        GameMode::Event event;
        const char* mode;  // the mode after it, by the server's name
        bool penalty;
    } steps[] = {
        {"kick_off_l", GameMode::Event::ModeChange, "kick_off_l", false},
        {"play_on", GameMode::Event::ModeChange, "play_on", false},
        {"kick_in_r", GameMode::Event::ModeChange, "kick_in_r", false},
        {"goal_l_1", GameMode::Event::ModeChange, "goal_l", false},
        {"foul_charge_r", GameMode::Event::ModeChange, "foul_charge_r", false},
        {"yellow_card_r_4", GameMode::Event::Other, "foul_charge_r", false},
        {"indirect_free_kick_l", GameMode::Event::ModeChange, "indirect_free_kick_l", false},
        {"goalie_catch_ball_l", GameMode::Event::Other, "indirect_free_kick_l", false},
        {"half_time", GameMode::Event::Other, "indirect_free_kick_l", false},
        {"before_kick_off", GameMode::Event::ModeChange, "before_kick_off", false},
        {"drop_ball", GameMode::Event::ModeChange, "drop_ball", false},
        {"penalty_setup_r", GameMode::Event::ModeChange, "penalty_setup_r", true},
        {"penalty_ready_r", GameMode::Event::ModeChange, "penalty_ready_r", true},
        {"penalty_taken_r", GameMode::Event::ModeChange, "penalty_taken_r", true},
        {"penalty_score_r", GameMode::Event::ModeChange, "penalty_score_r", true},
        {"penalty_miss_l", GameMode::Event::ModeChange, "penalty_miss_l", true},
        {"penalty_winner_l", GameMode::Event::Other, "penalty_miss_l", true},
        // What no referee of ours says, a trainer's text, broken names: nothing changes.
        {"training Keepaway 1", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"kick_off_x", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"kick_off", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"goal_l_", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"goal_l_-3", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"yellow_card_l_12", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"", GameMode::Event::Unknown, "penalty_miss_l", true},
        {"time_over", GameMode::Event::ModeChange, "time_over", false},
    };
    GameMode mode;
    EXPECT_EQ(mode.type(), GameMode::BeforeKickOff);
    for (const auto& s : steps) {
        // The message is printed with a failure because EXPECT_EQ carries on, and the loop alone
        // would not tell which row went wrong.
        EXPECT_EQ(mode.update(s.message), s.event) << s.message;
        EXPECT_EQ(mode.toString(), s.mode) << s.message;
        EXPECT_EQ(mode.isPenaltyKickMode(), s.penalty) << s.message;
    }
}

TEST(GameMode, ScoreIsTheScorersNewTotal) {
    GameMode mode;
    mode.update("goal_r_1");
    EXPECT_EQ(mode.type(), GameMode::AfterGoal_);
    EXPECT_EQ(mode.side(), RIGHT);
    mode.update("goal_l_1");
    // Goes from 1 to 3 in one message, so adding one per goal would give 2 here.
    mode.update("goal_r_3");  // a goal missed in between: the total says so
    EXPECT_EQ(mode.scoreLeft(), 1);
    EXPECT_EQ(mode.scoreRight(), 3);
    EXPECT_TRUE(mode.isFrozenMode());
    // The kick-off ends the frozen state that AfterGoal_ brought.
    mode.update("kick_off_l");
    EXPECT_FALSE(mode.isFrozenMode());
}

}  // namespace
}  // namespace rcsc
