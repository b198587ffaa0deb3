/*
 * Checks a shared set of player types against the server parameters that type 0 is built from.
 * Types enter by parsing a server message or by inserting a finished type, and are looked up by
 * id, with null for an id not held. The fixture resets both singletons around each test,
 * parameters first, because type 0 takes its values from them.
 */
#include <rcsc/param/player_type_set.h>

#include <rcsc/param/server_param.h>

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rcsc {
namespace {

class PlayerTypeSetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ServerParam::instance().setDefaults();
        // Has to follow setDefaults(): clear() builds type 0 from the parameters of that moment,
        // so the other order could carry over a previous test's values.
        PlayerTypeSet::instance().clear();
    }
    void TearDown() override { SetUp(); }
};

TEST_F(PlayerTypeSetTest, HoldsTypeZeroUntilTheServerSendsTheTypes) {
    const PlayerTypeSet& set = PlayerTypeSet::i();
    ASSERT_EQ(set.playerTypeMap().size(), 1u);
    ASSERT_NE(set.get(0), nullptr);
    EXPECT_EQ(set.get(0)->id(), 0);
    // 100 x 0.006 x 1.0 / (1 - 0.4) = 1.0, below the 1.05 cap.
    EXPECT_DOUBLE_EQ(set.get(0)->realSpeedMax(), 1.0);
    EXPECT_EQ(set.get(1), nullptr);
    EXPECT_EQ(set.get(-1), nullptr);
}

TEST_F(PlayerTypeSetTest, TakesEveryTypeOfARealMatch) {
    PlayerTypeSet& set = PlayerTypeSet::instance();
    // Taken before parsing, so that the end of the test can compare addresses.
    const PlayerType* zero = set.get(0);
    int count = 0;
    testing::internal::CaptureStderr();
    for (const std::string& msg : testsupport::receivedMessages("opp-s101.coach.jsonl.gz")) {
        if (msg.rfind("(player_type ", 0) == 0) {
            EXPECT_TRUE(set.parse(msg)) << msg;
            ++count;
        }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(count, 18);
    ASSERT_EQ(set.playerTypeMap().size(), 18u);
    for (int id = 0; id < 18; ++id) {
        ASSERT_NE(set.get(id), nullptr) << id;
        EXPECT_EQ(set.get(id)->id(), id);
    }
    EXPECT_EQ(set.get(18), nullptr);
    // Replaced in place: a pointer taken before still reads type 0.
    EXPECT_EQ(set.get(0), zero);
    // opp-s101 type 7: 100 x 0.00652506 x 0.827169 / (1 - 0.459452).
    EXPECT_NEAR(set.get(7)->realSpeedMax(), 0.9984918, 1e-7);
    EXPECT_EQ(set.get(7)->staminaIncMax(), 41.8496);
}

TEST_F(PlayerTypeSetTest, AMessageThatFailsChangesNothing) {
    PlayerTypeSet& set = PlayerTypeSet::instance();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(set.parse("(player_type (id 3)(player_decay 0.5"));
    EXPECT_FALSE(set.parse("(player_type (player_decay 0.5))"));
    // Names an id already held: a partial update would show up as a decay of 0.5 in type 0.
    EXPECT_FALSE(set.parse("(player_type (id 0)(player_decay 0.5"));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(set.playerTypeMap().size(), 1u);
    EXPECT_EQ(set.get(0)->playerDecay(), 0.4);
}

TEST_F(PlayerTypeSetTest, InsertReplacesTheSameId) {
    PlayerTypeSet& set = PlayerTypeSet::instance();
    ASSERT_TRUE(set.parse("(player_type (id 2)(player_decay 0.45))"));
    ASSERT_TRUE(set.parse("(player_type (id 2)(player_decay 0.35))"));
    // Type 0 and type 2; the second message added no entry.
    EXPECT_EQ(set.playerTypeMap().size(), 2u);
    EXPECT_EQ(set.get(2)->playerDecay(), 0.35);

    PlayerType t;
    ASSERT_TRUE(t.parse("(player_type (id 5)(kick_rand 0.2))"));
    set.insert(t);
    ASSERT_NE(set.get(5), nullptr);
    EXPECT_EQ(set.get(5)->kickRand(), 0.2);
}

TEST_F(PlayerTypeSetTest, ResetDefaultTypeRebuildsTypeZeroFromTheServerParameters) {
    PlayerTypeSet& set = PlayerTypeSet::instance();
    ASSERT_TRUE(set.parse("(player_type (id 4)(player_decay 0.45))"));
    ASSERT_TRUE(ServerParam::instance().parse("(server_param (player_speed_max 0.9))"));
    // A stored type keeps its values until it is rebuilt.
    EXPECT_EQ(set.get(0)->playerSpeedMax(), 1.05);
    set.resetDefaultType();
    EXPECT_EQ(set.get(0)->playerSpeedMax(), 0.9);
    // The unchanged dash values would allow 1.0, so the new cap of 0.9 decides.
    EXPECT_DOUBLE_EQ(set.get(0)->realSpeedMax(), 0.9);
    EXPECT_NE(set.get(4), nullptr);  // the others stay

    set.clear();
    EXPECT_EQ(set.playerTypeMap().size(), 1u);
    EXPECT_EQ(set.get(4), nullptr);
    // clear() leaves the server parameters alone, so the new type 0 has 0.9 too.
    EXPECT_EQ(set.get(0)->playerSpeedMax(), 0.9);
}

}  // namespace
}  // namespace rcsc
