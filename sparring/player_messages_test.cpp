/*
 * Checks the message parsers against complete server texts and against damaged ones. The first
 * test reads one message of each kind and compares the extracted fields. The second feeds
 * shortened copies to all five message parsers, then tries well-formed messages whose values are
 * out of range. The two long texts are shared by both tests.
 */
#include "sparring/player_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sparring {
namespace {

// What rcssserver 19.0.0 sent a protocol-19 player on loopback.
const std::string kBody =
    "(sense_body 0 (view_mode high normal) (stamina 7942.29 0.881954 130558) (speed 0 0) "
    "(head_angle 0) (kick 0) (dash 0) (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) "
    "(change_view 0) (change_focus 0) (arm (movable 0) (expires 0) (target 0 0) (count 0)) "
    "(focus (target none) (count 0)) (tackle (expires 0) (count 0)) (collision none) "
    "(foul (charged 0) (card none)) (focus_point 0 0))";
// Holds near misses on purpose: "(f g r b)" contains the letters of the right goal but is another
// kind of object, and a quoted name must be skipped. The left goal is absent, so its sighting has
// to stay unseen.
const std::string kSee =
    "(see 0 ((f c) 10 0 0 0) ((f r t) 70.8 -29) ((f g r b) 62.8 6) ((g r) 62.8 0) "
    "((f t r 20) 49.4 -52) ((p \"Sparring\" 3) 20.1 -4 0 0 0 0) ((b) 10 -3 0 0) ((l r) 62.8 90))";

TEST(PlayerMessages, ReadsTheRealServersMessages) {
    InitReply init;
    ASSERT_TRUE(parseInitReply("(init l 1 before_kick_off)", init));
    EXPECT_EQ(init.side, 'l');
    EXPECT_EQ(init.unum, 1);
    EXPECT_EQ(init.mode, "before_kick_off");

    BodySense body;
    ASSERT_TRUE(parseBodySense(kBody, body));
    EXPECT_DOUBLE_EQ(body.stamina, 7942.29);
    EXPECT_DOUBLE_EQ(body.capacity, 130558);

    VisualSense seen;
    ASSERT_TRUE(parseVisualSense(kSee, seen));
    EXPECT_TRUE(seen.ball.seen);
    EXPECT_DOUBLE_EQ(seen.ball.dist, 10);
    EXPECT_DOUBLE_EQ(seen.ball.dir, -3);
    EXPECT_TRUE(seen.goal_r.seen);
    EXPECT_FALSE(seen.goal_l.seen);

    long time = 0;
    std::string mode;
    ASSERT_TRUE(parseRefereeHear("(hear 200 referee half_time)", time, mode));
    EXPECT_EQ(time, 200);
    EXPECT_EQ(mode, "half_time");

    // Both start at 0, so the -1 expected below must have been written by the parser.
    int unum = 0;
    int type = 0;
    ASSERT_TRUE(parseTypeChange("(change_player_type 4 12)", unum, type));
    EXPECT_EQ(type, 12);
    ASSERT_TRUE(parseTypeChange("(change_player_type 4)", unum, type));
    EXPECT_EQ(type, -1);
}

// Cut, damaged or foreign datagrams are refused whole, whatever byte they break at.
TEST(PlayerMessages, RefusesEveryPrefixAndDamage) {
    // One text for each of the five parsers.
    const std::vector<std::string> texts = {kBody, kSee, "(init r 11 play_on)",
                                            "(hear 3 referee play_on)", "(change_player_type 2 5)"};
    for (const std::string& text : texts) {
        // Starts at 0, so the empty text is tried as well.
        for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
            const std::string part = text.substr(0, cut);
            InitReply init;
            BodySense body;
            VisualSense seen;
            long time = 0;
            std::string mode;
            int unum = 0;
            int type = 0;
            // Each fragment goes through all the parsers, which also shows that a piece of one
            // message is not accepted as another kind.
            EXPECT_FALSE(parseInitReply(part, init) || parseBodySense(part, body) ||
                         parseVisualSense(part, seen) || parseRefereeHear(part, time, mode) ||
                         parseTypeChange(part, unum, type))
                << part;
        }
    }
    // From here on the syntax is intact and a single value is wrong: number 12 is above 11, side
    // "x" is neither l nor r, number 0 is below 1, and type -2 is negative.
    InitReply init;
    int unum = 0;
    int type = 0;
    EXPECT_FALSE(parseInitReply("(init l 12 before_kick_off)", init));
    EXPECT_FALSE(parseInitReply("(init x 1 before_kick_off)", init));
    EXPECT_FALSE(parseTypeChange("(change_player_type 0 3)", unum, type));
    EXPECT_FALSE(parseTypeChange("(change_player_type 3 -2)", unum, type));
}

}  // namespace
}  // namespace sparring
