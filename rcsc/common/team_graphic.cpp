// The team graphic; see team_graphic.h.
#include <rcsc/common/team_graphic.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unordered_map>

namespace rcsc {

// The keys of a tile's own colour table, in the order its colours first appear. 64 of them:
// a tile has 64 pixels, so it never needs more. Letters and digits only, so that no tile
// text holds anything a parser of quoted strings could stumble over.
static const char kTileKeys[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.+";
static_assert(sizeof(kTileKeys) - 1 == TeamGraphic::TILE_SIZE * TeamGraphic::TILE_SIZE,
              "one tile key per pixel of a tile");

struct TeamGraphic::Image {
    int width = 0;
    int height = 0;
    std::vector<std::string> colors;  // distinct colour values, "None" among them
    int transparent = -1;             // the index of "None" in colors
    std::vector<int> pixels;          // index in colors, row by row
};

namespace {

constexpr char kTransparent[] = "None";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Text from the input, made safe for a one-line message: printable ASCII is kept, anything
// else becomes \xNN, and long texts are cut.
std::string quote(std::string_view text, std::size_t max_length = 40) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < max_length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    if (text.size() > max_length) {
        out += "...";
    }
    out += '"';
    return out;
}

std::string describeByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7F) {
        return std::string("'") + c + "'";
    }
    char buf[16];
    std::snprintf(buf, sizeof(buf), "byte 0x%02X", u);
    return buf;
}

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) {
            ++i;
        }
        const std::size_t begin = i;
        while (i < text.size() && !isBlank(text[i])) {
            ++i;
        }
        if (i > begin) {
            words.push_back(text.substr(begin, i - begin));
        }
    }
    return words;
}

