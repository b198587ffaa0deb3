#include <rcsc/protocol/sexp_reader.h>

#include <charconv>
#include <cmath>
#include <cstdint>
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

// Exact powers of ten: every one up to 1e22 is a double.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case of the server's "%g" numbers, without from_chars: at most 6 significant
// digits and a small exponent. When the digits form an integer w <= 2^53 and the decimal
// exponent q is within +-22, w and 10^|q| are exact doubles and w * 10^q (or w / 10^-q) is
// one correctly rounded operation: the very value from_chars gives. False (nothing decided)
// for anything else, which then takes the general path.
bool parseSimpleDouble(std::string_view text, double& value) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) {
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0;  // significant digits in `mantissa`
    int exponent = 0;
    bool any_digit = false;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        any_digit = true;
        if (mantissa != 0 || *p != '0') {
            if (++digits > 18) {
                return false;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
        }
    }
    if (p != end && *p == '.') {
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p) {
            any_digit = true;
            if (mantissa != 0 || *p != '0') {
                if (++digits > 18) {
                    return false;
                }
                mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
            }
            --exponent;
        }
    }
    if (!any_digit) {
        return false;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative_exponent = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) {
            ++p;
        }
        if (p == end) {
            return false;
        }
        int e = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p) {
            if (e > 1000) {
                return false;
            }
            e = e * 10 + (*p - '0');
        }
        exponent += negative_exponent ? -e : e;
    }
    if (p != end || mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) {
        return false;
    }
    double v = static_cast<double>(mantissa);
    v = exponent < 0 ? v / kPowersOfTen[-exponent] : v * kPowersOfTen[exponent];
    value = negative ? -v : v;
    return true;
}

}  // namespace

bool parseDouble(std::string_view text, double& value) {
    if (text.empty()) {
        return false;
    }
    if (parseSimpleDouble(text, value)) {
        return true;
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

bool SExpReader::number(double& out) {
    std::size_t pos = M_pos;
    if (M_failed) {
        return false;
    }
    Token t = scan(pos);
    if (t.kind != Kind::Atom || !parseDouble(t.text, out)) {
        return false;
    }
    M_pos = pos;
    return true;
}

bool SExpReader::integer(long& out) {
    std::size_t pos = M_pos;
    if (M_failed) {
        return false;
    }
    Token t = scan(pos);
    if (t.kind != Kind::Atom || !parseInt(t.text, out)) {
        return false;
    }
    M_pos = pos;
    return true;
}

bool SExpReader::integer(int& out) {
    std::size_t pos = M_pos;
    if (M_failed) {
        return false;
    }
    Token t = scan(pos);
    if (t.kind != Kind::Atom || !parseInt(t.text, out)) {
        return false;
    }
    M_pos = pos;
    return true;
}

bool SExpReader::symbol(std::string_view word) {
    std::size_t pos = M_pos;
    if (M_failed) {
        return false;
    }
    Token t = scan(pos);
    if (t.kind != Kind::Atom || t.text != word) {
        return false;
    }
    M_pos = pos;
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
