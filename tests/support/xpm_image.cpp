/*
 * Turns quoted XPM text into a grid of colour names and joins 8 x 8 tiles into one picture. A tile
 * text is first split into its strings, then decoded through a key-to-colour table, and its pixels
 * are copied to the place its map position gives. The check that mimics the server parses the raw
 * text by itself and shares none of these helpers, because it accepts and rejects different input
 * than the decoder does.
 */
#include "tests/support/xpm_image.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace testsupport {
namespace {

// Requires four positive integers and ignores whatever follows them, so a values line with further
// fields still reads.
bool readHeader(const std::string& text, int& w, int& h, int& n, int& cpp) {
    std::istringstream in(text);
    return static_cast<bool>(in >> w >> h >> n >> cpp) && w > 0 && h > 0 && n > 0 && cpp > 0;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) {
                out.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        out.push_back(word);
    }
    return out;
}

// These words start a new colour entry on a colour line, so they end a colour name that consists
// of several words.
bool isContext(const std::string& w) {
    return w == "c" || w == "m" || w == "s" || w == "g" || w == "g4";
}

}  // namespace

bool decodeXpm(const std::vector<std::string>& strings, XpmImage& image, std::string& why) {
    int w = 0, h = 0, n = 0, cpp = 0;
    if (strings.empty() || !readHeader(strings[0], w, h, n, cpp)) {
        why = "bad values line";
        return false;
    }
    // One values line, n colour lines and h rows: "8 8 2 1" needs at least 1 + 2 + 8 = 11 strings.
    // Extra strings at the end are ignored.
    if (strings.size() < static_cast<std::size_t>(1 + n + h)) {
        why = "too few strings";
        return false;
    }
    std::map<std::string, std::string> color_of;
    for (int k = 0; k < n; ++k) {
        const std::string& line = strings[static_cast<std::size_t>(1 + k)];
        if (line.size() <= static_cast<std::size_t>(cpp)) {
            why = "short colour line " + line;
            return false;
        }
        // The key is cut by width and not by splitting at blanks, because a blank is itself a
        // valid key character.
        const std::string key = line.substr(0, static_cast<std::size_t>(cpp));
        const std::vector<std::string> ws = words(line.substr(static_cast<std::size_t>(cpp)));
        std::string color;
        for (std::size_t i = 0; i + 1 < ws.size(); ++i) {
            if (ws[i] == "c") {
                color = ws[i + 1];
                // A colour name may contain blanks: "a c light blue m white" gives "light blue",
                // as the loop stops at "m". Runs of blanks or tabs inside the name become one
                // blank.
                for (std::size_t j = i + 2; j < ws.size() && !isContext(ws[j]); ++j) {
                    color += ' ' + ws[j];
                }
                break;
            }
        }
        if (color.empty()) {
            why = "no c colour in " + line;
            return false;
        }
        std::string lower;
        for (char c : color) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower == "none") {
            color = "None";
        }
        if (!color_of.emplace(key, color).second) {
            why = "duplicate key " + key;
            return false;
        }
    }
    // The image is untouched until all colour lines have been read; a bad row after this point
    // leaves it with only the pixels decoded so far.
    image.width = w;
    image.height = h;
    image.pixels.clear();
    for (int y = 0; y < h; ++y) {
        const std::string& row = strings[static_cast<std::size_t>(1 + n + y)];
        if (row.size() != static_cast<std::size_t>(w * cpp)) {
            why = "row " + std::to_string(y) + " has the wrong length";
            return false;
        }
        for (int x = 0; x < w; ++x) {
            const auto it = color_of.find(
                row.substr(static_cast<std::size_t>(x * cpp), static_cast<std::size_t>(cpp)));
            if (it == color_of.end()) {
                why = "undefined key in row " + std::to_string(y);
                return false;
            }
            image.pixels.push_back(it->second);
        }
    }
    return true;
}

bool splitTileText(const std::string& text, std::vector<std::string>& strings) {
    strings.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        // Every string but the first must follow exactly one blank. A trailing blank also fails,
        // since a quote has to come after it.
        if (!strings.empty()) {
            if (text[i] != ' ') {
                return false;
            }
            ++i;
        }
        if (i >= text.size() || text[i] != '"') {
            return false;
        }
        const std::size_t end = text.find('"', i + 1);
        if (end == std::string::npos) {
            return false;
        }
        strings.push_back(text.substr(i + 1, end - i - 1));
        i = end + 1;
    }
    return !strings.empty();
}

