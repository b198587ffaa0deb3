// An independent reader of XPM pictures and team_graphic tiles, for tests: it decodes what
// the team graphic produced, so that a test can put the tiles back together and compare them
// with the source picture pixel by pixel, and it applies the server's own tile checks.
#ifndef TESTS_SUPPORT_XPM_IMAGE_H
#define TESTS_SUPPORT_XPM_IMAGE_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A decoded picture: the colour of every pixel, row by row, as its colour line gives it
// after "c" ("None" in any case reads as "None").
struct XpmImage {
    int width = 0;
    int height = 0;
    std::vector<std::string> pixels;

    const std::string& at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * width + x)];
    }
};

// Decodes the strings of an XPM: values line, colour lines ("KEY c COLOR", TAB or blank after
// the key), pixel rows. False, with the reason, for anything else.
bool decodeXpm(const std::vector<std::string>& strings, XpmImage& image, std::string& why);

// The strings of a tile text, '"8 8 2 1" "a c #0000FF" ...'. False unless the text is
// quoted strings separated by single blanks.
bool splitTileText(const std::string& text, std::vector<std::string>& strings);

// What the server does with the XPM part of a team_graphic command: empty when it would answer
// "(ok team_graphic X Y)", else the reply it would give ("invalid_xpm_data" or
// "invalid_tile_size"). It reads as the server does: skip to the first '"', a header of four
// integers, NCOLORS non-empty strings, then H strings of exactly W x CPP characters; then the
// size must be 8 x 8.
std::string serverTileReply(const std::string& xpm_part);

// Puts decoded tiles back together: tile (x, y) covers pixels 8x..8x+7, 8y..8y+7. The result
// spans every tile position up to the largest; false (with the reason) if a tile does not
// decode, is not 8 x 8 or a position is missing.
bool assembleTiles(const std::map<std::pair<int, int>, std::string>& tile_texts, XpmImage& image,
                   std::string& why);

// Colour keys defined in a decoded tile text that no pixel of it uses.
std::vector<std::string> unusedColorKeys(const std::vector<std::string>& strings);

}  // namespace testsupport

#endif
