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

// Where the next token starts: `pos` moved past the blanks (the text's size at its end).
inline std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    // The position is kept in a local: stores through a char pointer may alias anything, so
    // a loop on a member would write it back to memory at every byte.
    std::size_t p = pos;
    while (p < text.size() && isBlank(text[p])) {
        ++p;
    }
    return p;
}

// After from_chars said result_out_of_range for [first, last): true when that is a number
// whose magnitude is below the smallest double (its exponent is negative), so that it reads
// as zero.
bool isUnderflow(const char* first, const char* last) {
    for (const char* p = first; p + 1 < last; ++p) {
        if (*p == 'e' || *p == 'E') {
            return p[1] == '-';
        }
    }
    return false;
}

// The number that starts at `first`, as parseDouble() takes it: `value` and the end of its
// text, or null when none starts there. What follows the number is the caller's business.
__attribute__((always_inline)) inline const char* convertDouble(const char* first, const char* last,
                                                                double& value) {
    // from_chars takes "inf" and "nan"; the server prints neither.
    const char* lead = first != last && *first == '-' ? first + 1 : first;
    if (lead == last || !((*lead >= '0' && *lead <= '9') || *lead == '.')) {
        return nullptr;
    }
    double v = 0.0;
    const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (!isUnderflow(first, end)) {
            return nullptr;
        }
        v = *first == '-' ? -0.0 : 0.0;
    } else if (ec != std::errc() || !std::isfinite(v)) {
        return nullptr;
    }
    value = v;
    return end;
}

template <typename Int>
const char* convertInt(const char* first, const char* last, Int& value) {
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() ? end : nullptr;
}

// A conversion that must take the whole text.
template <typename T, typename Convert>
bool convertWhole(std::string_view text, T& value, Convert convert) {
    T v{};
    const char* last = text.data() + text.size();
    if (text.empty() || convert(text.data(), last, v) != last) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace

bool parseDouble(std::string_view text, double& value) {
    return convertWhole(text, value, convertDouble);
}

bool parseInt(std::string_view text, long& value) {
    return convertWhole(text, value, convertInt<long>);
}

bool parseInt(std::string_view text, int& value) {
    return convertWhole(text, value, convertInt<int>);
}

SExpReader::SExpReader(std::string_view text) : M_text(text) {
    std::size_t nul = M_text.find('\0');
    if (nul != std::string_view::npos) {
        M_text = M_text.substr(0, nul);
    }
}

std::size_t SExpReader::atomEnd(std::size_t pos) const {
    std::size_t p = pos;
    while (p < M_text.size() && !isDelimiter(M_text[p])) {
        ++p;
    }
    return p;
}

const char* SExpReader::closingQuote(std::size_t quote) const {
    return static_cast<const char*>(
        std::memchr(M_text.data() + quote + 1, '"', M_text.size() - quote - 1));
}

SExpReader::Token SExpReader::scan(std::size_t& pos) const {
    const char* const s = M_text.data();
    const std::size_t n = M_text.size();
    const std::size_t p = skipBlanks(M_text, pos);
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
        const char* end = closingQuote(p);
        if (end == nullptr) {
            pos = p;
            return {Kind::Error, std::string_view(s + p, n - p)};
        }
        const std::size_t e = static_cast<std::size_t>(end - s);
        pos = e + 1;
        return {Kind::String, std::string_view(s + p + 1, e - p - 1)};
    }
    const std::size_t e = atomEnd(p);
    pos = e;
    return {Kind::Atom, std::string_view(s + p, e - p)};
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
    return takeParenthesis('(');
}

bool SExpReader::close() {
    return takeParenthesis(')');
}

bool SExpReader::takeParenthesis(char c) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = skipBlanks(M_text, M_pos);
    if (p >= M_text.size() || M_text[p] != c) {
        return false;
    }
    M_pos = p + 1;
    return true;
}

// The helpers below look at the next token's first byte and read only the kind of token
// they take: each token is scanned once, by the helper that consumes it.

bool SExpReader::atom(std::string_view& out) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = skipBlanks(M_text, M_pos);
    if (p >= M_text.size() || isDelimiter(M_text[p])) {
        return false;
    }
    M_pos = atomEnd(p);
    out = M_text.substr(p, M_pos - p);
    return true;
}

bool SExpReader::string(std::string_view& out) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = skipBlanks(M_text, M_pos);
    if (p >= M_text.size() || M_text[p] != '"') {
        return false;
    }
    const char* end = closingQuote(p);
    if (end == nullptr) {
        return false;  // the Error token, left for next() to report
    }
    M_pos = static_cast<std::size_t>(end - M_text.data()) + 1;
    out = M_text.substr(p + 1, M_pos - p - 2);
    return true;
}

template <typename T, typename Convert>
bool SExpReader::takeNumber(T& out, Convert convert) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = skipBlanks(M_text, M_pos);
    const char* const s = M_text.data();
    const char* const last = s + M_text.size();
    T v{};
    // The conversion stops at the first byte that cannot be part of a number: the atom was a
    // number only if that byte ends it.
    const char* const end = convert(s + p, last, v);
    if (end == nullptr || (end != last && !isDelimiter(*end))) {
        return false;
    }
    out = v;
    M_pos = static_cast<std::size_t>(end - s);
    return true;
}

bool SExpReader::number(double& out) {
    return takeNumber(out, convertDouble);
}

bool SExpReader::numbers(std::initializer_list<double*> outs) {
    // takeNumber() once per value, with the reader's state kept in locals in between.
    if (M_failed) {
        return false;
    }
    const char* const s = M_text.data();
    const char* const last = s + M_text.size();
    std::size_t p = M_pos;
    for (double* out : outs) {
        p = skipBlanks(M_text, p);
        const char* const end = convertDouble(s + p, last, *out);
        if (end == nullptr || (end != last && !isDelimiter(*end))) {
            return false;
        }
        p = static_cast<std::size_t>(end - s);
    }
    M_pos = p;
    return true;
}

bool SExpReader::integer(long& out) {
    return takeNumber(out, convertInt<long>);
}

bool SExpReader::integer(int& out) {
    return takeNumber(out, convertInt<int>);
}

bool SExpReader::symbol(std::string_view word) {
    const std::size_t pos = M_pos;
    std::string_view text;
    if (!atom(text)) {
        return false;
    }
    if (text != word) {
        M_pos = pos;
        return false;
    }
    return true;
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
