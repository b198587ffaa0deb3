// Packing messages into one say within the budget.
#include <rcsc/audio/say_message_builder.h>

#include <gtest/gtest.h>

namespace rcsc {
namespace {

// Each append is weighed against what is left of the 10 characters, so a refusal depends on what
// went in before.
TEST(SayMessageBuilderTest, RefusesWholeMessagesThatDoNotFit) {
    SayMessageBuilder say;
    EXPECT_TRUE(say.empty());
    EXPECT_EQ(say.remaining(), 10u);
    EXPECT_TRUE(say.append(buildBallMessage({}, {})));     // 7
    EXPECT_FALSE(say.canAppend(buildPassMessage(2, {})));  // 5 more would be 12
    EXPECT_FALSE(say.append(buildPassMessage(2, {})));
    EXPECT_EQ(say.length(), 7u) << "a refused message leaves the say as it was";
    // 7 + 3 fills the budget to the last character; canAppend() compares with <=, so an exact fit
    // is accepted.
    EXPECT_TRUE(say.append(buildRecoveryMessage(1.0)));  // exactly 10
    EXPECT_EQ(say.remaining(), 0u);
    EXPECT_FALSE(say.append(buildWaitRequestMessage()));
    // An empty message needs 0 characters and therefore fits even when nothing remains.
    EXPECT_TRUE(say.append(""));
    EXPECT_EQ(say.str(), buildBallMessage({}, {}) + buildRecoveryMessage(1.0));
    say.clear();
    EXPECT_TRUE(say.empty());
    // clear() drops only the text; the budget stays and is whole again.
    EXPECT_EQ(say.remaining(), 10u);
}

// A one-character message is the smallest probe: it must fail once a budget of 3 is used up, and
// at once for a budget of 0.
TEST(SayMessageBuilderTest, OtherBudgets) {
    SayMessageBuilder small(3);
    EXPECT_TRUE(small.append(buildStaminaMessage(1, 1)));
    EXPECT_FALSE(small.append(buildWaitRequestMessage()));
    SayMessageBuilder none(0);
    EXPECT_EQ(none.remaining(), 0u);
    EXPECT_FALSE(none.append(buildWaitRequestMessage()));
}

// The worked examples of docs/say-messages.md, character by character.
TEST(SayMessageBuilderTest, DocumentedExamples) {
    // 5432.1 / 8000 * 5000 = 3395.06, rounded up to 3396 = 46 * 73 + 38, the digits k and c.
    EXPECT_EQ(buildStaminaMessage(5432.1, 8000.0), "skc");
    EXPECT_EQ(buildStaminaMessage(2400.0, 8000.0), "sKe");
    // 2400 is exactly index 1500 (K, e); 0.1 more gives 1500.06, which rounds up to 1501 and so
    // reads back above 0.3.
    EXPECT_EQ(buildStaminaMessage(2400.1, 8000.0), "sKf");
    EXPECT_EQ(buildRecoveryMessage(1.0 - 0.002), "r/Q");
    EXPECT_EQ(buildRecoveryMessage(1.0), "r/a");
    EXPECT_EQ(buildRecoveryMessage(0.996), "r/G");
    // The position is one integer, x index * 401 + y index: 390 * 401 + 168 = 156558 = 29 * 73^2 +
    // 27 * 73 + 46, hence T, R, k.
    EXPECT_EQ(buildPassMessage(9, {20.0, -6.4}), "p9TRk");
    EXPECT_EQ(buildInterceptMessage(false, 9, 4), "i94");
    EXPECT_EQ(buildWaitRequestMessage(), "w");
}

}  // namespace
}  // namespace rcsc