bool isAllDigits(std::string_view word) {
    if (word.empty()) {
        return false;
    }
    for (char c : word) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

// A non-negative decimal; false (with the reason) for anything else. Values beyond every
// limit of this class are clamped rather than overflowed: the range checks reject them.
bool parseCount(std::string_view word, long& value, std::string& why) {
    if (!word.empty() && word[0] == '-' && isAllDigits(word.substr(1))) {
        why = "is negative";
        return false;
    }
    if (!isAllDigits(word)) {
        why = "is not a number";
        return false;
    }
    value = 0;
    for (char c : word) {
        value = value * 10 + (c - '0');
        if (value > 1000000000L) {
            break;
        }
    }
    return true;
}

// The values line: "WIDTH HEIGHT NCOLORS CPP [X_HOTSPOT Y_HOTSPOT] [XPMEXT]".
struct Values {
    long width = 0;
    long height = 0;
    long ncolors = 0;
    long cpp = 0;
    bool extensions = false;
};

bool parseValues(std::string_view line, Values& values, std::string& error) {
    const std::vector<std::string_view> words = splitWords(line);
    if (words.size() < 4) {
        error = quote(line) + " does not give width, height, colour count and chars per pixel";
        return false;
    }
    static const char* const names[] = {"width", "height", "colour count", "chars per pixel"};
    long* const fields[] = {&values.width, &values.height, &values.ncolors, &values.cpp};
    for (int i = 0; i < 4; ++i) {
        std::string why;
        if (!parseCount(words[i], *fields[i], why)) {
            error = std::string(names[i]) + " " + quote(words[i]) + " " + why;
            return false;
        }
    }
    std::size_t next = 4;
    if (words.size() >= 6 && isAllDigits(words[4]) && isAllDigits(words[5])) {
        next = 6;  // a hotspot: meaningless for a logo
    }
    if (next < words.size() && words[next] == "XPMEXT") {
        values.extensions = true;
        ++next;
    }
    if (next < words.size()) {
        error = "unexpected " + quote(words[next]) + " in " + quote(line);
        return false;
    }
    if (values.width == 0 || values.height == 0) {
        error = "the image is empty (" + std::to_string(values.width) + " x " +
                std::to_string(values.height) + ")";
        return false;
    }
    if (values.width > TeamGraphic::MAX_WIDTH || values.height > TeamGraphic::MAX_HEIGHT) {
        error = "the image is " + std::to_string(values.width) + " x " +
                std::to_string(values.height) + ", larger than the " +
                std::to_string(TeamGraphic::MAX_WIDTH) + " x " +
                std::to_string(TeamGraphic::MAX_HEIGHT) + " the server takes";
        return false;
    }
    if (values.ncolors == 0 || values.ncolors > TeamGraphic::MAX_COLORS) {
        error = "the colour count " + std::to_string(values.ncolors) + " is not in 1.." +
                std::to_string(TeamGraphic::MAX_COLORS);
        return false;
    }
    if (values.cpp == 0 || values.cpp > TeamGraphic::MAX_CPP) {
        error = "chars per pixel " + std::to_string(values.cpp) + " is not in 1.." +
                std::to_string(TeamGraphic::MAX_CPP);
        return false;
    }
    return true;
}

// A key of up to eight characters as one number: equal keys, equal numbers.
std::uint64_t packKey(std::string_view key) {
    std::uint64_t packed = 0;
    for (char c : key) {
        packed = (packed << 8) | static_cast<unsigned char>(c);
    }
    return packed;
}

bool isContextWord(std::string_view word) {
    return word == "c" || word == "m" || word == "s" || word == "g" || word == "g4";
}

// A colour line: a key, a blank, then a context word.
bool looksLikeColorLine(std::string_view text, std::size_t cpp) {
    if (text.size() <= cpp || !isBlank(text[cpp])) {
        return false;
    }
    const std::vector<std::string_view> words = splitWords(text.substr(cpp));
    return !words.empty() && isContextWord(words[0]);
}

// The colour a colour line gives for a colour display. The words after the key are pairs of
// a context ("c" colour, "g" grey, "g4" four-level grey, "m" mono, "s" symbolic name) and a
// value, which may run over several words ("light blue"). The colour context is preferred;
// an image that only has grey or mono values is still drawn with those.
bool parseColor(std::string_view rest, std::string& color, std::string& error) {
    const std::vector<std::string_view> words = splitWords(rest);
    if (words.empty()) {
        error = "has no colour";
        return false;
    }
    std::string values[5];  // c, g, g4, m, s
    bool seen[5] = {false, false, false, false, false};
    int current = -1;
    bool want_value = false;
    for (std::string_view word : words) {
        if (want_value) {
            values[current] = std::string(word);
            want_value = false;
        } else if (isContextWord(word)) {
            current = word == "c" ? 0 : word == "g" ? 1 : word == "g4" ? 2 : word == "m" ? 3 : 4;
            seen[current] = true;
            values[current].clear();
            want_value = true;
        } else if (current < 0) {
            error = "has " + quote(word) + " where c, g, g4, m or s should be";
            return false;
        } else {
            values[current] += ' ';
            values[current] += word;
        }
    }
    if (want_value) {
        error = "has no value after " + quote(words.back());
        return false;
    }
    int chosen = -1;
    for (int i = 0; i < 4 && chosen < 0; ++i) {
        if (seen[i]) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        error = "has no colour (only a symbolic name)";
        return false;
    }
    color = values[chosen];
    if (color.size() > TeamGraphic::MAX_COLOR_LENGTH) {
        error = "has a colour longer than " + std::to_string(TeamGraphic::MAX_COLOR_LENGTH) +
                " characters";
        return false;
    }
    // The colour goes out inside a quoted string of the team_graphic command.
    for (char c : color) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            error = "has the colour " + quote(color) + " with " + describeByte(c) +
                    ", which a tile cannot carry";
            return false;
        }
    }
    if (color.size() == 4 && (color[0] == 'n' || color[0] == 'N') &&
        (color[1] == 'o' || color[1] == 'O') && (color[2] == 'n' || color[2] == 'N') &&
        (color[3] == 'e' || color[3] == 'E')) {
        color = kTransparent;  // XPM reads "none" in any case; monitors know "None"
    }
    return true;
}

