/*
 * Checks that TeamGraphic cuts an image into tiles that carry the source pixels unchanged, and
 * that it refuses bad input whole with a one-line error. Test images are lists of strings, written
 * out or built by makeXpm(), that go in through views() or, quoted into a TempFile, through
 * readXpmFile(). The tile text that comes out is put together again and compared with a separate
 * decoding of the source, and also handed to serverTileReply(). That function is itself held
 * against a recorded server session, so the tile tests can lean on its verdict. The tests share no
 * objects and need no order among themselves.
 */
#include <rcsc/common/team_graphic.h>

#include <rcsc/common/types.h>

#include "tests/support/fixtures.h"
#include "tests/support/xpm_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace rcsc {
namespace {

using testsupport::XpmImage;
using namespace std::string_literals;

// The views point into `strings`, so the vector must outlive the call that reads them. A temporary
// argument, as in views(thirteenByTen()), lasts until the end of the full expression, which covers
// the load; the tiles own their strings afterwards.
std::vector<std::string_view> views(const std::vector<std::string>& strings) {
    return std::vector<std::string_view>(strings.begin(), strings.end());
}

// An XPM of `width` x `height` whose pixel (x, y) has colour number color_of(x, y) of
// `colors`; keys are `cpp` characters long and distinct.
template <typename ColorOf>
std::vector<std::string> makeXpm(int width, int height, int cpp,
                                 const std::vector<std::string>& colors, ColorOf color_of) {
    // Writes k in base 52 with the digits A-Z, a-z, last character lowest, padded on the left with
    // 'A'. With cpp 2, 3 gives "AD", 26 gives "Aa" and 53 gives "BB". Keys stay distinct only
    // while there are at most 52^cpp colours, since higher digits are dropped.
    auto key = [cpp](int k) {
        std::string s(static_cast<std::size_t>(cpp), 'A');
        for (int i = cpp - 1; i >= 0 && k > 0; --i, k /= 52) {
            const int d = k % 52;
            s[static_cast<std::size_t>(i)] = static_cast<char>(d < 26 ? 'A' + d : 'a' + d - 26);
        }
        return s;
    };
    std::vector<std::string> xpm;
    // The values line comes first: width, height, colour count, characters per pixel, e.g. "13 10
    // 4 2".
    xpm.push_back(std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(colors.size()) + " " + std::to_string(cpp));
    for (std::size_t k = 0; k < colors.size(); ++k) {
        // A TAB follows the key here, while tiles must use a blank, so every image built this way
        // also exercises that conversion.
        xpm.push_back(key(static_cast<int>(k)) + "\tc " + colors[k]);
    }
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            // color_of must return an index into `colors`; any other number would produce a key
            // that no colour line defines.
            row += key(color_of(x, y));
        }
        xpm.push_back(row);
    }
    return xpm;
}

std::string hexColor(int n) {
    // Room for '#', six digits and the NUL. The mask keeps the number to six digits, so the text
    // is never cut short.
    char buf[8];
    std::snprintf(buf, sizeof(buf), "#%06X", n & 0xFFFFFF);
    return buf;
}

// The graphic's tiles put back together.
XpmImage reassemble(const TeamGraphic& graphic) {
    // Goes through tileText() instead of reading the tile objects, so that the text meant for the
    // server is what gets checked.
    std::map<std::pair<int, int>, std::string> texts;
    for (const auto& entry : graphic.tiles()) {
        texts[entry.first] = graphic.tileText(entry.first.first, entry.first.second);
    }
    XpmImage image;
    std::string why;
    // EXPECT, not ASSERT, because a gtest ASSERT can only be used in a function that returns void.
    // After a failure the caller still gets an image, whose size expectSameImage() checks before
    // it reads pixels.
    EXPECT_TRUE(testsupport::assembleTiles(texts, image, why)) << why;
    return image;
}

// Every pixel of the source as the tiles give it, and transparent padding beyond it.
void expectSameImage(const std::vector<std::string>& source, const TeamGraphic& graphic) {
    XpmImage expected;
    std::string why;
    // The source is decoded by the test support code and not by TeamGraphic, so an error in the
    // class cannot hide on both sides of the comparison. An ASSERT here ends only this helper; the
    // calling test goes on.
    ASSERT_TRUE(testsupport::decodeXpm(source, expected, why)) << why;
    ASSERT_EQ(graphic.width(), expected.width);
    ASSERT_EQ(graphic.height(), expected.height);
    const XpmImage actual = reassemble(graphic);
    // Rounds up to whole tiles: 13 gives 20 / 8 * 8 = 16, and 8 gives 15 / 8 * 8 = 8, so a side
    // that already fits gets no padding.
    ASSERT_EQ(actual.width, (expected.width + 7) / 8 * 8);
    ASSERT_EQ(actual.height, (expected.height + 7) / 8 * 8);
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::string want =
                x < expected.width && y < expected.height ? expected.at(x, y) : "None";
            // Stops at the first wrong pixel, so that one shifted tile does not print thousands of
            // failures.
            ASSERT_EQ(actual.at(x, y), want) << "pixel (" << x << ", " << y << ")";
        }
    }
}

