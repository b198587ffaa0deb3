/*
 * Runs checkTeamGraphic on whole command texts and compares the result, the location warning and
 * the coordinates. A helper builds well-formed commands in which one part at a time can be varied,
 * while badly formed ones are written out by hand. A second test looks at the strings kept from an
 * accepted tile.
 */
#include "practice/tile_check.h"

#include <gtest/gtest.h>

namespace practice {
namespace {

using Result = TileCheck::Result;

// Eight rows of eight characters, which fits a header of "8 8 2 1" and no larger pixel size.
const std::string kRows =
    R"("aaaabbbb" "aaaabbbb" "aaaabbbb" "aaaabbbb" "bbbbaaaa" "bbbbaaaa" "bbbbaaaa" "bbbbaaaa")";

// Two colour strings are always written, so a header passed in must announce 2 colours for the
// rows to be read as rows.
std::string tile(const std::string& where, const std::string& header, const std::string& rows) {
    return "(team_graphic (" + where + " \"" + header + "\" \"a c #FF0000\" \"b c None\" " + rows +
           "))";
}

TEST(CheckTeamGraphic, FollowsTheServersOrderOfChecks) {
    // Where two faults could apply, the expected result is that of the earlier stage. "(0))" lacks
    // its second number and is IllegalForm, while a lone row under "8 8 2 1" passes the numbers
    // and then runs out of strings, giving InvalidXpm.
    const struct {
        std::string text;
        Result result;
        bool bad_location;
        unsigned long x, y;
    } cases[] = {
        {tile("0 0", "8 8 2 1", kRows), Result::Ok, false, 0, 0},
        {tile("31 7", "8 8 2 1", kRows), Result::Ok, false, 31, 7},
        // Out of the 32 x 8 grid: a warning, and the tile is still taken.
        {tile("40 0", "8 8 2 1", kRows), Result::Ok, true, 40, 0},
        {tile("0 8", "8 8 2 1", kRows), Result::Ok, true, 0, 8},
        {tile("-1 0", "8 8 2 1", kRows), Result::Ok, true, 4294967295ul, 0},
        // The capture's broken row and its 4 x 4 tile.
        {tile(
             "1 0", "8 8 2 1",
             R"("aaaabbbb" "aaaabbbb" "aaaabbbb" "aaab" "bbbbaaaa" "bbbbaaaa" "bbbbaaaa" "bbbbaaaa")"),
         Result::InvalidXpm, false, 1, 0},
        {tile("2 0", "4 4 2 1", R"("abab" "abab" "abab" "abab")"), Result::InvalidTileSize, false,
         2, 0},
        {tile("3 0", "8 8 2 1", R"("aaaabbbb")"), Result::InvalidXpm, false, 3, 0},
        {tile("3 0", "8 8", kRows), Result::InvalidXpm, false, 3, 0},
        {tile("3 0", "8 8 2 2", kRows), Result::InvalidXpm, false, 3, 0},  // 2 chars a pixel
        {"(team_graphic (1 1 no strings at all))", Result::InvalidXpm, false, 1, 1},
        {"(team_graphic (1 1 \"8 8 1 1\" \"\" " + kRows + "))", Result::InvalidXpm, false, 1, 1},
        {"(team_graphic (x 0 \"8 8 2 1\"))", Result::IllegalForm, false, 0, 0},
        {"(team_graphic 0 0 \"8 8 2 1\")", Result::IllegalForm, false, 0, 0},
        {"(team_graphic (0))", Result::IllegalForm, false, 0, 0},
        {"(team_graphic (5 6 \"8 8 999999999 1\"))", Result::InvalidXpm, false, 5, 6},
        {"(team_graphic (5 6 \"99999999999999999999 99999999999999 0 99999999999\" \"x\"))",
         Result::InvalidXpm, false, 5, 6},
    };
    for (const auto& c : cases) {
        const TileCheck check = checkTeamGraphic(c.text);
        EXPECT_EQ(check.result, c.result) << c.text;
        EXPECT_EQ(check.bad_location, c.bad_location) << c.text;
        // An ill-formed command may stop between the two numbers, so the coordinates in those
        // cases are fillers and are not compared.
        if (c.result != Result::IllegalForm) {
            EXPECT_EQ(check.x, c.x) << c.text;
            EXPECT_EQ(check.y, c.y) << c.text;
        }
    }
}

TEST(CheckTeamGraphic, KeepsTheStringsOfAnAcceptedTile) {
    const TileCheck check = checkTeamGraphic(tile("4 2", "8 8 2 1", kRows));
    ASSERT_EQ(check.result, Result::Ok);
    // One header, two colours and eight rows make 11 strings, so index 10 is the last row.
    ASSERT_EQ(check.xpm.size(), 11u);
    EXPECT_EQ(check.xpm[0], "8 8 2 1");
    EXPECT_EQ(check.xpm[1], "a c #FF0000");
    EXPECT_EQ(check.xpm[10], "bbbbaaaa");
}

}  // namespace
}  // namespace practice