// Works through the text with one cursor, pos, which next_string moves to the following string, so
// the calls must run in the order header, colours, rows. Text before the first quote and after the
// last row is not judged.
std::string serverTileReply(const std::string& xpm_part) {
    std::size_t pos = xpm_part.find('"');
    auto next_string = [&](std::string& out) {
        if (pos == std::string::npos || pos >= xpm_part.size() || xpm_part[pos] != '"') {
            return false;
        }
        const std::size_t end = xpm_part.find('"', pos + 1);
        if (end == std::string::npos) {
            return false;
        }
        out = xpm_part.substr(pos + 1, end - pos - 1);
        // Any run of blanks, tabs or newlines may separate strings, even none at all. Another
        // separator, such as a comma, leaves pos on a character that is no quote, and the next
        // call fails.
        pos = xpm_part.find_first_not_of(" \t\n", end + 1);
        return true;
    };
    std::string header;
    int w = 0, h = 0, n = 0, cpp = 0;
    if (!next_string(header)) {
        return "invalid_xpm_data";
    }
    std::istringstream in(header);
    // Zero passes here, unlike in readHeader: "0 0 0 0" runs through both loops without reading a
    // string and ends as "invalid_tile_size".
    if (!(in >> w >> h >> n >> cpp) || w < 0 || h < 0 || n < 0 || cpp < 0) {
        return "invalid_xpm_data";
    }
    for (int k = 0; k < n; ++k) {
        std::string line;
        if (!next_string(line) || line.empty()) {
            return "invalid_xpm_data";
        }
    }
    for (int y = 0; y < h; ++y) {
        std::string row;
        if (!next_string(row) || row.size() != static_cast<std::size_t>(w * cpp)) {
            return "invalid_xpm_data";
        }
    }
    // The size is judged last, so a 4 x 4 tile with a malformed row is reported as invalid data
    // and not as a wrong size.
    if (w != 8 || h != 8) {
        return "invalid_tile_size";
    }
    return "";
}

bool assembleTiles(const std::map<std::pair<int, int>, std::string>& tile_texts, XpmImage& image,
                   std::string& why) {
    int columns = 0, rows = 0;
    for (const auto& entry : tile_texts) {
        columns = std::max(columns, entry.first.first + 1);
        rows = std::max(rows, entry.first.second + 1);
    }
    image.width = columns * 8;
    image.height = rows * 8;
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), std::string());
    // Map keys are unique, so comparing counts finds gaps: tiles at (0, 0) and (1, 1) span 2 x 2 =
    // 4 positions but are only 2. An empty map passes and gives an empty picture.
    if (static_cast<std::size_t>(columns * rows) != tile_texts.size()) {
        why = "missing tile positions";
        return false;
    }
    for (const auto& entry : tile_texts) {
        std::vector<std::string> strings;
        XpmImage tile;
        if (!splitTileText(entry.second, strings) || !decodeXpm(strings, tile, why)) {
            why = "tile (" + std::to_string(entry.first.first) + ", " +
                  std::to_string(entry.first.second) + "): " + why;
            return false;
        }
        if (tile.width != 8 || tile.height != 8) {
            why = "tile is not 8 x 8";
            return false;
        }
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // In a picture two tiles wide, pixel (3, 4) of tile (1, 2) lands at (11, 20),
                // which is index 20 * 16 + 11 = 331.
                const int px = entry.first.first * 8 + x;
                const int py = entry.first.second * 8 + y;
                image.pixels[static_cast<std::size_t>(py * image.width + px)] = tile.at(x, y);
            }
        }
    }
    return true;
}

// Strings with a bad header or too few entries give an empty result, the same as a tile that uses
// all its keys, so decode them first to tell the two apart.
std::vector<std::string> unusedColorKeys(const std::vector<std::string>& strings) {
    std::vector<std::string> unused;
    int w = 0, h = 0, n = 0, cpp = 0;
    if (strings.empty() || !readHeader(strings[0], w, h, n, cpp) ||
        strings.size() < static_cast<std::size_t>(1 + n + h)) {
        return unused;
    }
    std::set<std::string> used;
    for (int y = 0; y < h; ++y) {
        const std::string& row = strings[static_cast<std::size_t>(1 + n + y)];
        // Steps by whole keys, so that a two-character key is never matched across the border of
        // two pixels; a shorter remainder at the end of a row is left out.
        for (std::size_t x = 0; x + static_cast<std::size_t>(cpp) <= row.size();
             x += static_cast<std::size_t>(cpp)) {
            used.insert(row.substr(x, static_cast<std::size_t>(cpp)));
        }
    }
    for (int k = 0; k < n; ++k) {
        const std::string key =
            strings[static_cast<std::size_t>(1 + k)].substr(0, static_cast<std::size_t>(cpp));
        if (used.count(key) == 0) {
            unused.push_back(key);
        }
    }
    return unused;
}

}  // namespace testsupport
