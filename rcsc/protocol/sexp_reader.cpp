#include <rcsc/protocol/sexp_reader.h>

namespace rcsc {

namespace sexp_detail {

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
