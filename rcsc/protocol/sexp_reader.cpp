#include <rcsc/protocol/sexp_reader.h>

#include <rcsc/protocol/powers_of_five.h>

#include <cstring>

namespace rcsc {

namespace sexp_detail {

bool convertByPowersOfFive(std::uint64_t w, int q, bool negative, double& value) {
    if (q < kSmallestPowerOfFive || q > kLargestPowerOfFive) {
        return false;
    }
    __extension__ using Product = unsigned __int128;
    // w with its top bit at bit 63, times 5^q: the top 55 bits of the product (52 of the
    // mantissa, the hidden one, a rounding bit, one for where the top bit lands) are right
    // unless all bits below them are ones, when the low half of 5^q may carry into them.
    const int lz = __builtin_clzll(w);
    w <<= lz;
    const std::uint64_t* const power = kPowersOfFive[q - kSmallestPowerOfFive];
    const Product first = static_cast<Product>(w) * power[0];
    std::uint64_t high = static_cast<std::uint64_t>(first >> 64);
    std::uint64_t low = static_cast<std::uint64_t>(first);
    constexpr std::uint64_t kBelowPrecision = ~std::uint64_t{0} >> 55;
    if ((high & kBelowPrecision) == kBelowPrecision) {
        const Product second = static_cast<Product>(w) * power[1];
        const std::uint64_t carry = static_cast<std::uint64_t>(second >> 64);
        low += carry;
        high += carry > low;
    }
    const int upper_bit = static_cast<int>(high >> 63);
    const int shift = upper_bit + 9;
    std::uint64_t mantissa = high >> shift;
    // The biased exponent: floor(q log2(10)) + 63 (the product's place), the top bit's, the
    // shift of w, and the bias 1023.
    const int power2 = (((152170 + 65536) * q) >> 16) + 63 + upper_bit - lz + 1023;
    if (power2 <= 0) {
        return false;  // subnormal or zero
    }
    // Ties to even: a product that is exactly halfway can only come from a small q.
    if (low <= 1 && q >= -4 && q <= 23 && (mantissa & 3) == 1 && (mantissa << shift) == high) {
        mantissa &= ~std::uint64_t{1};
    }
    mantissa += mantissa & 1;
    mantissa >>= 1;
    int biased = power2;
    if (mantissa >= (std::uint64_t{2} << 52)) {
        mantissa = std::uint64_t{1} << 52;
        ++biased;
    }
    if (biased >= 0x7ff) {
        return false;  // infinity
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(negative) << 63) |
                               (static_cast<std::uint64_t>(biased) << 52) |
                               (mantissa & ~(std::uint64_t{1} << 52));
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool isUnderflow(const char* first, const char* last) {
    for (const char* p = first; p + 1 < last; ++p) {
        if (*p == 'e' || *p == 'E') {
            return p[1] == '-';
        }
    }
    return false;
}

}  // namespace sexp_detail

namespace {

using sexp_detail::convertDouble;
using sexp_detail::convertInt;
using sexp_detail::isBlank;
using sexp_detail::skipBlanks;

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

bool parseInt(std::string_view text, long lo, long hi, long& value) {
    long v = 0;
    if (!parseInt(text, v) || v < lo || v > hi) {
        return false;
    }
    value = v;
    return true;
}

SExpReader::SExpReader(std::string_view text) : M_text(text) {
    std::size_t nul = M_text.find('\0');
    if (nul != std::string_view::npos) {
        M_text = M_text.substr(0, nul);
    }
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
        const std::size_t e = sexp_detail::closingQuote(M_text, p);
        if (e == std::string_view::npos) {
            pos = p;
            return {Kind::Error, std::string_view(s + p, n - p)};
        }
        pos = e + 1;
        return {Kind::String, std::string_view(s + p + 1, e - p - 1)};
    }
    const std::size_t e = sexp_detail::atomEnd(M_text, p);
    pos = e;
    return {Kind::Atom, std::string_view(s + p, e - p)};
}

SExpReader::Token SExpReader::next() {
    // One token object, built in place and returned as it is: a copy of it would be a call
    // to memcpy under AddressSanitizer, at every token.
    Token t = M_failed ? Token{Kind::Error, {}} : scan(M_pos);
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
