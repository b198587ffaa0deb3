// The team graphic; see team_graphic.h.
#include <rcsc/common/team_graphic.h>

#include <rcsc/common/c_file.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unordered_map>

namespace rcsc {

// The keys of a tile's own colour table, in the order its colours first appear. 64 of them:
// a tile has 64 pixels, so it never needs more. Letters, digits, '.' and '+': nothing that a
// parser of quoted strings could stumble over.
static const char kTileKeys[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.+";
static_assert(sizeof(kTileKeys) - 1 == TeamGraphic::TILE_SIZE * TeamGraphic::TILE_SIZE,
              "one tile key per pixel of a tile");

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::string> colors;  // distinct colour values, "None" among them
    int transparent = -1;             // the index of "None" in colors
    std::vector<int> pixels;          // index in colors, row by row
};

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
    words.reserve(4);  // one allocation for a colour line, "c #RRGGBB" or "c None s background"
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

// The values a colour line gives: c (colour), g (grey), g4 (four-level grey), m (mono) and
// s (symbolic name), in that order.
struct ColorContexts {
    std::string values[5];
    bool seen[5] = {false, false, false, false, false};
};

// The words after a colour line's key: pairs of a context and a value, which may run over
// several words ("light blue").
bool readContexts(const std::vector<std::string_view>& words, ColorContexts& contexts,
                  std::string& error) {
    int current = -1;
    bool want_value = false;
    for (std::string_view word : words) {
        if (want_value) {
            contexts.values[current] = std::string(word);
            want_value = false;
        } else if (isContextWord(word)) {
            current = word == "c" ? 0 : word == "g" ? 1 : word == "g4" ? 2 : word == "m" ? 3 : 4;
            contexts.seen[current] = true;
            contexts.values[current].clear();
            want_value = true;
        } else if (current < 0) {
            error = "has " + quote(word) + " where c, g, g4, m or s should be";
            return false;
        } else {
            contexts.values[current] += ' ';
            contexts.values[current] += word;
        }
    }
    if (want_value) {
        error = "has no value after " + quote(words.back());
        return false;
    }
    return true;
}

// The colour goes out inside a quoted string of the team_graphic command.
bool isCarriable(const std::string& color, std::string& error) {
    if (color.size() > TeamGraphic::MAX_COLOR_LENGTH) {
        error = "has a colour longer than " + std::to_string(TeamGraphic::MAX_COLOR_LENGTH) +
                " characters";
        return false;
    }
    for (char c : color) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            error = "has the colour " + quote(color) + " with " + describeByte(c) +
                    ", which a tile cannot carry";
            return false;
        }
    }
    return true;
}

// XPM reads "none" in any case.
bool isNone(const std::string& color) {
    return color.size() == 4 && (color[0] == 'n' || color[0] == 'N') &&
           (color[1] == 'o' || color[1] == 'O') && (color[2] == 'n' || color[2] == 'N') &&
           (color[3] == 'e' || color[3] == 'E');
}

// The colour a colour line gives for a colour display. The colour context is preferred; an
// image that only has grey or mono values is still drawn with those.
bool parseColor(std::string_view rest, std::string& color, std::string& error) {
    const std::vector<std::string_view> words = splitWords(rest);
    if (words.empty()) {
        error = "has no colour";
        return false;
    }
    ColorContexts contexts;
    if (!readContexts(words, contexts, error)) {
        return false;
    }
    int chosen = -1;
    for (int i = 0; i < 4 && chosen < 0; ++i) {
        if (contexts.seen[i]) {
            chosen = i;
        }
    }
    if (chosen < 0) {
        error = "has no colour (only a symbolic name)";
        return false;
    }
    color = contexts.values[chosen];
    if (!isCarriable(color, error)) {
        return false;
    }
    if (isNone(color)) {
        color = kTransparent;  // monitors know "None"
    }
    return true;
}

