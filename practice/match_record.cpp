/*
 * Builds JSON lines and writes them to a stream the record does not own. datagram() assembles an
 * object's members, escaping message text through quote(), and passes them to line(), which adds
 * the time and the braces. Only the stream pointer is kept between calls, so lines appear in call
 * order.
 */
#include "practice/match_record.h"

#include <cmath>
#include <cstdio>

namespace practice {

std::string MatchRecord::quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string MatchRecord::number(double value) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(value)) {
        return "null";
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

void MatchRecord::line(long time, const std::string& body) {
    if (M_out == nullptr) {
        return;
    }
    *M_out << "{\"t\":";
    if (time < -1) {
        *M_out << "null";
    } else {
        *M_out << time;
    }
    if (!body.empty()) {
        *M_out << ',' << body;
    }
    *M_out << "}\n";
}

void MatchRecord::datagram(long time, bool to_coach, std::string_view text, const char* fault,
                           std::string_view original) {
    // line() would drop the output anyway; returning here saves building the body.
    if (M_out == nullptr) {
        return;
    }
    std::string body = to_coach ? "\"dir\":\"in\",\"msg\":" : "\"dir\":\"out\",\"msg\":";
    body += quote(text);
    if (fault != nullptr) {
        body += ",\"fault\":\"";
        // Copied unescaped, so it must hold no quote, backslash or control character.
        body += fault;
        body += '"';
        if (!original.empty()) {
            body += ",\"orig\":";
            body += quote(original);
        }
    }
    line(time, body);
}

// line() ends with a plain newline, so written lines may stay buffered until this call.
void MatchRecord::flush() {
    if (M_out != nullptr) {
        M_out->flush();
    }
}

}  // namespace practice
