#include "sparring/sparring_player.h"

#include <gtest/gtest.h>

#include <string>

namespace sparring {
namespace {

std::string body(long time, double stamina, double capacity) {
    return "(sense_body " + std::to_string(time) + " (view_mode high normal) (stamina " +
           std::to_string(stamina) + " 1 " + std::to_string(capacity) + ") (speed 0 0))";
}

SparringPlayer connected(Role role, int unum, SayMode say) {
    SparringPlayer player(role, unum, 7, say);
    player.hear("(init l " + std::to_string(unum) + " before_kick_off)");
    player.hear("(hear 1 referee play_on)");
    return player;
}

// The server lowers recovery by 0.002 in each cycle whose stamina, after the dash and
// before the recovery, is at or below 2400; what was recovered is what the capacity lost.
// A capacity that grows is a refreshed player (half time, a new type).
TEST(SparringPlayer, TracksRecoveryByTheServersRule) {
    SparringPlayer player = connected(Role::FullPower, 9, SayMode::Both);
    struct Step {
        double stamina;
        double capacity;
        double recovery;
    } steps[] = {
        {2500, 100000, 1.0},                          // the first sense: nothing to compare with
        {2430, 99955, 0.998},                         // 2385 before the recovery of 45
        {2444.9, 99910, 0.996},                       // 2399.9
        {2445.1, 99865, 0.996},                       // 2400.1: above the line
        {2200, 99820, 0.994},   {8000, 130600, 1.0},  // refreshed
    };
    long time = 10;
    for (const Step& step : steps) {
        player.hear(body(time++, step.stamina, step.capacity));
        EXPECT_NEAR(player.recovery(), step.recovery, 1e-9) << "cycle " << time - 1;
    }
    player.hear("(change_player_type 9 4)");
    EXPECT_EQ(player.recovery(), 1.0);
}

// The rule's numbers are the server's parameters.
TEST(SparringPlayer, TracksRecoveryWithTheServersParameters) {
    SparringPlayer player = connected(Role::FullPower, 9, SayMode::Both);
    player.hear(
        "(server_param (stamina_max 4000)(recover_dec_thr 0.5)(recover_dec 0.006)"
        "(recover_min 0.99))");
    player.hear(body(10, 2100, 100000));
    player.hear(body(11, 2040, 99955));  // 1995: at most half of 4000
    EXPECT_NEAR(player.recovery(), 0.994, 1e-9);
    player.hear(body(12, 2040, 99910));
    EXPECT_NEAR(player.recovery(), 0.99, 1e-9);  // not below recover_min
}

// Every fifth cycle (staggered by number) a player says its stamina and recovery in the
// coach's formats: 8000 of 8000 is "s/a", recovery 0.996 "r/G" (docs/say-messages.md).
TEST(SparringPlayer, SaysStaminaAndRecoveryInTheCoachsFormats) {
    SparringPlayer both = connected(Role::FullPower, 3, SayMode::Both);
    both.hear(body(11, 2500, 100000));
    both.hear(body(12, 2380, 99955));
    both.hear(body(13, 2390, 99910));                       // recovery 0.996
    EXPECT_EQ(both.act().find("(say"), std::string::npos);  // 13 + 3 is no multiple of 5
    both.hear(body(17, 8000, 99000));
    EXPECT_NE(both.act().find("(say \"s/ar/G\")"), std::string::npos);

    SparringPlayer stamina = connected(Role::FullPower, 3, SayMode::Stamina);
    stamina.hear(body(17, 8000, 99000));
    EXPECT_NE(stamina.act().find("(say \"s/a\")"), std::string::npos);

    SparringPlayer silent = connected(Role::FullPower, 3, SayMode::None);
    silent.hear(body(17, 8000, 99000));
    EXPECT_EQ(silent.act().find("(say"), std::string::npos);
}

// In play each role goes for the ball its own way; the goalie never leaves its goal.
TEST(SparringPlayer, EachRoleDashesItsOwnWay) {
    const std::string see_ball_ahead = "(see 20 ((b) 12 2 0 0) ((g r) 40 -10))";
    const std::string see_ball_close = "(see 21 ((b) 0.7 30) ((g r) 40 -10))";
    struct Case {
        Role role;
        const char* command;  // what the first cycle with the ball straight ahead starts with
    } cases[] = {
        {Role::Goalie, ""},         {Role::FullPower, "(dash 100)"},
        {Role::HardAndRest, ""},  // it starts with a rest, then runs flat out
        {Role::Moderate, "(dash "}, {Role::AnyDash, "(dash "},
    };
    for (const Case& c : cases) {
        SparringPlayer player = connected(c.role, 4, SayMode::None);
        player.hear(see_ball_ahead);
        const std::string first = player.act();
        EXPECT_EQ(first.rfind(c.command, 0), 0u) << first;
        if (c.role == Role::Goalie) {
            EXPECT_EQ(first.find("dash"), std::string::npos);
        }
        player.hear(see_ball_close);
        EXPECT_EQ(player.act(), "(kick 100 -10)");  // towards the opponents' goal
    }
}

TEST(SparringPlayer, MovesHomeOncePerSetUpAndLooksForALostBall) {
    SparringPlayer player(Role::FullPower, 10, 7, SayMode::None);
    EXPECT_EQ(player.act(), "");  // not connected yet
    player.hear("(init r 10 before_kick_off)");
    EXPECT_EQ(player.act(), "(move -11.0 0.0)");
    EXPECT_EQ(player.act(), "");
    player.hear("(hear 50 referee goal_l_1)");
    EXPECT_EQ(player.act(), "(move -11.0 0.0)");
    player.hear("(hear 51 referee kick_off_r)");
    EXPECT_EQ(player.act(), "(turn 60)");  // no ball seen yet
}

// The same seed and the same datagrams give the same commands.
TEST(SparringPlayer, IsDeterministic) {
    std::string a;
    std::string b;
    for (std::string* out : {&a, &b}) {
        SparringPlayer player = connected(Role::AnyDash, 6, SayMode::Both);
        for (long t = 2; t < 60; ++t) {
            player.hear("(see " + std::to_string(t) + " ((b) 9 " + std::to_string(t % 40 - 20) +
                        ") ((g l) 30 170))");
            player.hear(body(t, 8000 - 50 * t, 130000 - 40 * t));
            *out += player.act();
        }
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a.find("(dash -"), std::string::npos);  // backwards too
}

}  // namespace
}  // namespace sparring
