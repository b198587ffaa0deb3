/*
 * Runs parseSeeGlobal over literal messages and a recorded match, checking both the fields it
 * fills and the texts it must refuse. The literal cases fix the grammar: the two heads, optional
 * pointing direction, flags and malformed lists. The recording then shows that the same parser
 * copes with a long run of server output. Player names stay views into the parsed text, so each
 * text has to outlive the checks on its message.
 */
#include <rcsc/protocol/see_global.h>

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

namespace rcsc {
namespace {

TEST(SeeGlobal, ReadsTheProtocolExample) {
    const char* text =
        "(see_global 1234 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 10.3472 -4.12098 1.23456 "
        "-0.481234) ((p \"Alpha\" 1 goalie) -49.8012 0.402136 0.0102318 -0.00401829 12 -30) "
        "((p \"Alpha\" 2) -20.1834 -10.0129 0.313218 0.0123457 4 0 k) ((p \"Alpha\" 7) 8.21343 "
        "-3.5 -0.000123457 2.1e-05 -178 45 -92 y) ((p \"Beta\" 1 goalie) 50.1 -1.2 0 0 180 0) "
        "((p \"Beta\" 4) 12.5 3.1 0 0 90 0 f) ((p \"Beta\" 9) 11.0021 -4.20017 0.0418211 "
        "0.0502316 -135 -12 t))";
    SeeGlobalMessage m;
    ASSERT_TRUE(parseSeeGlobal(text, m));
    EXPECT_EQ(m.time, 1234);
    EXPECT_DOUBLE_EQ(m.ball_pos.x, 10.3472);
    EXPECT_DOUBLE_EQ(m.ball_vel.y, -0.481234);
    ASSERT_EQ(m.player_count, 6u);
    EXPECT_EQ(m.players[0].team, "Alpha");
    EXPECT_TRUE(m.players[0].goalie);
    EXPECT_EQ(m.players[0].body, 12);
    EXPECT_EQ(m.players[0].neck, -30);
    EXPECT_TRUE(m.players[1].kicking);
    EXPECT_FALSE(m.players[1].pointing);
    // The first number after the neck angle is the pointing direction: "-178 45 -92 y" gives body
    // -178, neck 45, direction -92, then the flag.
    EXPECT_TRUE(m.players[2].pointing);
    EXPECT_EQ(m.players[2].point_dir, -92);
    EXPECT_TRUE(m.players[2].yellow_card);
    EXPECT_DOUBLE_EQ(m.players[2].vel.y, 2.1e-05);
    EXPECT_EQ(m.players[3].team, "Beta");
    EXPECT_EQ(m.players[3].body, 180);
    EXPECT_TRUE(m.players[4].fouled);
    EXPECT_TRUE(m.players[5].tackling);
    EXPECT_EQ(m.players[5].unum, 9);
}

TEST(SeeGlobal, ReadsTheLookReply) {
    SeeGlobalMessage m;
    ASSERT_TRUE(parseSeeGlobal(
        "(ok look 36 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 29.8585 2.53619 0.727698 0.0302794) "
        "((p \"RecLeft\" 1 goalie) -50 0 0 0 -1 0) ((p \"DumbRight\" 9) 1 2 0 0 30 0 t))",
        m, true));
    EXPECT_EQ(m.time, 36);
    EXPECT_EQ(m.player_count, 2u);
    EXPECT_TRUE(m.players[1].tackling);
    // Both bodies are well formed, so only the head, matched against `look`, can cause the
    // refusal.
    EXPECT_FALSE(parseSeeGlobal("(see_global 36 ((b) 0 0 0 0))", m, true));
    EXPECT_FALSE(parseSeeGlobal("(ok look 36 ((b) 0 0 0 0))", m, false));
}

TEST(SeeGlobal, RejectsMalformedViews) {
    // Each text breaks one rule. For example, 12 and 0 fall just outside the uniform range, the
    // bare A is not a quoted string, and "(x)" opens a list where only an atom or the closing
    // parenthesis may follow.
    const char* bad[] = {
        "",
        "(see_global)",
        "(see_global x ((b) 0 0 0 0))",
        "(see_global 1 ((b) 0 0 0))",
        "(see_global 1 ((b) 0 0 0 0)",
        "(see_global 1 ((b) 0 0 0 0)) trailing",
        "(see_global 1 ((p \"A\" 12) 0 0 0 0 0 0))",
        "(see_global 1 ((p \"A\" 0) 0 0 0 0 0 0))",
        "(see_global 1 ((p A 3) 0 0 0 0 0 0))",
        "(see_global 1 ((p \"A\" 3) 0 0 0 0 0))",
        "(see_global 1 ((p \"A\" 3) 0 0 0 0 0 0 (x)))",
        "(see_global 1 ((p \"A\" 3) 0 0 nan 0 0 0))",
        "(see_global 1 ((p \"A 3) 0 0 0 0 0 0))",
        "(hear 1 referee play_on)",
    };
    for (const char* text : bad) {
        SeeGlobalMessage m;
        EXPECT_FALSE(parseSeeGlobal(text, m)) << text;
    }
    // More players than a match can have.
    std::string many = "(see_global 1";
    // One more than kMaxPlayers, 22. Repeating number 1 does no harm, as the parser does not look
    // for duplicates; the count alone decides.
    for (int i = 0; i < 23; ++i) {
        many += " ((p \"A\" 1) 0 0 0 0 0 0)";
    }
    many += ")";
    SeeGlobalMessage m;
    EXPECT_FALSE(parseSeeGlobal(many, m));
}

// Every see_global of a whole real match reads, with 22 players in the server's order.
TEST(SeeGlobal, EveryViewOfARealMatchReads) {
    std::size_t views = 0;
    for (const std::string& msg : testsupport::receivedMessages("rcss19-ht200.coach.jsonl.gz")) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        const bool look = msg.rfind("(ok look ", 0) == 0;
        if (!look && msg.rfind("(see_global ", 0) != 0) {
            continue;
        }
        SeeGlobalMessage m;
        ASSERT_TRUE(parseSeeGlobal(msg, m, look)) << msg;
        ++views;
        // Views with fewer players need only parse; the order is checked when both teams are
        // complete, with index 11 starting the second team.
        if (m.player_count == 22) {
            EXPECT_EQ(m.players[0].team, "RecLeft");
            EXPECT_EQ(m.players[11].team, "DumbRight");
            EXPECT_EQ(m.players[21].unum, 11);
        }
    }
    // Without this, a recording with no matching messages would pass.
    EXPECT_GT(views, 4000u);
}

}  // namespace
}  // namespace rcsc
