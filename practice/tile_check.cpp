/*
 * Reads a team graphic command from left to right with one shared position that the small readers
 * move forward. The main check starts from the worst result and raises it as each stage passes, so
 * an early return reports the stage that failed. A location outside the grid is noted separately
 * and does not stop the check. The strings accepted so far stay in the result, even when a later
 * one fails.
 */
#include "practice/tile_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace practice {

namespace {

bool isBlank(char c) {
    // isspace is undefined for a negative char, hence the cast; bytes above 127 would otherwise be
    // a problem where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void skipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
}

// "%u": optional blanks, an optional sign, digits; a negative number wraps like the C
// library's conversion to unsigned int.
bool readUnsigned(std::string_view text, std::size_t& pos, unsigned long& out) {
    skipBlanks(text, pos);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // On failure `out` is untouched, but blanks and a sign may already have been passed.
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) {
        return false;
    }
    unsigned long long value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        // Clamping after each digit keeps the next step far inside 64 bits, and the remaining
        // digits are still consumed.
        if (value > 0xffffffffULL) {
            value = 0xffffffffULL;  // strtoul's saturation for an unsigned int
        }
        ++pos;
    }
    unsigned int v = static_cast<unsigned int>(value);
    if (negative) {
        // Unsigned subtraction wraps by definition, so "-1" gives 4294967295.
        v = 0u - v;
    }
    out = v;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    // Blanks are passed even when the wanted character is not there.
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The next quoted string from `pos` on, whatever lies before its opening quote.
bool nextString(std::string_view text, std::size_t& pos, std::string& out) {
    const std::size_t open = text.find('"', pos);
    if (open == std::string_view::npos) {
        return false;
    }
    // There is no escape for a quote: the next one closes the string. `pos` moves only on success.
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    out.assign(text.substr(open + 1, close - open - 1));
    pos = close + 1;
    return true;
}

bool readHeader(const std::string& header, long values[4]) {
    const char* p = header.c_str();
    for (int i = 0; i < 4; ++i) {
        char* end = nullptr;
        values[i] = std::strtol(p, &end, 10);
        // strtol leaves `end` at `p` when it finds no digits, so "8 8" fails at the third number.
        // Text after the fourth is ignored.
        if (end == p) {
            return false;
        }
        p = end;
    }
    return true;
}

}  // namespace

TileCheck checkTeamGraphic(std::string_view text) {
    TileCheck check;
    std::size_t pos = 0;
    constexpr std::string_view kHead = "team_graphic";
    if (!expect(text, pos, '(')) {
        return check;
    }
    skipBlanks(text, pos);
    if (text.substr(pos, kHead.size()) != kHead) {
        return check;
    }
    pos += kHead.size();
    // X is stored before Y is read, so an ill-formed command may still leave a value in check.x.
    if (!expect(text, pos, '(') || !readUnsigned(text, pos, check.x) ||
        !readUnsigned(text, pos, check.y)) {
        return check;
    }
    check.bad_location = check.x >= 32 || check.y >= 8;

    // Set ahead of the string checks, so that every failure up to the size test reports bad XPM
    // data.
    check.result = TileCheck::Result::InvalidXpm;
    std::string header;
    long h[4] = {0, 0, 0, 0};
    if (!nextString(text, pos, header) || !readHeader(header, h)) {
        return check;
    }
    const long width = h[0];
    const long height = h[1];
    const long colours = h[2];
    const long cpp = h[3];
    // Must come before the loops and the product, which rely on values that are bounded and not
    // negative.
    if (width < 0 || height < 0 || colours < 0 || cpp < 0 || colours > 8192 || height > 8192) {
        return check;  // no datagram could hold that many strings
    }
    // No datagram holds a row of a million characters; capping keeps the product in range.
    const long long row_length =
        static_cast<long long>(std::min(width, 1000000L)) * std::min(cpp, 1000000L);
    check.xpm.push_back(header);
    for (long i = 0; i < colours; ++i) {
        std::string colour;
        if (!nextString(text, pos, colour) || colour.empty()) {
            return check;
        }
        check.xpm.push_back(std::move(colour));
    }
    for (long i = 0; i < height; ++i) {
        std::string row;
        // A row holds width times cpp characters: "8 8 2 1" asks for 8, "8 8 2 2" for 16.
        if (!nextString(text, pos, row) || static_cast<long long>(row.size()) != row_length) {
            return check;
        }
        check.xpm.push_back(std::move(row));
    }
    // The size is judged after the rows, so a 4 x 4 tile with a broken row is InvalidXpm and not
    // InvalidTileSize.
    if (width != 8 || height != 8) {
        check.result = TileCheck::Result::InvalidTileSize;
        return check;
    }
    check.result = TileCheck::Result::Ok;
    return check;
}

}  // namespace practice