// Splits an XPM 3 C source into its strings. Understood: comments, whitespace and line
// layout, any declaration before the '{' made of words, '*', '[', ']' and '=' (so "static
// const char* const name[] =" and "static char * name [] =" both pass), adjacent literals
// (joined, as C does), a trailing comma, the usual escapes and a ';' after the '}'.
// Everything else is an error, reported with its line.
bool splitCSource(std::string_view text, std::vector<std::string>& strings, std::vector<int>& lines,
                  std::string& error) {
    enum class Part { Declaration, Array, After };
    Part part = Part::Declaration;
    bool string_open = false;  // the last token was a string: another one joins it
    bool need_string = true;   // after '{' or ',': a string or the closing '}'
    bool seen_semicolon = false;
    int line = 1;
    std::size_t pos = 0;
    const std::size_t size = text.size();
    auto at = [&line](const std::string& what) {
        return "line " + std::to_string(line) + ": " + what;
    };

    while (pos < size) {
        const char c = text[pos];
        if (c == '\n') {
            ++line;
            ++pos;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++pos;
            continue;
        }
        if (c == '/' && pos + 1 < size && text[pos + 1] == '*') {
            const int start_line = line;
            const std::size_t end = text.find("*/", pos + 2);
            if (end == std::string_view::npos) {
                error = "line " + std::to_string(start_line) + ": unterminated comment";
                return false;
            }
            for (std::size_t i = pos; i < end; ++i) {
                if (text[i] == '\n') {
                    ++line;
                }
            }
            pos = end + 2;
            continue;
        }
        if (c == '/' && pos + 1 < size && text[pos + 1] == '/') {
            while (pos < size && text[pos] != '\n') {
                ++pos;
            }
            continue;
        }
        switch (part) {
            case Part::Declaration:
                if (c == '{') {
                    part = Part::Array;
                } else if (c == '"') {
                    error = at("a string before the array's '{'");
                    return false;
                } else if (!(c == '_' || c == '*' || c == '[' || c == ']' || c == '=' ||
                             isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
                    error = at("unexpected " + describeByte(c) + " before the array");
                    return false;
                }
                ++pos;
                break;
            case Part::Array:
                if (c == '"') {
                    std::string value;
                    const int start_line = line;
                    ++pos;
                    bool closed = false;
                    while (pos < size) {
                        const char s = text[pos];
                        if (s == '"') {
                            closed = true;
                            ++pos;
                            break;
                        }
                        if (s == '\n') {
                            break;
                        }
                        if (s == '\0') {
                            error = at("NUL byte in a string");
                            return false;
                        }
                        if (s != '\\') {
                            value += s;
                            ++pos;
                            continue;
                        }
                        if (pos + 1 >= size) {
                            break;
                        }
                        const char e = text[pos + 1];
                        pos += 2;
                        switch (e) {
                            case '\n':
                                ++line;
                                break;  // a continued line
                            case '"':
                                value += '"';
                                break;
                            case '\\':
                                value += '\\';
                                break;
                            case '\'':
                                value += '\'';
                                break;
                            case '?':
                                value += '?';
                                break;
                            case 'a':
                                value += '\a';
                                break;
                            case 'b':
                                value += '\b';
                                break;
                            case 'f':
                                value += '\f';
                                break;
                            case 'n':
                                value += '\n';
                                break;
                            case 'r':
                                value += '\r';
                                break;
                            case 't':
                                value += '\t';
                                break;
                            case 'v':
                                value += '\v';
                                break;
                            default:
                                if (e >= '0' && e <= '7') {
                                    int code = e - '0';
                                    for (int k = 0; k < 2 && pos < size && text[pos] >= '0' &&
                                                    text[pos] <= '7';
                                         ++k, ++pos) {
                                        code = code * 8 + (text[pos] - '0');
                                    }
                                    if (code == 0 || code > 0xFF) {
                                        error = at("escape \\" + std::to_string(code) +
                                                   " gives no usable byte");
                                        return false;
                                    }
                                    value += static_cast<char>(code);
                                } else {
                                    error = at("unsupported escape \\" +
                                               std::string(1, e == '\0' ? '0' : e));
                                    return false;
                                }
                        }
                    }
                    if (!closed) {
                        error = "line " + std::to_string(start_line) + ": unterminated string";
                        return false;
                    }
                    if (string_open) {
                        strings.back() += value;
                    } else if (need_string) {
                        strings.push_back(std::move(value));
                        lines.push_back(start_line);
                    } else {
                        error = at("a ',' is missing between two strings");
                        return false;
                    }
                    string_open = true;
                    need_string = false;
                    break;
                }
                if (c == ',') {
                    if (!string_open) {
                        error = at("',' without a string before it");
                        return false;
                    }
                    string_open = false;
                    need_string = true;
                } else if (c == '}') {
                    part = Part::After;
                } else {
                    error = at("unexpected " + describeByte(c) + " in the array");
                    return false;
                }
                ++pos;
                break;
            case Part::After:
                if (c != ';' || seen_semicolon) {
                    error = at("unexpected " + describeByte(c) + " after the array");
                    return false;
                }
                seen_semicolon = true;
                ++pos;
                break;
        }
    }
    if (part == Part::Declaration) {
        error = "no array: not an XPM 3 C source";
        return false;
    }
    if (part == Part::Array) {
        error = "the array is not closed by '}'";
        return false;
    }
    return true;
}

}  // namespace

