#include <rcsc/protocol/sexp_reader.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace rcsc {

namespace {

// Character classes of the scanner, one table lookup a byte.
enum : unsigned char {
    kBlank = 1,      // space, tab, CR, LF
    kDelimiter = 2,  // ends an atom: a blank, '(', ')', '"', NUL
};

struct CharClasses {
    unsigned char bits[256] = {};
    constexpr CharClasses() {
        for (unsigned char c : {' ', '\t', '\n', '\r'}) {
            bits[c] = kBlank | kDelimiter;
        }
        for (unsigned char c : {'(', ')', '"', '\0'}) {
            bits[c] = kDelimiter;
        }
    }
};

constexpr CharClasses kClasses;

inline bool isBlank(char c) {
    return (kClasses.bits[static_cast<unsigned char>(c)] & kBlank) != 0;
}

inline bool isDelimiter(char c) {
    return (kClasses.bits[static_cast<unsigned char>(c)] & kDelimiter) != 0;
}

// After from_chars said result_out_of_range: true when the text is a well-formed number whose
// magnitude is below the smallest double (its exponent is negative), so that it reads as zero.
bool isUnderflow(std::string_view text) {
    std::size_t e = text.find_first_of("eE");
    if (e == std::string_view::npos || e + 1 >= text.size()) {
        return false;
    }
    return text[e + 1] == '-';
}

}  // namespace

bool parseDouble(std::string_view text, double& value) {
    if (text.empty()) {
        return false;
    }
    // from_chars takes "inf" and "nan"; the server prints neither.
    const char c0 = text[0] == '-' ? (text.size() > 1 ? text[1] : '\0') : text[0];
    if (!((c0 >= '0' && c0 <= '9') || c0 == '.')) {
        return false;
    }
    double v = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [p, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (p != last) {
        return false;
    }
    if (ec == std::errc::result_out_of_range) {
        if (!isUnderflow(text)) {
            return false;
        }
        v = text[0] == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || !std::isfinite(v)) {
        return false;
    }
    value = v;
    return true;
}

bool parseInt(std::string_view text, long& value) {
    if (text.empty()) {
        return false;
    }
    long v = 0;
    const char* last = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), last, v);
    if (ec != std::errc() || p != last) {
        return false;
    }
    value = v;
    return true;
}

bool parseInt(std::string_view text, int& value) {
    long v = 0;
    if (!parseInt(text, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

SExpReader::SExpReader(std::string_view text) : M_text(text) {
    std::size_t nul = M_text.find('\0');
    if (nul != std::string_view::npos) {
        M_text = M_text.substr(0, nul);
    }
}

SExpReader::Token SExpReader::scan(std::size_t& pos) const {
    // The position is kept in a local: stores through a char pointer may alias anything, so
    // a loop on `pos` itself would write it back to memory at every byte.
    const char* const s = M_text.data();
    const std::size_t n = M_text.size();
    std::size_t p = pos;
    while (p < n && isBlank(s[p])) {
        ++p;
    }
    if (p >= n) {
        pos = p;
        return {Kind::End, {}};
    }
    const char c = s[p];
    if (c == '(' || c == ')') {
        pos = p + 1;
        return {c == '(' ? Kind::Open : Kind::Close, std::string_view(s + p, 1)};
    }
    if (c == '"') {
        const void* end = std::memchr(s + p + 1, '"', n - p - 1);
        if (end == nullptr) {
            pos = p;
            return {Kind::Error, std::string_view(s + p, n - p)};
        }
        const std::size_t e = static_cast<std::size_t>(static_cast<const char*>(end) - s);
        pos = e + 1;
        return {Kind::String, std::string_view(s + p + 1, e - p - 1)};
    }
    const std::size_t start = p;
    while (p < n && !isDelimiter(s[p])) {
        ++p;
    }
    pos = p;
    return {Kind::Atom, std::string_view(s + start, p - start)};
}

SExpReader::Token SExpReader::next() {
    if (M_failed) {
        return {Kind::Error, {}};
    }
    Token t = scan(M_pos);
    if (t.kind == Kind::Error) {
        M_failed = true;
    }
    return t;
}

SExpReader::Token SExpReader::peek() const {
    if (M_failed) {
        return {Kind::Error, {}};
    }
    std::size_t pos = M_pos;
    return scan(pos);
}

bool SExpReader::open() {
    return take(Kind::Open, nullptr);
}

bool SExpReader::close() {
    return take(Kind::Close, nullptr);
}

bool SExpReader::atom(std::string_view& out) {
    return take(Kind::Atom, &out);
}

bool SExpReader::string(std::string_view& out) {
    return take(Kind::String, &out);
}

bool SExpReader::take(Kind kind, std::string_view* out) {
    if (M_failed) {
        return false;
    }
    std::size_t pos = M_pos;
    const Token t = scan(pos);
    if (t.kind != kind) {
        return false;
    }
    M_pos = pos;
    if (out != nullptr) {
        *out = t.text;
    }
    return true;
}

template <typename Accept>
bool SExpReader::takeAtomIf(Accept accept) {
    if (M_failed) {
        return false;
    }
    std::size_t pos = M_pos;
    const Token t = scan(pos);
    if (t.kind != Kind::Atom || !accept(t.text)) {
        return false;
    }
    M_pos = pos;
    return true;
}

bool SExpReader::number(double& out) {
    return takeAtomIf([&out](std::string_view text) { return parseDouble(text, out); });
}

bool SExpReader::integer(long& out) {
    return takeAtomIf([&out](std::string_view text) { return parseInt(text, out); });
}

bool SExpReader::integer(int& out) {
    return takeAtomIf([&out](std::string_view text) { return parseInt(text, out); });
}

bool SExpReader::symbol(std::string_view word) {
    return takeAtomIf([word](std::string_view text) { return text == word; });
}

bool SExpReader::skip() {
    Token t = next();
    switch (t.kind) {
        case Kind::Atom:
        case Kind::String:
            return true;
        case Kind::Open:
            return skipToClose();
        default:
            return false;
    }
}

bool SExpReader::skipToClose() {
    // Iterative, so that deep nesting cannot exhaust the stack.
    std::size_t depth = 1;
    while (depth > 0) {
        Token t = next();
        switch (t.kind) {
            case Kind::Open:
                ++depth;
                break;
            case Kind::Close:
                --depth;
                break;
            case Kind::Atom:
            case Kind::String:
                break;
            case Kind::End:
            case Kind::Error:
                return false;
        }
    }
    return true;
}

}  // namespace rcsc
