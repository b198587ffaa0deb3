// The memory's own rules: per-teammate tables, what clearPlayer() forgets, and senders out
// of range.
#include <rcsc/audio/audio_memory.h>

#include <gtest/gtest.h>

#include <climits>

namespace rcsc {
namespace {

TEST(AudioMemoryTest, StartsEmpty) {
    const AudioMemory memory;
    for (int unum = 1; unum <= 11; ++unum) {
        EXPECT_FALSE(memory.latestStamina(unum));
        EXPECT_FALSE(memory.latestRecovery(unum));
    }
    EXPECT_FALSE(memory.ball());
    EXPECT_FALSE(memory.stamina());
    EXPECT_FALSE(memory.recovery());
    // Before any message the time equals a default GameTime.
    EXPECT_EQ(memory.time(), GameTime());
}

// Player 3 speaks, then 5, then 3 again. The table must end with 0.7 for player 3 and still hold
// 0.8 for player 5, while recovery() follows the last speaker.
TEST(AudioMemoryTest, KeepsEveryTeammatesLatestValueAndTheLatestOfTheKind) {
    AudioMemory memory;
    memory.setRecovery(3, 0.9, GameTime(10, 0));
    memory.setRecovery(5, 0.8, GameTime(11, 0));
    memory.setRecovery(3, 0.7, GameTime(12, 0));
    // An assertion that stops the test here, because the next lines dereference the pointer.
    ASSERT_TRUE(memory.latestRecovery(3));
    EXPECT_EQ(memory.latestRecovery(3)->value, 0.7);
    EXPECT_EQ(memory.latestRecovery(3)->sender, 3);
    EXPECT_EQ(memory.latestRecovery(3)->time, GameTime(12, 0));
    EXPECT_EQ(memory.latestRecovery(5)->value, 0.8);
    EXPECT_EQ(memory.recovery()->sender, 3);
    EXPECT_FALSE(memory.latestStamina(3)) << "recovery is not stamina";

    // A self message reports stamina as well; whichever came last counts.
    memory.setStamina(3, 0.5, GameTime(13, 0));
    memory.setSelf(3, AudioMemory::Self{{}, 0.0, 0.25}, GameTime(14, 0));
    EXPECT_EQ(memory.latestStamina(3)->value, 0.25);
    EXPECT_EQ(memory.latestStamina(3)->time, GameTime(14, 0));
    // The self message changed player 3's table entry to 0.25 but not the latest stamina message,
    // which is still the 0.5 of cycle 13.
    EXPECT_EQ(memory.stamina()->value, 0.5);
    memory.setStamina(3, 0.75, GameTime(15, 0));
    EXPECT_EQ(memory.latestStamina(3)->value, 0.75);
    EXPECT_EQ(memory.time(), GameTime(15, 0));
}

TEST(AudioMemoryTest, ClearPlayerForgetsOnlyThatTeammatesStaminaAndRecovery) {
    AudioMemory memory;
    for (int unum = 1; unum <= 11; ++unum) {
        // Player 11 speaks last, so the latest-message records end up naming a player that is
        // cleared below.
        memory.setStamina(unum, unum / 20.0, GameTime(unum, 0));
        memory.setRecovery(unum, 1.0 - unum / 100.0, GameTime(unum, 0));
    }
    // The two ends of the tables, entries 10 and 0, where an index wrong by one would clear a
    // neighbour or leave the array.
    memory.clearPlayer(11);
    memory.clearPlayer(1);
    for (int unum = 1; unum <= 11; ++unum) {
        const bool cleared = unum == 1 || unum == 11;
        EXPECT_EQ(memory.latestStamina(unum) == nullptr, cleared) << unum;
        EXPECT_EQ(memory.latestRecovery(unum) == nullptr, cleared) << unum;
    }
    // The latest message of each kind stays: it was said, whatever happened since.
    ASSERT_TRUE(memory.recovery());
    EXPECT_EQ(memory.recovery()->sender, 11);
    // INT_MIN matters because unum - 1 would overflow if it were computed before the range test.
    for (const int unum : {0, 12, -1, INT_MIN, INT_MAX}) {
        memory.clearPlayer(unum);  // nothing to clear, nothing broken
    }
    // Player 2 was not cleared, and the calls with bad numbers did not touch it either.
    EXPECT_TRUE(memory.latestStamina(2));
}

// Covers the ways into the memory that differ: setStamina() and setRecovery() call accept()
// themselves, setBall() only stores, and setSelf() stores and then writes a table entry. Each must
// stop before it records anything.
TEST(AudioMemoryTest, SendersAndUnumsOutOfRangeAreIgnored) {
    AudioMemory memory;
    for (const int unum : {0, 12, -1, INT_MIN, INT_MAX}) {
        memory.setStamina(unum, 0.5, GameTime(3, 0));
        memory.setRecovery(unum, 0.5, GameTime(3, 0));
        memory.setBall(unum, AudioMemory::Ball{}, GameTime(3, 0));
        memory.setSelf(unum, AudioMemory::Self{}, GameTime(3, 0));
        EXPECT_FALSE(memory.latestStamina(unum));
        EXPECT_FALSE(memory.latestRecovery(unum));
    }
    EXPECT_FALSE(memory.stamina());
    EXPECT_FALSE(memory.recovery());
    EXPECT_FALSE(memory.ball());
    EXPECT_FALSE(memory.self());
    // All the ignored messages carried cycle 3, so a default time here shows that a refused sender
    // does not move the clock.
    EXPECT_EQ(memory.time(), GameTime());
}

}  // namespace
}  // namespace rcsc