TeamGraphic::XpmTile::XpmTile(std::vector<std::string> colors, std::vector<std::string> rows)
    : M_colors(std::move(colors)), M_rows(std::move(rows)) {}

std::string TeamGraphic::XpmTile::toText() const {
    std::string text = "\"" + std::to_string(width()) + ' ' + std::to_string(height()) + ' ' +
                       std::to_string(M_colors.size()) + ' ' + std::to_string(cpp()) + '"';
    for (const std::string& color : M_colors) {
        text += " \"";
        text += color;
        text += '"';
    }
    for (const std::string& row : M_rows) {
        text += " \"";
        text += row;
        text += '"';
    }
    return text;
}

void TeamGraphic::clear() {
    M_width = 0;
    M_height = 0;
    M_tiles.clear();
    M_last_error.clear();
}

std::string TeamGraphic::tileText(int x, int y) const {
    const Map::const_iterator it = M_tiles.find(Index(x, y));
    if (it == M_tiles.end() || !it->second) {
        return std::string();
    }
    return it->second->toText();
}

bool TeamGraphic::fail(const std::string& source, const std::string& what) {
    clear();
    M_last_error = "team_graphic: " + source + ": " + what;
    std::cerr << M_last_error << std::endl;
    return false;
}

bool TeamGraphic::readXpmFile(const char* path) {
    if (path == nullptr || *path == '\0') {
        return fail("(no file)", "no file name given");
    }
    const std::string source = quote(path, 200);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) {
        return fail(source, "cannot open: " + (ec ? ec.message() : std::string("no such file")));
    }
    if (std::filesystem::is_directory(status)) {
        return fail(source, "is a directory");
    }
    if (!std::filesystem::is_regular_file(status)) {
        return fail(source, "is not a regular file");
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return fail(source, std::string("cannot open: ") + std::strerror(errno));
    }
    // Never more than the limit plus one byte, whatever the file claims to be.
    std::string content;
    char buffer[65536];
    bool too_large = false;
    while (true) {
        const std::size_t n = std::fread(buffer, 1, sizeof(buffer), file);
        if (n == 0) {
            break;
        }
        if (content.size() + n > MAX_FILE_SIZE) {
            too_large = true;
            break;
        }
        content.append(buffer, n);
    }
    const bool read_error = std::ferror(file) != 0;
    const int read_errno = errno;
    std::fclose(file);
    if (too_large) {
        return fail(source, "larger than " + std::to_string(MAX_FILE_SIZE) + " bytes");
    }
    if (read_error) {
        return fail(source, std::string("cannot read: ") + std::strerror(read_errno));
    }

    std::vector<std::string> strings;
    std::vector<int> lines;
    std::string error;
    if (!splitCSource(content, strings, lines, error)) {
        return fail(source, error);
    }
    const std::vector<std::string_view> views(strings.begin(), strings.end());
    return parseStrings(views, &lines, source);
}

