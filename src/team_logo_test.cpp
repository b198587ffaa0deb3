// The built-in logo: its layout, and that the team graphic takes it whole.
#include <rcsc/common/team_graphic.h>

#include "tests/support/xpm_image.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "team_logo.xpm"

namespace {

constexpr int kWidth = 184;
constexpr int kHeight = 32;
constexpr int kColorLines = 659;
// One header string, one string per colour, then one per pixel row: 1 + 659 + 32 = 692.
constexpr std::size_t kStrings = 1 + kColorLines + kHeight;

static_assert(sizeof(team_logo_xpm) / sizeof(team_logo_xpm[0]) == kStrings,
              "the logo is 692 strings");

std::vector<std::string> logoStrings() {
    return std::vector<std::string>(std::begin(team_logo_xpm), std::end(team_logo_xpm));
}

// Printable ASCII without the characters that a C string literal treats specially: the quote and
// the backslash need escaping, and question marks can form trigraphs. The space stays allowed
// because the transparent colour's key is two spaces.
bool isKeyChar(char c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '?' && c != '\\';
}

TEST(TeamLogo, HasTheLayoutOfTheBuiltInLogo) {
    const std::vector<std::string> xpm = logoStrings();
    ASSERT_EQ(xpm.size(), kStrings);
    EXPECT_EQ(xpm[0], "184 32 659 2");

    EXPECT_EQ(xpm[1], "  \tc None");
    std::set<std::string> keys;
    for (int k = 0; k < kColorLines; ++k) {
        const std::string& line = xpm[static_cast<std::size_t>(1 + k)];
        // Stops the test on a short line, so that the key and the separator below can be cut out
        // without running past its end.
        ASSERT_GE(line.size(), 5u) << "colour line " << k + 1;
        const std::string key = line.substr(0, 2);
        EXPECT_TRUE(isKeyChar(key[0]) && isKeyChar(key[1])) << "colour line " << k + 1;
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
        EXPECT_EQ(line.substr(2, 3), "\tc ") << "colour line " << k + 1;
        if (k == 0) {
            continue;
        }
        // What follows the two key characters and the three of the separator must be # and six hex
        // digits. Lower-case digits fail.
        const std::string color = line.substr(5);
        ASSERT_EQ(color.size(), 7u) << line;
        EXPECT_EQ(color[0], '#') << line;
        for (std::size_t i = 1; i < 7; ++i) {
            const char c = color[i];
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << line;
        }
    }

    // Each key drawn must be declared and must not be the transparent one. Under those two rules,
    // 658 distinct keys in use can only be the whole palette less its first entry.
    std::set<std::string> used;
    for (int y = 0; y < kHeight; ++y) {
        const std::string& row = xpm[static_cast<std::size_t>(1 + kColorLines + y)];
        // 184 pixels at two characters each make 368, which is why the loop steps by two and
        // reports x / 2 + 1 as the pixel.
        ASSERT_EQ(row.size(), 368u) << "pixel row " << y + 1;
        for (std::size_t x = 0; x < row.size(); x += 2) {
            const std::string key = row.substr(x, 2);
            EXPECT_EQ(keys.count(key), 1u) << "row " << y + 1 << ", pixel " << x / 2 + 1;
            EXPECT_NE(key, "  ") << "row " << y + 1 << ", pixel " << x / 2 + 1;
            used.insert(key);
        }
    }
    // Every colour but the transparent one is drawn somewhere.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(kColorLines - 1));
}

TEST(TeamLogo, TeamGraphicTakesItWhole) {
    rcsc::TeamGraphic graphic;
    ASSERT_TRUE(graphic.createXpmTiles(team_logo_xpm)) << graphic.lastError();
    EXPECT_EQ(graphic.width(), kWidth);
    EXPECT_EQ(graphic.height(), kHeight);
    // Tiles are 8 by 8 pixels: 184 / 8 = 23 columns and 32 / 8 = 4 rows, so the indices run from
    // (0, 0) to (22, 3).
    ASSERT_EQ(graphic.tiles().size(), 23u * 4u);
    EXPECT_EQ(graphic.tiles().begin()->first, rcsc::TeamGraphic::Index(0, 0));
    EXPECT_EQ(graphic.tiles().rbegin()->first, rcsc::TeamGraphic::Index(22, 3));

    // Holds the text of each tile as it goes into a command. The image is put together again from
    // these texts, so a mistake in writing a tile out shows up as well as one in cutting it.
    std::map<std::pair<int, int>, std::string> texts;
    for (const auto& entry : graphic.tiles()) {
        const std::string text = graphic.tileText(entry.first.first, entry.first.second);
        EXPECT_EQ(testsupport::serverTileReply(text), "");
        const std::string command = "(team_graphic (" + std::to_string(entry.first.first) + " " +
                                    std::to_string(entry.first.second) + " " + text + "))";
        // The added one counts the null byte that ends a message.
        EXPECT_LE(command.size() + 1, 8191u);
        texts[entry.first] = text;
    }
    testsupport::XpmImage logo;
    testsupport::XpmImage tiled;
    std::string why;
    ASSERT_TRUE(testsupport::decodeXpm(logoStrings(), logo, why)) << why;
    ASSERT_TRUE(testsupport::assembleTiles(texts, tiled, why)) << why;
    // The sizes are settled first, so that a difference in the pixels below means wrong colours
    // and not another shape.
    ASSERT_EQ(tiled.width, kWidth);
    ASSERT_EQ(tiled.height, kHeight);
    EXPECT_EQ(tiled.pixels, logo.pixels);
}

}  // namespace
