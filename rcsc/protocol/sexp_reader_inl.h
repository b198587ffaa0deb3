// The inline part of SExpReader (sexp_reader.h): the helpers a parser calls for nearly every
// token. Each looks at the next token's first byte and reads only the kind of token it takes,
// so that each token is scanned once, by the helper that consumes it; a number is converted in
// place, straight from the text (a plain decimal by one exact operation, the rest by
// from_chars). Not to be included elsewhere (but by the reader's tests).
#ifndef RCSC_PROTOCOL_SEXP_READER_INL_H
#define RCSC_PROTOCOL_SEXP_READER_INL_H

#include <rcsc/protocol/sexp_reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

// The byte loops of the scanner. Built for fuzzing (with coverage instrumentation) they are
// out of line and neither traced nor checked by UndefinedBehaviorSanitizer: their comparisons
// of every byte with a blank or a delimiter, traced, took more than half of the fuzzer's time
// and taught it nothing its dictionaries do not hold, and they do no arithmetic but an index
// below the text's size. AddressSanitizer still checks every byte they read. Elsewhere they
// are inline like the rest.
#if defined(__has_feature)
#if __has_feature(coverage_sanitizer)
#define RCSC_SEXP_BYTE_LOOP inline __attribute__((noinline, no_sanitize("coverage", "undefined")))
#endif
#endif
#ifndef RCSC_SEXP_BYTE_LOOP
#define RCSC_SEXP_BYTE_LOOP inline
#endif

namespace rcsc {

namespace sexp_detail {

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

inline constexpr CharClasses kClasses;

inline bool isBlank(char c) {
    return (kClasses.bits[static_cast<unsigned char>(c)] & kBlank) != 0;
}

inline bool isDelimiter(char c) {
    return (kClasses.bits[static_cast<unsigned char>(c)] & kDelimiter) != 0;
}

// Where the next token starts: `pos` moved past the blanks (the text's size at its end).
// The text comes by value, in registers: a loop on a member would load it again at every
// byte, since a store through a char pointer may alias anything.
RCSC_SEXP_BYTE_LOOP std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    std::size_t p = pos;
    while (p < text.size() && isBlank(text[p])) {
        ++p;
    }
    return p;
}

// The end of the atom that starts at `pos`: the next delimiter, or the text's size.
RCSC_SEXP_BYTE_LOOP std::size_t atomEnd(std::string_view text, std::size_t pos) {
    std::size_t p = pos;
    while (p < text.size() && !isDelimiter(text[p])) {
        ++p;
    }
    return p;
}

// The quote that closes the string opening at `quote`, or npos. A plain loop: most strings,
// a view's team names, are too short to pay for memchr's call.
RCSC_SEXP_BYTE_LOOP std::size_t closingQuote(std::string_view text, std::size_t quote) {
    for (std::size_t p = quote + 1; p < text.size(); ++p) {
        if (text[p] == '"') {
            return p;
        }
    }
    return std::string_view::npos;
}

// The double nearest to w 10^q, for w of 1 to 19 digits (not 0), when it is a normal one:
// Eisel and Lemire's conversion, a 128-bit product of w and 5^q (powers_of_five.h) that is
// the right double, bit for bit, the one from_chars gives. False for anything it leaves to
// from_chars: beyond the table, a subnormal, zero or infinity.
bool convertByPowersOfFive(std::uint64_t w, int q, bool negative, double& value);

// After from_chars said result_out_of_range for [first, last): true when that is a number
// whose magnitude is below the smallest double (its exponent is negative), so that it reads
// as zero.
bool isUnderflow(const char* first, const char* last);

inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The powers of ten that a double holds exactly.
inline constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number at `first` when it is a decimal of the plain kind the server prints ("-12.5",
// "0.0003", "2.1e-05"): at most 19 digits, which make an integer w of at most 2^53, and a
// value w 10^k with |k| <= 22. Then w and 10^|k| are exact doubles, and the one
// multiplication or division rounds to the nearest double: the value from_chars gives, and
// the same end, since the number is read by the same grammar (digits, a fraction, an
// exponent only with a digit in it). Larger w or k (velocities decaying towards zero print
// as "1.2e-40") go to convertByPowersOfFive. Null for anything else (".5", "inf", a
// twentieth digit, "1e-320"): from_chars decides.
inline const char* convertPlainDecimal(const char* first, const char* last, double& value) {
    const char* p = first;
    const bool negative = p != last && *p == '-';
    p += negative;
    const char* const digits = p;
    // Twenty digits or more may wrap w around (unsigned arithmetic): they go to from_chars.
    std::uint64_t w = 0;
    for (; p != last && isDigit(*p); ++p) {
        w = w * 10 + static_cast<unsigned char>(*p - '0');
    }
    std::ptrdiff_t count = p - digits;
    if (count == 0) {
        return nullptr;
    }
    int scale = 0;  // the power of ten w is multiplied by
    if (p != last && *p == '.') {
        const char* const fraction = ++p;
        for (; p != last && isDigit(*p); ++p) {
            w = w * 10 + static_cast<unsigned char>(*p - '0');
        }
        count += p - fraction;
        scale = -static_cast<int>(std::min<std::ptrdiff_t>(p - fraction, 1000));
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool exp_negative = q != last && *q == '-';
        q += q != last && (*q == '-' || *q == '+');
        if (q != last && isDigit(*q)) {
            int e = 0;
            for (; q != last && isDigit(*q); ++q) {
                e = e < 1000 ? e * 10 + (*q - '0') : e;  // beyond 1000 it is out of reach
            }
            scale += exp_negative ? -e : e;
            p = q;
        }
    }
    if (count > 19) {
        return nullptr;
    }
    if (w == 0) {
        value = negative ? -0.0 : 0.0;
        return p;
    }
    if (w > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) {
        return convertByPowersOfFive(w, scale, negative, value) ? p : nullptr;
    }
    const double m = static_cast<double>(w);
    const double v = scale < 0 ? m / kExactPow10[-scale] : m * kExactPow10[scale];
    value = negative ? -v : v;
    return p;
}

// The number that starts at `first`, as parseDouble() takes it: the end of its text, or null
// when none starts there. `value` may be written even then. What follows the number is the
// caller's business.
inline const char* convertDouble(const char* first, const char* last, double& value) {
    if (const char* end = convertPlainDecimal(first, last, value)) {
        return end;
    }
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc()) {
        // from_chars takes "inf" and "nan"; the server prints neither. Any other text it
        // reads is a finite number: a value beyond the double's range is out of range.
        return std::isfinite(value) ? end : nullptr;
    }
    if (ec != std::errc::result_out_of_range || !isUnderflow(first, end)) {
        return nullptr;
    }
    value = *first == '-' ? -0.0 : 0.0;
    return end;
}

template <typename Int>
inline const char* convertInt(const char* first, const char* last, Int& value) {
    const auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() ? end : nullptr;
}

}  // namespace sexp_detail

