#include "sparring/sparring_coach.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace sparring {
namespace {

SparringCoach connectedCoach(std::uint64_t seed) {
    SparringCoach coach(seed);
    coach.hear("(init r ok)");
    coach.hear("(server_param (half_time 30)(nr_normal_halfs 2)(simulator_step 100))");
    coach.hear("(player_param (player_types 18)(subs_max 3)(pt_max 1))");
    return coach;
}

// Before kick-off: eleven distinct types, once. Late in normal time (from 70 % of 600
// cycles): one substitution per stoppage, never in play_on, at most subs_max, each to a
// type the team does not use yet.
TEST(SparringCoach, TypesBeforeKickOffAndSubstitutesLate) {
    SparringCoach coach = connectedCoach(3);
    const std::vector<std::string> first = coach.act();
    ASSERT_EQ(first.size(), 11u);
    std::set<int> types(coach.types().begin(), coach.types().end());
    EXPECT_EQ(types.size(), 11u);
    EXPECT_TRUE(coach.act().empty());

    coach.hear("(hear 100 referee kick_in_l)");
    EXPECT_TRUE(coach.act().empty());  // too early
    int substitutions = 0;
    for (long t = 420; t < 600; t += 10) {
        coach.hear("(hear " + std::to_string(t) + " referee play_on)");
        EXPECT_TRUE(coach.act().empty());
        coach.hear("(hear " + std::to_string(t + 1) + " referee kick_in_r)");
        const std::vector<std::string> now = coach.act();
        EXPECT_LE(now.size(), 1u);
        substitutions += static_cast<int>(now.size());
        EXPECT_TRUE(coach.act().empty());  // one per stoppage
    }
    EXPECT_EQ(substitutions, 3);
    types = std::set<int>(coach.types().begin(), coach.types().end());
    EXPECT_EQ(types.size(), 11u);
}

TEST(SparringCoach, WaitsForItsConnectionAndParameters) {
    SparringCoach coach(3);
    EXPECT_TRUE(coach.act().empty());
    coach.hear("(init l ok)");
    EXPECT_TRUE(coach.act().empty());
    coach.hear("(player_param (player_types 18)(subs_max 3))");
    EXPECT_EQ(coach.act().size(), 11u);
}

TEST(SparringCoach, SeedDecidesTheTypes) {
    SparringCoach a = connectedCoach(5);
    SparringCoach b = connectedCoach(5);
    SparringCoach c = connectedCoach(6);
    EXPECT_EQ(a.act(), b.act());
    EXPECT_NE(a.types(), (c.act(), c.types()));
}

}  // namespace
}  // namespace sparring