// Each tile as the server would take it, with nothing but the colours its pixels use, in a
// command that fits the server's datagram. Returns the longest command, NUL included.
std::size_t expectServerAcceptsEveryTile(const TeamGraphic& graphic) {
    std::size_t longest = 0;
    for (const auto& entry : graphic.tiles()) {
        const int x = entry.first.first;
        const int y = entry.first.second;
        const std::string text = graphic.tileText(x, y);
        EXPECT_EQ(text, entry.second->toText());
        // The complete command, since the length limit applies to all of it and not to the tile
        // text alone.
        const std::string command =
            "(team_graphic (" + std::to_string(x) + " " + std::to_string(y) + " " + text + "))";
        EXPECT_EQ(testsupport::serverTileReply(text), "") << command;
        EXPECT_LE(command.size() + 1, static_cast<std::size_t>(MAX_COMMAND_LENGTH));
        longest = std::max(longest, command.size() + 1);
        std::vector<std::string> strings;
        EXPECT_TRUE(testsupport::splitTileText(text, strings)) << text;
        // A colour line without a pixel would waste bytes of the command; a tile should list just
        // what its own 64 pixels need.
        EXPECT_TRUE(testsupport::unusedColorKeys(strings).empty()) << text;
        // TABs are allowed in the source's colour lines, but the tile form separates with single
        // blanks.
        EXPECT_EQ(text.find('\t'), std::string::npos) << text;
    }
    return longest;
}

