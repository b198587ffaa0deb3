/*
 * Walks once through the datagram with a single position that each helper moves forward. The
 * result starts as IllegalCommandForm, so a plain early return reports that error, and other
 * outcomes are set explicitly. Team and coach may already be filled in when a later part fails, so
 * the result must be looked at first.
 */
#include "practice/init_request.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace practice {

namespace {

// Both parentheses lie just below '+' in ASCII, so a name ends at either.
bool isNameChar(char c) {
    // "+-_a-zA-Z0-9" as a glibc scanf set: '+' to '_' is a range.
    return (c >= '+' && c <= '_') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9');
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void skipBlanks(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isBlank(text[pos])) {
        ++pos;
    }
}

// Up to `max` name characters from `pos`; empty when the first is none.
std::string readName(std::string_view text, std::size_t& pos, std::size_t max) {
    const std::size_t begin = pos;
    while (pos < text.size() && pos - begin < max && isNameChar(text[pos])) {
        ++pos;
    }
    return std::string(text.substr(begin, pos - begin));
}

}  // namespace

InitRequest parseInitRequest(std::string_view text) {
    InitRequest req;
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    constexpr std::string_view kHead = "(init";
    if (text.substr(0, kHead.size()) != kHead) {
        return req;
    }
    std::size_t pos = kHead.size();
    skipBlanks(text, pos);
    // A longer name is not refused here: the 16th character of "ABCDEFGHIJKLMNOP" is left over and
    // read as the coach name "P".
    req.team = readName(text, pos, 15);
    if (req.team.empty()) {
        return req;
    }

    skipBlanks(text, pos);
    if (pos >= text.size() || text[pos] != '(') {
        req.coach = readName(text, pos, 127);
        if (req.coach.empty()) {
            return req;  // "(init Alpha)": the coach-name slot holds ')'
        }
        // This also catches a coach name over 127 characters, since reading stops with a name
        // character still ahead.
        if (pos < text.size() && text[pos] != '(' && text[pos] != ')' && !isBlank(text[pos])) {
            req.result = InitRequest::Result::IllegalCoachName;
            return req;
        }
        skipBlanks(text, pos);
    }

    if (pos < text.size() && text[pos] == '(') {
        constexpr std::string_view kVersion = "(version";
        if (text.substr(pos, kVersion.size()) != kVersion) {
            return req;
        }
        pos += kVersion.size();
        skipBlanks(text, pos);
        // strtod needs a terminated string; the number is short, a copy is cheap.
        std::string rest(text.substr(pos, 64));
        char* end = nullptr;
        const double version = std::strtod(rest.c_str(), &end);
        // strtod() leaves end at the start when it finds no number.
        if (end == rest.c_str()) {
            return req;
        }
        pos += static_cast<std::size_t>(end - rest.c_str());
        skipBlanks(text, pos);
        if (pos >= text.size() || text[pos] != ')') {
            return req;
        }
        ++pos;
        skipBlanks(text, pos);
        // The outer parenthesis may be absent: "(init A (version 19)" is accepted.
        if (pos < text.size() && text[pos] != ')') {
            req.result = InitRequest::Result::IllegalClientVersion;
            return req;
        }
        // strtod() also reads "nan" and "inf"; a NaN is not below 5.0, so the comparison alone
        // would let it through.
        if (!std::isfinite(version) || version < 5.0) {
            req.result = InitRequest::Result::IllegalClientVersion;
            return req;
        }
        req.version = version;
    }
    req.result = InitRequest::Result::Ok;
    return req;
}

}  // namespace practice