inline bool SExpReader::open() {
    return takeParenthesis('(');
}

inline bool SExpReader::close() {
    return takeParenthesis(')');
}

inline bool SExpReader::takeParenthesis(char c) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = sexp_detail::skipBlanks(M_text, M_pos);
    if (p >= M_text.size() || M_text[p] != c) {
        return false;
    }
    M_pos = p + 1;
    return true;
}

inline bool SExpReader::atom(std::string_view& out) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = sexp_detail::skipBlanks(M_text, M_pos);
    if (p >= M_text.size() || sexp_detail::isDelimiter(M_text[p])) {
        return false;
    }
    M_pos = sexp_detail::atomEnd(M_text, p);
    out = std::string_view(M_text.data() + p, M_pos - p);
    return true;
}

inline bool SExpReader::string(std::string_view& out) {
    if (M_failed) {
        return false;
    }
    const std::size_t p = sexp_detail::skipBlanks(M_text, M_pos);
    if (p >= M_text.size() || M_text[p] != '"') {
        return false;
    }
    const std::size_t end = sexp_detail::closingQuote(M_text, p);
    if (end == std::string_view::npos) {
        return false;  // the Error token, left for next() to report
    }
    M_pos = end + 1;
    out = std::string_view(M_text.data() + p + 1, end - p - 1);
    return true;
}

template <typename T, typename Convert>
inline const char* SExpReader::convertAt(std::size_t pos, T& value, Convert convert) const {
    const char* const last = M_text.data() + M_text.size();
    // The conversion stops at the first byte that cannot be part of a number: the atom was a
    // number only if that byte ends it.
    const char* const end =
        convert(M_text.data() + sexp_detail::skipBlanks(M_text, pos), last, value);
    return end != nullptr && (end == last || sexp_detail::isDelimiter(*end)) ? end : nullptr;
}

template <typename T, typename Convert>
inline bool SExpReader::takeNumber(T& out, Convert convert) {
    T v{};
    const char* const end = M_failed ? nullptr : convertAt(M_pos, v, convert);
    if (end == nullptr) {
        return false;
    }
    out = v;
    M_pos = static_cast<std::size_t>(end - M_text.data());
    return true;
}

inline bool SExpReader::number(double& out) {
    return takeNumber(out, sexp_detail::convertDouble);
}

inline bool SExpReader::numbers(std::initializer_list<double*> outs) {
    if (M_failed) {
        return false;
    }
    std::size_t p = M_pos;  // in a local between the values
    for (double* out : outs) {
        const char* const end = convertAt(p, *out, sexp_detail::convertDouble);
        if (end == nullptr) {
            return false;
        }
        p = static_cast<std::size_t>(end - M_text.data());
    }
    M_pos = p;
    return true;
}

inline bool SExpReader::integer(long& out) {
    return takeNumber(out, sexp_detail::convertInt<long>);
}

inline bool SExpReader::integer(int& out) {
    return takeNumber(out, sexp_detail::convertInt<int>);
}

}  // namespace rcsc

#endif