bool TeamGraphic::createXpmTiles(const char* const* xpm_data) {
    const std::string source = "xpm data";
    if (xpm_data == nullptr || xpm_data[0] == nullptr) {
        return fail(source, "no values line");
    }
    Values values;
    std::string error;
    if (!parseValues(xpm_data[0], values, error)) {
        return fail(source, "string 1: " + error);
    }
    // The limits checked above bound this count, and so what is read of the array.
    const long count = 1 + values.ncolors + values.height;
    std::vector<std::string_view> strings;
    strings.reserve(static_cast<std::size_t>(count));
    for (long i = 0; i < count; ++i) {
        if (xpm_data[i] == nullptr) {
            return fail(source, "string " + std::to_string(i + 1) + " of " + std::to_string(count) +
                                    " is missing");
        }
        strings.emplace_back(xpm_data[i]);
    }
    return parseStrings(strings, nullptr, source);
}

bool TeamGraphic::createXpmTiles(const std::vector<std::string_view>& strings,
                                 const std::string& source) {
    return parseStrings(strings, nullptr, source);
}

bool TeamGraphic::parseStrings(const std::vector<std::string_view>& strings,
                               const std::vector<int>* string_lines, const std::string& source) {
    // Where string i stands, in the words a user can find it by.
    auto at = [&](std::size_t i, const std::string& role) {
        std::string where = string_lines != nullptr && i < string_lines->size()
                                ? "line " + std::to_string((*string_lines)[i])
                                : "string " + std::to_string(i + 1);
        return where + " (" + role + ")";
    };
    if (strings.empty()) {
        return fail(source, "no strings: no values line");
    }
    Values values;
    std::string error;
    if (!parseValues(strings[0], values, error)) {
        return fail(source, at(0, "values line") + ": " + error);
    }
    const std::size_t ncolors = static_cast<std::size_t>(values.ncolors);
    const std::size_t cpp = static_cast<std::size_t>(values.cpp);
    const std::size_t width = static_cast<std::size_t>(values.width);
    const std::size_t height = static_cast<std::size_t>(values.height);
    const std::size_t needed = 1 + ncolors + height;
    const std::string count = std::to_string(ncolors);
    auto missing = [&]() {
        const std::size_t next = strings.size();
        const std::string role = next <= ncolors ? "colour line " + std::to_string(next)
                                                 : "pixel row " + std::to_string(next - ncolors);
        return fail(source, "the values line asks for " + std::to_string(needed) +
                                " strings, there are " + std::to_string(strings.size()) + ": " +
                                role + " is missing");
    };
    if (strings.size() < 1 + ncolors) {
        return missing();
    }

    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    // Source keys of one colour value become one colour, so that a tile lists it once.
    std::unordered_map<std::string, int> index_of_color;
    std::unordered_map<std::uint64_t, int> index_of_key;  // to its colour line
    std::vector<int> color_of_line;                       // to an index in image.colors
    index_of_key.reserve(ncolors * 2);
    for (std::size_t k = 0; k < ncolors; ++k) {
        const std::size_t i = 1 + k;
        const std::string_view line = strings[i];
        const std::string role = "colour line " + std::to_string(k + 1);
        // A miscounted colour table shows as a pixel row read as a colour line.
        const std::string hint = line.size() == width * cpp
                                     ? "; it looks like a pixel row: fewer colour lines than "
                                       "the values line's " +
                                           count + "?"
                                     : "";
        if (line.size() <= cpp || !isBlank(line[cpp])) {
            return fail(source, at(i, role) + ": " + quote(line) + " is not a " +
                                    std::to_string(cpp) + "-character key, a blank and a colour" +
                                    hint);
        }
        const std::string_view key = line.substr(0, cpp);
        std::string color;
        if (!parseColor(line.substr(cpp), color, error)) {
            return fail(source, at(i, role) + ": " + quote(line) + " " + error + hint);
        }
        const auto inserted = index_of_key.emplace(packKey(key), static_cast<int>(k));
        if (!inserted.second) {
            return fail(source, at(i, role) + ": the key " + quote(key) +
                                    " is already defined by colour line " +
                                    std::to_string(inserted.first->second + 1));
        }
        color_of_line.push_back(
            index_of_color.emplace(color, static_cast<int>(index_of_color.size())).first->second);
    }
    image.transparent =
        index_of_color.emplace(kTransparent, static_cast<int>(index_of_color.size())).first->second;
    image.colors.resize(index_of_color.size());
    for (auto& entry : index_of_color) {
        image.colors[static_cast<std::size_t>(entry.second)] = entry.first;
    }

    if (strings.size() < needed) {
        return missing();
    }
    // ... and the other way round, as a colour line read as the first pixel row.
    std::string row_hint;
    if (height > 0 && looksLikeColorLine(strings[1 + ncolors], cpp)) {
        row_hint =
            "; pixel row 1 looks like a colour line: more colour lines than the values "
            "line's " +
            count + "?";
    }
    if (strings.size() > needed && !values.extensions) {
        return fail(source, at(needed, "after the last pixel row") +
                                ": more strings than the values line asks for (" +
                                std::to_string(needed) + ")" + row_hint);
    }

    image.pixels.reserve(width * height);
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t i = 1 + ncolors + y;
        const std::string_view row = strings[i];
        const std::string role = "pixel row " + std::to_string(y + 1);
        if (row.size() != width * cpp) {
            return fail(source, at(i, role) + ": " + std::to_string(row.size()) +
                                    " characters, expected " + std::to_string(width * cpp) + " (" +
                                    std::to_string(width) + " pixels of " + std::to_string(cpp) +
                                    ")" + row_hint);
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::string_view key = row.substr(x * cpp, cpp);
            const auto found = index_of_key.find(packKey(key));
            if (found == index_of_key.end()) {
                return fail(source, at(i, role) + ", pixel " + std::to_string(x + 1) +
                                        ": the key " + quote(key) + " is not in the colour table" +
                                        row_hint);
            }
            image.pixels.push_back(color_of_line[static_cast<std::size_t>(found->second)]);
        }
    }

    clear();
    buildTiles(image);
    M_width = image.width;
    M_height = image.height;
    return true;
}