bool isLayout(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v' || c == '\n';
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// What may stand in the declaration before the array's '{'.
bool isDeclarationChar(char c) {
    return c == '_' || c == '*' || c == '[' || c == ']' || c == '=' || isDigit(c) ||
           (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Splits an XPM 3 C source into its strings. Understood: comments, whitespace and line
// layout, any declaration before the '{' made of words, '*', '[', ']' and '=' (so "static
// const char* const name[] =" and "static char * name [] =" both pass), adjacent literals
// (joined, as C does), a trailing comma, the usual escapes and a ';' after the '}'.
// Everything else is an error, reported with its line.
class CSourceReader {
  public:
    CSourceReader(std::string_view text, std::vector<std::string>& strings, std::vector<int>& lines)
        : M_text(text), M_strings(strings), M_lines(lines) {}

    bool read(std::string& error) {
        while (M_pos < M_text.size()) {
            const char c = M_text[M_pos];
            if (isLayout(c)) {
                M_line += c == '\n';
                ++M_pos;
            } else if (!(isComment() ? skipComment() : readToken(c))) {
                error = M_error;
                return false;
            }
        }
        if (M_part != Part::After) {
            error = M_part == Part::Declaration ? "no array: not an XPM 3 C source"
                                                : "the array is not closed by '}'";
            return false;
        }
        return true;
    }

  private:
    enum class Part { Declaration, Array, After };

    bool fail(const std::string& what) {
        M_error = what;
        return false;
    }
    // An error at the current line.
    bool failHere(const std::string& what) { return fail(lineText(M_line) + what); }
    static std::string lineText(int line) { return "line " + std::to_string(line) + ": "; }

    bool isComment() const {
        return M_text[M_pos] == '/' && M_pos + 1 < M_text.size() &&
               (M_text[M_pos + 1] == '*' || M_text[M_pos + 1] == '/');
    }

    bool skipComment() {
        if (M_text[M_pos + 1] == '/') {
            M_pos = std::min(M_text.find('\n', M_pos), M_text.size());
            return true;
        }
        const std::size_t end = M_text.find("*/", M_pos + 2);
        if (end == std::string_view::npos) {
            return fail(lineText(M_line) + "unterminated comment");
        }
        for (std::size_t i = M_pos; i < end; ++i) {
            M_line += M_text[i] == '\n';
        }
        M_pos = end + 2;
        return true;
    }

    bool readToken(char c) {
        switch (M_part) {
            case Part::Declaration:
                return readDeclaration(c);
            case Part::Array:
                return c == '"' ? readString() : readArrayPunctuation(c);
            case Part::After:
                break;
        }
        if (c != ';' || M_seen_semicolon) {
            return failHere("unexpected " + describeByte(c) + " after the array");
        }
        M_seen_semicolon = true;
        ++M_pos;
        return true;
    }

    bool readDeclaration(char c) {
        if (c == '{') {
            M_part = Part::Array;
        } else if (c == '"') {
            return failHere("a string before the array's '{'");
        } else if (!isDeclarationChar(c)) {
            return failHere("unexpected " + describeByte(c) + " before the array");
        }
        ++M_pos;
        return true;
    }

    bool readArrayPunctuation(char c) {
        if (c == ',') {
            if (!M_string_open) {
                return failHere("',' without a string before it");
            }
            M_string_open = false;
            M_need_string = true;
        } else if (c == '}') {
            M_part = Part::After;
        } else {
            return failHere("unexpected " + describeByte(c) + " in the array");
        }
        ++M_pos;
        return true;
    }

    // A string literal; one that follows another without a ',' continues it, as in C.
    bool readString() {
        const int start_line = M_line;
        std::string value;
        if (!readLiteral(value, start_line)) {
            return false;
        }
        if (M_string_open) {
            M_strings.back() += value;
        } else if (M_need_string) {
            M_strings.push_back(std::move(value));
            M_lines.push_back(start_line);
        } else {
            return failHere("a ',' is missing between two strings");
        }
        M_string_open = true;
        M_need_string = false;
        return true;
    }

    // From the opening quote to the closing one, on one line but for continued lines.
    bool readLiteral(std::string& value, int start_line) {
        ++M_pos;
        while (M_pos < M_text.size()) {
            const char c = M_text[M_pos];
            if (c == '"') {
                ++M_pos;
                return true;
            }
            if (c == '\n') {
                break;
            }
            if (c == '\0') {
                return failHere("NUL byte in a string");
            }
            if (c != '\\') {
                value += c;
                ++M_pos;
            } else if (M_pos + 1 >= M_text.size()) {
                break;
            } else if (!readEscape(value)) {
                return false;
            }
        }
        return fail(lineText(start_line) + "unterminated string");
    }

    // A backslash and what follows it.
    bool readEscape(std::string& value) {
        static constexpr char kSimple[][2] = {{'"', '"'},  {'\\', '\\'}, {'\'', '\''}, {'?', '?'},
                                              {'a', '\a'}, {'b', '\b'},  {'f', '\f'},  {'n', '\n'},
                                              {'r', '\r'}, {'t', '\t'},  {'v', '\v'}};
        const char e = M_text[M_pos + 1];
        M_pos += 2;
        if (e == '\n') {
            ++M_line;  // a continued line
            return true;
        }
        for (const auto& simple : kSimple) {
            if (simple[0] == e) {
                value += simple[1];
                return true;
            }
        }
        if (!isOctal(e)) {
            return failHere("unsupported escape \\" + std::string(1, e == '\0' ? '0' : e));
        }
        int code = e - '0';
        for (int k = 0; k < 2 && M_pos < M_text.size() && isOctal(M_text[M_pos]); ++k, ++M_pos) {
            code = code * 8 + (M_text[M_pos] - '0');
        }
        if (code == 0 || code > 0xFF) {
            return failHere("escape \\" + std::to_string(code) + " gives no usable byte");
        }
        value += static_cast<char>(code);
        return true;
    }

    std::string_view M_text;
    std::vector<std::string>& M_strings;
    std::vector<int>& M_lines;
    std::string M_error;
    std::size_t M_pos = 0;
    int M_line = 1;
    Part M_part = Part::Declaration;
    bool M_string_open = false;  // the last token was a string: another one joins it
    bool M_need_string = true;   // after '{' or ',': a string or the closing '}'
    bool M_seen_semicolon = false;
};

// Where string i of an image stands, in the words a user can find it by: its line in a file,
// or its place among the strings.
class StringPlace {
  public:
    explicit StringPlace(const std::vector<int>* lines) : M_lines(lines) {}

    std::string operator()(std::size_t i, const std::string& role) const {
        const std::string where = M_lines != nullptr && i < M_lines->size()
                                      ? "line " + std::to_string((*M_lines)[i])
                                      : "string " + std::to_string(i + 1);
        return where + " (" + role + ")";
    }

  private:
    const std::vector<int>* M_lines;
};

// The strings after the values line, as the values line lays them out.
struct ImageStrings {
    const std::vector<std::string_view>& strings;
    const StringPlace& at;
    std::size_t ncolors;
    std::size_t cpp;
    std::size_t width;
    std::size_t height;
    bool extensions;  // strings after the pixel rows are allowed

    std::size_t needed() const { return 1 + ncolors + height; }

    // The first string missing.
    std::string missing() const {
        const std::size_t next = strings.size();
        const std::string role = next <= ncolors ? "colour line " + std::to_string(next)
                                                 : "pixel row " + std::to_string(next - ncolors);
        return "the values line asks for " + std::to_string(needed()) + " strings, there are " +
               std::to_string(strings.size()) + ": " + role + " is missing";
    }
};

// The colour table, as the pixel rows use it.
struct ColorTable {
    std::unordered_map<std::uint64_t, int> index_of_key;  // to its colour line
    std::vector<int> color_of_line;                       // to an index in Image::colors
};

// Colour line k (from 0) into the table; `color_index` gathers the distinct colours.
bool readColorLine(const ImageStrings& in, std::size_t k, ColorTable& table,
                   std::unordered_map<std::string, int>& color_index, std::string& error) {
    const std::size_t i = 1 + k;
    const std::string_view line = in.strings[i];
    // Where the line stands, for an error line only.
    const auto place = [&] { return in.at(i, "colour line " + std::to_string(k + 1)); };
    // A miscounted colour table shows as a pixel row read as a colour line.
    const auto hint = [&] {
        return line.size() == in.width * in.cpp
                   ? "; it looks like a pixel row: fewer colour lines than the values line's " +
                         std::to_string(in.ncolors) + "?"
                   : std::string();
    };
    if (line.size() <= in.cpp || !isBlank(line[in.cpp])) {
        error = place() + ": " + quote(line) + " is not a " + std::to_string(in.cpp) +
                "-character key, a blank and a colour" + hint();
        return false;
    }
    const std::string_view key = line.substr(0, in.cpp);
    std::string color;
    if (!parseColor(line.substr(in.cpp), color, error)) {
        error = place() + ": " + quote(line) + " " + error + hint();
        return false;
    }
    const auto inserted = table.index_of_key.emplace(packKey(key), static_cast<int>(k));
    if (!inserted.second) {
        error = place() + ": the key " + quote(key) + " is already defined by colour line " +
                std::to_string(inserted.first->second + 1);
        return false;
    }
    table.color_of_line.push_back(
        color_index.emplace(color, static_cast<int>(color_index.size())).first->second);
    return true;
}

// The colour lines into the table and the image's colours, "None" always among them. Source
// keys of one colour value become one colour, so that a tile lists it once.
bool readColorTable(const ImageStrings& in, ColorTable& table, Image& image, std::string& error) {
    std::unordered_map<std::string, int> color_index;
    table.index_of_key.reserve(in.ncolors * 2);
    for (std::size_t k = 0; k < in.ncolors; ++k) {
        if (!readColorLine(in, k, table, color_index, error)) {
            return false;
        }
    }
    image.transparent =
        color_index.emplace(kTransparent, static_cast<int>(color_index.size())).first->second;
    image.colors.resize(color_index.size());
    for (auto& entry : color_index) {
        image.colors[static_cast<std::size_t>(entry.second)] = entry.first;
    }
    return true;
}

// The pixel rows into the image; `hint` ends every error line.
bool readPixelRows(const ImageStrings& in, const ColorTable& table, const std::string& hint,
                   Image& image, std::string& error) {
    image.pixels.reserve(in.width * in.height);
    for (std::size_t y = 0; y < in.height; ++y) {
        const std::size_t i = 1 + in.ncolors + y;
        const std::string_view row = in.strings[i];
        const auto place = [&] { return in.at(i, "pixel row " + std::to_string(y + 1)); };
        if (row.size() != in.width * in.cpp) {
            error = place() + ": " + std::to_string(row.size()) + " characters, expected " +
                    std::to_string(in.width * in.cpp) + " (" + std::to_string(in.width) +
                    " pixels of " + std::to_string(in.cpp) + ")" + hint;
            return false;
        }
        for (std::size_t x = 0; x < in.width; ++x) {
            const std::string_view key = row.substr(x * in.cpp, in.cpp);
            const auto found = table.index_of_key.find(packKey(key));
            if (found == table.index_of_key.end()) {
                error = place() + ", pixel " + std::to_string(x + 1) + ": the key " + quote(key) +
                        " is not in the colour table" + hint;
                return false;
            }
            image.pixels.push_back(table.color_of_line[static_cast<std::size_t>(found->second)]);
        }
    }
    return true;
}

// The image from the strings after the values line.
bool readImage(const ImageStrings& in, Image& image, std::string& error) {
    if (in.strings.size() < 1 + in.ncolors) {
        error = in.missing();
        return false;
    }
    image.width = static_cast<int>(in.width);
    image.height = static_cast<int>(in.height);
    ColorTable table;
    if (!readColorTable(in, table, image, error)) {
        return false;
    }
    if (in.strings.size() < in.needed()) {
        error = in.missing();
        return false;
    }
    // ... and the other way round, as a colour line read as the first pixel row.
    std::string hint;
    if (in.height > 0 && looksLikeColorLine(in.strings[1 + in.ncolors], in.cpp)) {
        hint =
            "; pixel row 1 looks like a colour line: more colour lines than the values "
            "line's " +
            std::to_string(in.ncolors) + "?";
    }
    if (in.strings.size() > in.needed() && !in.extensions) {
        error = in.at(in.needed(), "after the last pixel row") +
                ": more strings than the values line asks for (" + std::to_string(in.needed()) +
                ")" + hint;
        return false;
    }
    return readPixelRows(in, table, hint, image, error);
}

// Tile (tx, ty) of the image, with the colour table of its own in the order its colours first
// appear. `key_of` holds -1 for every image colour, and does again on return: it is where the
// tile looks up the key of a colour, which a search of its up to 64 colours pixel by pixel
// would make the slowest part of loading a logo.
TeamGraphic::Ptr cutTile(const Image& image, int tx, int ty, std::vector<int>& key_of) {
    constexpr int kSize = TeamGraphic::TILE_SIZE;
    std::vector<int> used;
    std::vector<std::string> tile_rows;
    tile_rows.reserve(kSize);
    for (int py = ty * kSize; py < (ty + 1) * kSize; ++py) {
        std::string row(kSize, ' ');
        for (int px = tx * kSize; px < (tx + 1) * kSize; ++px) {
            const int color = px < image.width && py < image.height
                                  ? image.pixels[static_cast<std::size_t>(py * image.width + px)]
                                  : image.transparent;
            int& key = key_of[static_cast<std::size_t>(color)];
            if (key < 0) {
                key = static_cast<int>(used.size());
                used.push_back(color);
            }
            row[static_cast<std::size_t>(px - tx * kSize)] = kTileKeys[key];
        }
        tile_rows.push_back(std::move(row));
    }
    std::vector<std::string> colors;
    colors.reserve(used.size());
    for (std::size_t k = 0; k < used.size(); ++k) {
        colors.push_back(std::string(1, kTileKeys[k]) + " c " +
                         image.colors[static_cast<std::size_t>(used[k])]);
        key_of[static_cast<std::size_t>(used[k])] = -1;
    }
    return TeamGraphic::Ptr(new TeamGraphic::XpmTile(std::move(colors), std::move(tile_rows)));
}

// The image cut into tiles.
TeamGraphic::Map cutIntoTiles(const Image& image) {
    constexpr int kSize = TeamGraphic::TILE_SIZE;
    TeamGraphic::Map tiles;
    std::vector<int> key_of(image.colors.size(), -1);
    const int columns = (image.width + kSize - 1) / kSize;
    const int rows = (image.height + kSize - 1) / kSize;
    for (int tx = 0; tx < columns; ++tx) {
        for (int ty = 0; ty < rows; ++ty) {
            tiles[TeamGraphic::Index(tx, ty)] = cutTile(image, tx, ty, key_of);
        }
    }
    return tiles;
}

// Whether `path` names a regular file, and if not, why in the words of the error line.
bool isRegularFile(const char* path, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) {
        error = "cannot open: " + (ec ? ec.message() : std::string("no such file"));
    } else if (std::filesystem::is_directory(status)) {
        error = "is a directory";
    } else if (!std::filesystem::is_regular_file(status)) {
        error = "is not a regular file";
    } else {
        return true;
    }
    return false;
}

// The whole file, if it has at most MAX_FILE_SIZE bytes; never more than one buffer beyond
// that is read, whatever the file claims to be.
bool readCapped(const char* path, std::string& content, std::string& error) {
    CFile file;
    if (!file.open(path, "rb")) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
        if (content.size() + n > TeamGraphic::MAX_FILE_SIZE) {
            error = "larger than " + std::to_string(TeamGraphic::MAX_FILE_SIZE) + " bytes";
            return false;
        }
        content.append(buffer, n);
    }
    if (std::ferror(file.get()) != 0) {
        error = std::string("cannot read: ") + std::strerror(errno);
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
    M_tile_set.reset();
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
    std::string content;
    std::string error;
    if (!isRegularFile(path, error) || !readCapped(path, content, error)) {
        return fail(source, error);
    }
    std::vector<std::string> strings;
    std::vector<int> lines;
    if (!CSourceReader(content, strings, lines).read(error)) {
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
    const StringPlace at(string_lines);
    if (strings.empty()) {
        return fail(source, "no strings: no values line");
    }
    Values values;
    std::string error;
    if (!parseValues(strings[0], values, error)) {
        return fail(source, at(0, "values line") + ": " + error);
    }
    const ImageStrings in{strings,
                          at,
                          static_cast<std::size_t>(values.ncolors),
                          static_cast<std::size_t>(values.cpp),
                          static_cast<std::size_t>(values.width),
                          static_cast<std::size_t>(values.height),
                          values.extensions};
    Image image;
    if (!readImage(in, image, error)) {
        return fail(source, error);
    }
    clear();
    M_tiles = cutIntoTiles(image);
    for (const auto& tile : M_tiles) {
        M_tile_set.set(tileBit(tile.first.first, tile.first.second));
    }
    M_width = image.width;
    M_height = image.height;
    return true;
}

}  // namespace rcsc