// A file in the test's temporary directory, removed when it goes out of scope. Named after
// the process, so that test runs of several builds at once keep apart.
class TempFile {
  public:
    TempFile(const std::string& name, const std::string& content)
        : M_path(testing::TempDir() + "team_graphic_test_" + std::to_string(getpid()) + "_" +
                 name) {
        // Binary mode keeps CR LF pairs and NUL bytes as given, which the file tests depend on.
        // The stream is closed at the end of the constructor, so the content is on disk before
        // anyone opens the path.
        std::ofstream out(M_path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    ~TempFile() { std::remove(M_path.c_str()); }
    // Two copies would name one file, and the first to be destroyed would remove it under the
    // other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return M_path; }
    // Valid only as long as this object. A temporary TempFile inside a call lives until that full
    // expression ends, so the file still exists while it is being read.
    const char* c_str() const { return M_path.c_str(); }

  private:
    std::string M_path;
};

// A 13 x 10 picture in four colours, one of them only in the bottom-right corner.
std::vector<std::string> thirteenByTen() {
    // The colours are spelled in different ways on purpose: upper and lower case hex digits, a
    // name and the short hex form. Each must reach the tiles as written.
    const std::vector<std::string> colors = {"#FF0000", "#00ff00", "blue", "#123"};
    return makeXpm(13, 10, 2, colors, [](int x, int y) {
        // Columns 8 to 12 of rows 8 and 9, which is the whole of the image's part of tile (1, 1).
        // The formula below yields only 0, 1 or 2, so colour 3 appears nowhere else.
        if (x >= 8 && y >= 8) {
            return 3;
        }
        return (x + 2 * y) % 3;
    });
}

TEST(TeamGraphic, CutsAnImageIntoPaddedTilesThatReassembleToIt) {
    const std::vector<std::string> source = thirteenByTen();
    TeamGraphic graphic;
    ASSERT_TRUE(graphic.createXpmTiles(views(source)));
    EXPECT_EQ(graphic.width(), 13);
    EXPECT_EQ(graphic.height(), 10);

    std::vector<TeamGraphic::Index> keys;
    for (const auto& entry : graphic.tiles()) {
        keys.push_back(entry.first);
        ASSERT_TRUE(entry.second);
    }
    // 13 x 10 pixels need two tiles each way. The map sorts by x first, so (0, 1) comes before (1,
    // 0).
    const std::vector<TeamGraphic::Index> expected_keys = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    EXPECT_EQ(keys, expected_keys);
    TeamGraphic::TileSet expected_set;
    for (const TeamGraphic::Index& k : expected_keys) {
        // tileBit() is x * 8 + y, so the four keys set bits 0, 1, 8 and 9.
        expected_set.set(TeamGraphic::tileBit(k.first, k.second));
    }
    EXPECT_EQ(graphic.tileSet(), expected_set);

    expectSameImage(source, graphic);
    expectServerAcceptsEveryTile(graphic);

    // Only the corner tile has the fourth colour; only padded tiles are transparent.
    EXPECT_EQ(graphic.tileText(0, 0).find("#123"), std::string::npos);
    EXPECT_NE(graphic.tileText(1, 1).find("#123"), std::string::npos);
    EXPECT_EQ(graphic.tileText(0, 0).find("None"), std::string::npos);
    EXPECT_NE(graphic.tileText(1, 0).find("None"), std::string::npos);
    EXPECT_NE(graphic.tileText(0, 1).find("None"), std::string::npos);
    // Both keys have no tile: column 2 lies beyond this image, and -1 is outside the range of keys
    // altogether. Asking for either must be harmless and give no text.
    EXPECT_EQ(graphic.tileText(2, 0), "");
    EXPECT_EQ(graphic.tileText(-1, 0), "");
}

TEST(TeamGraphic, TileTextIsTheServersXpmForm) {
    // TAB after the key in the source, blanks in the tile; source keys replaced by the
    // tile's own, in the order the colours first appear; two keys of one colour merged.
    const std::vector<std::string> source = {
        "8 8 3 2",          "xx\tc #0000FF",    "yy\tc none",       "zz\tc #0000FF",
        "xxxxxxxxxxxxxxxx", "xxyyyyyyyyyyyyzz", "xxyyzzzzzzzzyyxx", "xxyyxxxxxxxxyyxx",
        "xxyyxxxxxxxxyyxx", "xxyyxxxxxxxxyyxx", "xxyyyyyyyyyyyyxx", "xxxxxxxxxxxxxxzz"};
    TeamGraphic graphic;
    ASSERT_TRUE(graphic.createXpmTiles(views(source)));
    // Source row 2, "xx", six times "yy", then "zz", becomes "abbbbbba": xx is seen first and gets
    // a, yy gets b, and zz shares a because its colour is that of xx. The header therefore counts
    // 2 colours where the source had 3, and "none" is written as "None".
    EXPECT_EQ(graphic.tileText(0, 0),
              "\"8 8 2 1\" \"a c #0000FF\" \"b c None\" \"aaaaaaaa\" \"abbbbbba\" \"abaaaaba\" "
              "\"abaaaaba\" \"abaaaaba\" \"abaaaaba\" \"abbbbbba\" \"aaaaaaaa\"");
}

TEST(TeamGraphic, ReproducesATileTheRealServerAccepted) {
    // The first tile of the capture, which the server answered with (ok team_graphic 0 0).
    const std::string prefix = "(team_graphic (0 0 ";
    std::string sent;
    bool accepted = false;
    for (const testsupport::CaptureRecord& r :
         testsupport::readCapture("rcss19-ht200.coach.jsonl.gz")) {
        // Records with `in` unset are what the client sent. The prefix is cut off in front and the
        // closing "))" behind, which leaves just the tile text.
        if (!r.in && r.msg.compare(0, prefix.size(), prefix) == 0) {
            sent = r.msg.substr(prefix.size(), r.msg.size() - prefix.size() - 2);
        }
        accepted = accepted || (r.in && r.msg == "(ok team_graphic 0 0)");
    }
    // Without the server's ok in the capture, the comparison below would show nothing about what
    // the real server takes.
    ASSERT_TRUE(accepted);
    std::vector<std::string> strings;
    ASSERT_TRUE(testsupport::splitTileText(sent, strings)) << sent;
    TeamGraphic graphic;
    // The tile text is itself the list of strings of an 8 x 8 XPM, so loading it and writing it
    // out again must give the same bytes, down to the choice of keys and the order of colours.
    ASSERT_TRUE(graphic.createXpmTiles(views(strings)));
    EXPECT_EQ(graphic.tileText(0, 0), sent);
}

TEST(ServerTileReply, AgreesWithTheRealServer) {
    // The tiles of the capture sent before kick-off, with what the server replied.
    const std::map<std::string, std::string> expected = {{"0 0", ""},
                                                         {"1 0", "invalid_xpm_data"},
                                                         {"2 0", "invalid_tile_size"},
                                                         {"40 0", ""},
                                                         {"4 0", ""}};
    std::vector<std::string> replies;
    std::map<std::string, std::string> tiles;
    for (const testsupport::CaptureRecord& r :
         testsupport::readCapture("rcss19-ht200.coach.jsonl.gz")) {
        if (r.in && r.msg.find("team_graphic") != std::string::npos) {
            replies.push_back(r.msg);
        }
        // These two replies do not contain the command's name, so the test above misses them, and
        // no message is added twice.
        if (r.in &&
            (r.msg == "(error invalid_xpm_data)" || r.msg == "(warning invalid_tile_size)")) {
            replies.push_back(r.msg);
        }
        const std::string prefix = "(team_graphic (";
        if (!r.in && r.msg.compare(0, prefix.size(), prefix) == 0) {
            // The first quote ends the position and starts the tile text. Before it stands, for
            // example, "0 0 ", from which pop_back() takes the final blank; the ASSERT keeps the
            // cuts below from working with a position that was not found.
            const std::size_t quote = r.msg.find('"');
            ASSERT_NE(quote, std::string::npos);
            std::string position = r.msg.substr(prefix.size(), quote - prefix.size());
            position.pop_back();
            tiles[position] = r.msg.substr(quote, r.msg.size() - quote - 2);
        }
    }
    const std::vector<std::string> expected_replies = {
        "(ok team_graphic 0 0)", "(error invalid_xpm_data)", "(warning invalid_tile_size)",
        "(ok team_graphic 40 0)", "(ok team_graphic 4 0)"};
    // The order matters: the replies have to match the commands one after the other for the table
    // above to be right about which tile got which answer.
    EXPECT_EQ(replies, expected_replies);
    for (const auto& e : expected) {
        // Checked first because operator[] would otherwise quietly add an empty tile for a
        // position the capture lacks.
        ASSERT_EQ(tiles.count(e.first), 1u) << e.first;
        EXPECT_EQ(testsupport::serverTileReply(tiles[e.first]), e.second) << e.first;
    }
}

TEST(TeamGraphic, TakesTheLargestImageAndItsWorstTiles) {
    // 256 x 64, every pixel its own colour, 8 characters per pixel and the longest colour
    // names: every tile has 64 colours of maximal length.
    std::vector<std::string> colors;
    for (int k = 0; k < 256 * 64; ++k) {
        // The largest product is 16383 * 1021 = 16727043, below 2^24, so hexColor() masks nothing
        // away and all 16384 colours differ. Colours that coincided could be merged and make a
        // tile smaller than the worst case.
        std::string name = hexColor(k * 1021);
        // Fills the name up to exactly 64 characters, the longest still accepted; one more is
        // refused in RejectsMalformedImagesWholly.
        name.resize(TeamGraphic::MAX_COLOR_LENGTH, 'x');
        colors.push_back(name);
    }
    const std::vector<std::string> source =
        makeXpm(256, 64, 8, colors, [](int x, int y) { return y * 256 + x; });
    TeamGraphic graphic;
    ASSERT_TRUE(graphic.createXpmTiles(views(source)));
    EXPECT_EQ(graphic.tiles().size(), 32u * 8u);
    // The last key in the map's order, x before y, is the bottom-right tile of the 32 x 8 grid.
    EXPECT_EQ(graphic.tiles().rbegin()->first, TeamGraphic::Index(31, 7));
    EXPECT_TRUE(graphic.tileSet().all());  // the largest logo fills the set
    for (const auto& entry : graphic.tiles()) {
        ASSERT_EQ(entry.second->colors().size(), 64u);
    }
    const std::size_t longest = expectServerAcceptsEveryTile(graphic);
    // Makes sure the worst case really was one: 64 colours of 64 characters alone take 4096 bytes,
    // so the length limit was tested with long commands and not with short ones.
    EXPECT_GT(longest, 64u * TeamGraphic::MAX_COLOR_LENGTH);
    expectSameImage(source, graphic);
}

TEST(TeamGraphic, ReadsXpmCSourceFiles) {
    const std::vector<std::string> source = thirteenByTen();
    // The declared 15 is the true number of strings: one values line, four colour lines and ten
    // rows. Both comment styles and the blanks inside the brackets have to be skipped.
    std::string file = "/* XPM */\n// written by hand\nstatic char * test_xpm [ 15 ] = {\n";
    for (std::size_t i = 0; i < source.size(); ++i) {
        std::string escaped;
        for (char c : source[i]) {
            // Writes a TAB as the two characters \t, so that the reader has to resolve the escape
            // to get the same string back.
            escaped += c == '\t' ? std::string("\\t") : std::string(1, c);
        }
        // String 3 is the third colour line, "AC", TAB, "c blue". The cut after two characters
        // falls between key and escape, so the \t stays whole and the two literals must join
        // without anything between them.
        if (i == 3) {
            // Split over two literals and two lines, with a comment between.
            file +=
                "\"" + escaped.substr(0, 2) + "\" /* ... */\n  \"" + escaped.substr(2) + "\",\n";
        } else {
            // Most lines end in CR LF and some in LF alone, so both must count as blank space
            // between strings. The last string also keeps its trailing comma.
            file += "\"" + escaped + "\"" + (i + 1 < source.size() ? ",\r\n" : ",\n");
        }
    }
    file += "} ;\n/* the end */\n";
    TeamGraphic from_file;
    ASSERT_TRUE(from_file.readXpmFile(TempFile("layout.xpm", file).c_str()))
        << from_file.lastError();
    expectSameImage(source, from_file);

    // The classic layout: const, a TAB kept literally, no trailing comma.
    std::string classic = "/* XPM */\nstatic const char *const logo[]={\n";
    for (std::size_t i = 0; i < source.size(); ++i) {
        classic += "\"" + source[i] + "\"" + (i + 1 < source.size() ? "," : "");
    }
    classic += "};";
    TeamGraphic from_classic;
    ASSERT_TRUE(from_classic.readXpmFile(TempFile("classic.xpm", classic).c_str()))
        << from_classic.lastError();
    // Two layouts of one image must give the same text for each tile, whatever the spacing,
    // escapes and commas in the file.
    for (const auto& entry : from_file.tiles()) {
        EXPECT_EQ(from_classic.tileText(entry.first.first, entry.first.second),
                  entry.second->toText());
    }
}

TEST(TeamGraphic, TakesTheCArrayOfACompiledInImage) {
    // The values line announces 1 + 2 + 2 = 5 strings. The hotspot "0 0" and the word XPMEXT after
    // it are skipped, and the two extension strings at the end are never needed.
    static const char* const image[] = {
        "3 2 2 1 0 0 XPMEXT", ". c #FFFFFF", "# c black", ".#.", "#.#", "XPMEXT ext", "XPMENDEXT"};
    TeamGraphic graphic;
    ASSERT_TRUE(graphic.createXpmTiles(image)) << graphic.lastError();
    EXPECT_EQ(graphic.width(), 3);
    EXPECT_EQ(graphic.height(), 2);
    EXPECT_EQ(graphic.tiles().size(), 1u);

    // Five strings are announced but the fifth is the null pointer, so the second pixel row is
    // reported as missing. The graphic still holds the first image at this point, which shows that
    // the failure clears it.
    static const char* const cut_short[] = {"3 2 2 1", ". c #FFFFFF", "# c black", ".#.", nullptr};
    EXPECT_FALSE(graphic.createXpmTiles(cut_short));
    EXPECT_TRUE(graphic.tiles().empty());
    EXPECT_NE(graphic.lastError().find("missing"), std::string::npos) << graphic.lastError();
    EXPECT_FALSE(graphic.createXpmTiles(static_cast<const char* const*>(nullptr)));
}

// Loads a good image first, so that each rejection is seen to clear it.
void expectRejected(TeamGraphic& graphic, const std::string& what, bool loaded,
                    const std::string& fragment) {
    // The caller runs the load, often as the argument for `loaded`. Because `graphic` is a
    // reference, the checks still see the state after that load and not a copy from before it.
    EXPECT_FALSE(loaded) << what;
    EXPECT_TRUE(graphic.tiles().empty()) << what;
    EXPECT_EQ(graphic.width(), 0) << what;
    EXPECT_EQ(graphic.height(), 0) << what;
    EXPECT_NE(graphic.lastError().find(fragment), std::string::npos)
        << what << ": " << graphic.lastError();
    // The error has to stay on one line even when it quotes a piece of the bad input.
    EXPECT_EQ(graphic.lastError().find('\n'), std::string::npos) << what;
}

TEST(TeamGraphic, RejectsMalformedImagesWholly) {
    struct Case {
        const char* what;
        std::vector<std::string> strings;
        const char* fragment;  // of the error line
    };
    const std::string row8 = "aaaaaaaa";
    const std::vector<std::string> rows8(8, row8);
    // Takes `head` by value, so the caller's strings stay untouched. It also serves to append a
    // ninth row to rows8.
    auto with_rows = [&](std::vector<std::string> head, std::vector<std::string> rows) {
        head.insert(head.end(), rows.begin(), rows.end());
        return head;
    };
    // Each case is meant to break one rule, and the fragment ties the refusal to that rule. For
    // cpp 9 the row has 72 = 8 * 9 characters, so only the key length is wrong. The too-wide image
    // has one row of its eight, so the size limit must be reported before missing rows. Rows and
    // pixels count from 1: in "aaaabaaa" the b is pixel 5. The "d" after \x01 stands in a literal
    // of its own, or the escape would swallow it as a hex digit.
    const Case cases[] = {
        {"no strings", {}, "no values line"},
        {"too wide", with_rows({"257 8 1 1", "a c red"}, {std::string(257, 'a')}), "larger than"},
        {"too high", with_rows({"8 65 1 1", "a c red"}, std::vector<std::string>(65, row8)),
         "larger than"},
        {"zero width", {"0 8 1 1", "a c red"}, "empty"},
        {"zero height", {"8 0 1 1", "a c red"}, "empty"},
        {"no colours", with_rows({"8 8 0 1"}, rows8), "colour count 0"},
        {"cpp 0", with_rows({"8 8 1 0", "a c red"}, rows8), "chars per pixel 0"},
        {"cpp 9", with_rows({"8 1 1 9", "aaaaaaaaa c red"}, {std::string(72, 'a')}),
         "chars per pixel 9"},
        {"three values", with_rows({"8 8 1", "a c red"}, rows8), "does not give width"},
        {"a word", with_rows({"8 eight 1 1", "a c red"}, rows8), "is not a number"},
        {"negative", with_rows({"-8 8 1 1", "a c red"}, rows8), "is negative"},
        {"a fraction", with_rows({"8 8 1.5 1", "a c red"}, rows8), "is not a number"},
        {"trailing junk", with_rows({"8 8 1 1 junk", "a c red"}, rows8), "unexpected \"junk\""},
        {"huge", with_rows({"99999999999999999999999 8 1 1", "a c red"}, rows8), "larger than"},
        {"more colour lines than said", with_rows({"8 8 1 1", "a c red", "b c blue"}, rows8),
         "more colour lines"},
        {"fewer colour lines than said", with_rows({"8 8 3 1", "a c red", "b c blue"}, rows8),
         "fewer colour lines"},
        {"more colours used than defined",
         with_rows({"8 8 1 1", "a c red"}, {row8, row8, "aaaabaaa", row8, row8, row8, row8, row8}),
         "pixel row 3), pixel 5: the key \"b\""},
        {"duplicate key", with_rows({"8 8 2 1", "a c red", "a c blue"}, rows8),
         "already defined by colour line 1"},
        {"short row",
         with_rows({"8 8 1 1", "a c red"}, {row8, "aaaaaaa", row8, row8, row8, row8, row8, row8}),
         "pixel row 2): 7 characters, expected 8"},
        {"long row",
         with_rows({"8 8 1 1", "a c red"}, {row8, row8, row8, row8, row8, row8, row8, "aaaaaaaaa"}),
         "pixel row 8): 9 characters"},
        {"missing row", with_rows({"8 8 1 1", "a c red"}, std::vector<std::string>(7, row8)),
         "pixel row 8 is missing"},
        {"missing colour line", {"8 8 2 1", "a c red"}, "colour line 2 is missing"},
        {"extra string", with_rows({"8 8 1 1", "a c red"}, with_rows(rows8, {row8})),
         "more strings than"},
        {"a quote in a colour", with_rows({"8 8 1 1", "a c re\"d"}, rows8), "cannot carry"},
        {"a control character in a colour",
         with_rows({"8 8 1 1",
                    "a c re\x01"
                    "d"},
                   rows8),
         "cannot carry"},
        {"a long colour",
         with_rows({"8 8 1 1", "a c " + std::string(TeamGraphic::MAX_COLOR_LENGTH + 1, 'r')},
                   rows8),
         "longer than"},
        {"a key alone", with_rows({"8 8 1 1", "a"}, rows8), "is not a 1-character key"},
        {"no colour after c", with_rows({"8 8 1 1", "a c"}, rows8), "no value after \"c\""},
        {"no context", with_rows({"8 8 1 1", "a red"}, rows8), "\"red\" where c, g, g4, m or s"},
        {"only a symbol", with_rows({"8 8 1 1", "a s background"}, rows8), "only a symbolic"},
        {"no blank after the key", with_rows({"8 8 1 2", "abc red"}, {std::string(16, 'a')}),
         "is not a 2-character key"},
    };
    const std::vector<std::string> good = thirteenByTen();
    for (const Case& c : cases) {
        TeamGraphic graphic;
        // A load that succeeds comes first, so that an empty graphic afterwards is the work of the
        // rejection.
        ASSERT_TRUE(graphic.createXpmTiles(views(good)));
        // Capturing starts only now, so `err` holds the output of the failing load alone. It must
        // equal lastError() plus one newline, which also rules out a second message.
        testing::internal::CaptureStderr();
        const bool loaded = graphic.createXpmTiles(views(c.strings));
        const std::string err = testing::internal::GetCapturedStderr();
        expectRejected(graphic, c.what, loaded, c.fragment);
        EXPECT_EQ(err, graphic.lastError() + "\n") << c.what;
    }
}

TEST(TeamGraphic, AcceptsTheVariantsAStandardXpmMayHave) {
    // In the first image a has both m and c, and c wins; b has no c, so its g is taken before m.
    // In the last one the key " a  b  c" is eight characters with blanks inside, so it has to be
    // cut off by length and not at the first blank.
    const std::vector<std::vector<std::string>> images = {
        // Grey and mono fall-backs, several contexts, a colour of two words, hotspot.
        {"2 1 2 1 1 0", "a m white c light blue s bg", "b g #777777 m black", "ab"},
        // A key that is a blank, colour names in any case.
        {"2 1 2 1", "  c NONE", "x c Red", " x"},
        // The largest chars per pixel, and blanks inside keys.
        {"1 1 1 8", " a  b  c c #ABCDEF", " a  b  c"},
    };
    for (const std::vector<std::string>& image : images) {
        TeamGraphic graphic;
        EXPECT_TRUE(graphic.createXpmTiles(views(image))) << graphic.lastError();
        EXPECT_EQ(graphic.tiles().size(), 1u);
        expectServerAcceptsEveryTile(graphic);
    }
    TeamGraphic graphic;
    ASSERT_TRUE(graphic.createXpmTiles(views(images[0])));
    // "light blue" keeps both words: the value runs on until the next context word, here s.
    EXPECT_NE(graphic.tileText(0, 0).find("\"a c light blue\" \"b c #777777\""), std::string::npos)
        << graphic.tileText(0, 0);
    EXPECT_TRUE(graphic.lastError().empty());

    // The source's own transparent colour and the padding are one colour of the tile.
    ASSERT_TRUE(graphic.createXpmTiles(views(images[1])));
    const std::string text = graphic.tileText(0, 0);
    // The one blank pixel and the 62 padding pixels share a single "None" line, which with Red
    // makes 2 colours. Equal results from find() and rfind() mean that the line does not occur
    // twice.
    EXPECT_EQ(text.substr(0, 9), "\"8 8 2 1\"") << text;
    EXPECT_EQ(text.find("c None"), text.rfind("c None")) << text;
}

TEST(TeamGraphic, RejectsBadFiles) {
    const std::string good = "static char* x[] = {\"1 1 1 1\", \"a c red\", \"a\"};\n";
    struct Case {
        const char* what;
        std::string content;
        const char* fragment;
    };
    // The s suffix keeps the bytes after a \0, which a plain literal would lose when turned into a
    // std::string. In "adjacent literals join" the three literals become "1 1 1 1a c reda", whose
    // fourth value "1a" is not a number. The unterminated cases end the file inside a string,
    // comment or array, and the reader must stop at the last byte.
    const Case cases[] = {
        {"empty", "", "no array"},
        {"only a comment", "/* XPM */\n", "no array"},
        {"XPM2", "! XPM2\n1 1 1 1\na c red\na\n", "line 1: unexpected '!'"},
        {"binary",
         "\x7f"
         "ELF\x02\x01\x01\0\0\0"s,
         "unexpected byte 0x7F"},
        {"NUL outside strings", "static char* x[] = {\0};"s, "byte 0x00"},
        {"NUL in a string", "static char* x[] = {\"1 1 1 1\", \"a c r\0d\"};"s,
         "NUL byte in a string"},
        {"unterminated string", "static char* x[] = {\n\"1 1 1 1\",\n\"a c red",
         "line 3: unterminated string"},
        {"string broken by a newline", "x[] = {\"1 1 1 1\n\"};", "line 1: unterminated string"},
        {"unterminated comment", "/* XPM */ static char* x[] = { /* \"1 1 1 1\" };",
         "unterminated comment"},
        {"unclosed array", "static char* x[] = {\"1 1 1 1\", \"a c red\", \"a\"", "not closed"},
        {"adjacent literals join", "x[] = {\"1 1 1 1\"\n\"a c red\" \"a\"};", "is not a number"},
        {"a word in the array", "x[] = {\"1 1 1 1\", \"a c red\", \"a\" x };",
         "unexpected 'x' in the array"},
        {"stray comma", "x[] = {, \"1 1 1 1\"};", "',' without a string"},
        {"text after the array", good + "int y;", "after the array"},
        {"two semicolons", "x[] = {\"1 1 1 1\", \"a c red\", \"a\"};;", "after the array"},
        {"string before the brace", "char* x = \"1 1 1 1\";", "before the array's '{'"},
        {"bad escape", "x[] = {\"1 1 1 1\", \"a c r\\xd\", \"a\"};", "unsupported escape"},
        {"NUL escape", "x[] = {\"1 1 1 1\", \"a c r\\0d\", \"a\"};", "no usable byte"},
        {"trailing backslash", "x[] = {\"1 1 1 1\\", "unterminated string"},
        {"bad image", "x[] = {\"1 1 1 1\", \"a c red\", \"b\"};", "line 1 (pixel row 1)"},
    };
    for (const Case& c : cases) {
        TeamGraphic graphic;
        ASSERT_TRUE(graphic.readXpmFile(TempFile("good.xpm", good).c_str())) << graphic.lastError();
        // A named object, unlike the good file above, because its path is needed again below: the
        // error line has to name the file.
        const TempFile bad("bad.xpm", c.content);
        const bool loaded = graphic.readXpmFile(bad.c_str());
        expectRejected(graphic, c.what, loaded, c.fragment);
        EXPECT_NE(graphic.lastError().find(bad.path()), std::string::npos) << graphic.lastError();
    }

    const std::string dir = testing::TempDir();
    // Paths that fail before any content is parsed. Each must get its own message, as a directory
    // or a device can exist and still hold no image.
    const std::pair<std::string, const char*> paths[] = {
        {dir + "team_graphic_test_does_not_exist.xpm", "cannot open"},
        {dir, "is a directory"},
        {"/dev/null", "not a regular file"},
        {"", "no file name"},
    };
    for (const auto& p : paths) {
        TeamGraphic graphic;
        expectRejected(graphic, p.first, graphic.readXpmFile(p.first.c_str()), p.second);
    }
    TeamGraphic graphic;
    expectRejected(graphic, "null path", graphic.readXpmFile(nullptr), "no file name");
}

TEST(TeamGraphic, ReadsNoMoreThanTheFileLimit) {
    const std::string image = "static char* x[] = {\"1 1 1 1\", \"a c red\", \"a\"};\n";
    // Padded with a comment to exactly the limit: still read. One byte more: refused.
    std::string at_limit = image + "/*";
    at_limit.resize(TeamGraphic::MAX_FILE_SIZE - 2, '.');
    at_limit += "*/";
    ASSERT_EQ(at_limit.size(), TeamGraphic::MAX_FILE_SIZE);
    TeamGraphic graphic;
    EXPECT_TRUE(graphic.readXpmFile(TempFile("at_limit.xpm", at_limit).c_str()))
        << graphic.lastError();
    EXPECT_EQ(graphic.tiles().size(), 1u);

    // A newline after the comment is harmless in itself, so only the size can be the reason for
    // the refusal. 4194304 is 4 * 1024 * 1024.
    const std::string over_limit = at_limit + "\n";
    expectRejected(graphic, "over the limit",
                   graphic.readXpmFile(TempFile("over_limit.xpm", over_limit).c_str()),
                   "larger than 4194304 bytes");
}

TEST(TeamGraphic, ClearsAndReloads) {
    TeamGraphic graphic;
    EXPECT_EQ(graphic.width(), 0);
    EXPECT_TRUE(graphic.tiles().empty());
    EXPECT_EQ(graphic.tileText(0, 0), "");
    ASSERT_TRUE(graphic.createXpmTiles(views(thirteenByTen())));
    // From four tiles to one: keys (0, 1), (1, 0) and (1, 1) must vanish from both the map and the
    // set, which have to change together.
    ASSERT_TRUE(
        graphic.createXpmTiles(views(makeXpm(8, 8, 1, {"#000000"}, [](int, int) { return 0; }))));
    EXPECT_EQ(graphic.tiles().size(), 1u);  // the earlier image's tiles are gone
    EXPECT_EQ(graphic.tileSet().count(), 1u);
    EXPECT_TRUE(graphic.tileSet().test(TeamGraphic::tileBit(0, 0)));
    graphic.clear();
    EXPECT_EQ(graphic.width(), 0);
    EXPECT_EQ(graphic.height(), 0);
    EXPECT_TRUE(graphic.tiles().empty());
    EXPECT_TRUE(graphic.tileSet().none());
    ASSERT_TRUE(graphic.createXpmTiles(views(thirteenByTen())));
    // The values line promises a colour line and eight rows that do not follow. The image loaded
    // just before gives the failure something to clear.
    EXPECT_FALSE(graphic.createXpmTiles(std::vector<std::string_view>{"8 8 1 1"}));
    EXPECT_TRUE(graphic.tileSet().none());  // a failed load leaves nothing
}

}  // namespace
}  // namespace rcsc