void TeamGraphic::buildTiles(const Image& image) {
    const int columns = (image.width + TILE_SIZE - 1) / TILE_SIZE;
    const int rows = (image.height + TILE_SIZE - 1) / TILE_SIZE;
    for (int tx = 0; tx < columns; ++tx) {
        for (int ty = 0; ty < rows; ++ty) {
            // The tile's own colour table, in the order its colours first appear.
            std::vector<int> used;
            std::vector<std::string> tile_rows;
            for (int py = ty * TILE_SIZE; py < (ty + 1) * TILE_SIZE; ++py) {
                std::string row;
                for (int px = tx * TILE_SIZE; px < (tx + 1) * TILE_SIZE; ++px) {
                    const int color =
                        px < image.width && py < image.height
                            ? image.pixels[static_cast<std::size_t>(py * image.width + px)]
                            : image.transparent;
                    std::size_t k = 0;
                    while (k < used.size() && used[k] != color) {
                        ++k;
                    }
                    if (k == used.size()) {
                        used.push_back(color);
                    }
                    row += kTileKeys[k];
                }
                tile_rows.push_back(std::move(row));
            }
            std::vector<std::string> colors;
            colors.reserve(used.size());
            for (std::size_t k = 0; k < used.size(); ++k) {
                colors.push_back(std::string(1, kTileKeys[k]) + " c " +
                                 image.colors[static_cast<std::size_t>(used[k])]);
            }
            M_tiles[Index(tx, ty)] = Ptr(new XpmTile(std::move(colors), std::move(tile_rows)));
        }
    }
}

}  // namespace rcsc
