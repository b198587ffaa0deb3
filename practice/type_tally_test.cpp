#include "practice/type_tally.h"

#include <gtest/gtest.h>

namespace practice {
namespace {

TypeTally connectedTally(int pt_max = 1, int subs_max = 3, bool allow_mult = false) {
    TypeTally t(18, pt_max, subs_max, allow_mult);
    for (int u = 1; u <= 11; ++u) {
        t.setConnected(u, true);
    }
    return t;
}

// The capture's own sequence before kick-off: types 1..10 to players 1..10, 0 to 11, then
// the refusals in the server's order of checks.
TEST(TypeTally, RefusesInTheServersOrderBeforeKickOff) {
    TypeTally t = connectedTally();
    for (int u = 1; u <= 10; ++u) {
        ASSERT_EQ(t.check(u, u, false, false), ChangeOutcome::Ok);
        t.apply(u, u, false);
    }
    // Ten players still play with type 0 untyped: giving it to player 11 is fine.
    ASSERT_EQ(t.check(11, 0, false, false), ChangeOutcome::Ok);
    t.apply(11, 0, false);
    EXPECT_EQ(t.check(11, 2, false, false), ChangeOutcome::MaxOfThatTypeOnField);
    EXPECT_EQ(t.check(10, 18, false, false), ChangeOutcome::OutOfRange);
    EXPECT_EQ(t.check(9, -1, false, false), ChangeOutcome::OutOfRange);
    EXPECT_EQ(t.check(12, 11, false, false), ChangeOutcome::NoSuchPlayer);
    EXPECT_EQ(t.check(0, 11, false, false), ChangeOutcome::NoSuchPlayer);
    // A player may be given again the type it has, and nothing counts before kick-off.
    EXPECT_EQ(t.check(11, 0, false, false), ChangeOutcome::Ok);
    EXPECT_EQ(t.substitutions(), 0);
    EXPECT_EQ(t.used(1), 0);

    // Earlier checks win: play_on first, then the shoot-out, then the substitutions.
    EXPECT_EQ(t.check(12, 99, true, true), ChangeOutcome::PlayOn);
    EXPECT_EQ(t.check(12, 99, false, true), ChangeOutcome::PenaltyShootouts);
    EXPECT_EQ(t.check(12, 99, false, false), ChangeOutcome::OutOfRange);
    EXPECT_EQ(t.check(12, 5, false, false), ChangeOutcome::NoSuchPlayer);
}

TEST(TypeTally, CountsUsesAndSubstitutionsAfterKickOff) {
    TypeTally t = connectedTally();
    t.apply(2, 5, false);
    t.assignAtKickOff(1);
    EXPECT_EQ(t.type(2), 5);
    // Type 5 stays used although its player is re-typed; a used type is gone for good.
    ASSERT_EQ(t.check(2, 12, false, false), ChangeOutcome::Ok);
    t.apply(2, 12, true);
    EXPECT_EQ(t.check(3, 5, false, false), ChangeOutcome::NoLeftOfThatType);
    EXPECT_EQ(t.check(2, 12, false, false), ChangeOutcome::NoLeftOfThatType);
    t.apply(3, 13, true);
    t.apply(4, 14, true);
    EXPECT_EQ(t.substitutions(), 3);
    EXPECT_EQ(t.check(5, 15, false, false), ChangeOutcome::NoSubsLeft);
    EXPECT_EQ(t.check(5, 15, true, false), ChangeOutcome::PlayOn);
}

// The two captures' kick-offs: a team that typed nobody gets 0 for its goalie and 1..10
// in unum order; a team that typed everybody keeps its types and hears nothing.
TEST(TypeTally, TypesTheUntypedAtKickOff) {
    TypeTally fresh = connectedTally();
    const auto notices = fresh.assignAtKickOff(1);
    ASSERT_EQ(notices.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(notices[static_cast<std::size_t>(i)], std::make_pair(i + 2, i + 1));
    }
    EXPECT_TRUE(fresh.typed(1));
    EXPECT_EQ(fresh.type(1), 0);

    TypeTally typed = connectedTally();
    for (int u = 1; u <= 11; ++u) {
        typed.apply(u, 18 - u - 1, false);
    }
    EXPECT_TRUE(typed.assignAtKickOff(1).empty());

    // Partly typed: the others get the lowest types still free, the goalie first.
    TypeTally partly = connectedTally();
    partly.apply(3, 0, false);
    partly.apply(4, 1, false);
    const auto rest = partly.assignAtKickOff(1);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest[0], std::make_pair(1, 2));  // the goalie: 0 and 1 are taken
    EXPECT_EQ(rest[1], std::make_pair(2, 3));
    EXPECT_EQ(partly.type(5), 4);
}

TEST(TypeTally, AllowsManyDefaultTypesWhenTheServerDoes) {
    TypeTally t = connectedTally(1, 3, true);
    t.apply(2, 0, false);
    EXPECT_EQ(t.check(3, 0, false, false), ChangeOutcome::Ok);
    t.apply(3, 7, false);
    EXPECT_EQ(t.check(4, 7, false, false), ChangeOutcome::MaxOfThatTypeOnField);
    TypeTally two = connectedTally(2);
    two.apply(2, 7, false);
    EXPECT_EQ(two.check(3, 7, false, false), ChangeOutcome::Ok);
}

}  // namespace
}  // namespace practice
