#include <rcsc/param/param_table.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

namespace rcsc {

namespace {

bool isAtom(const ParamEntryText& entry) {
    return entry.single && entry.value.kind == SExpReader::Kind::Atom;
}

}  // namespace

bool readRealValue(const ParamEntryText& entry, double& out) {
    return isAtom(entry) && parseDouble(entry.value.text, out);
}

bool readIntegerValue(const ParamEntryText& entry, int& out) {
    if (!isAtom(entry)) {
        return false;
    }
    if (parseInt(entry.value.text, out)) {
        return true;
    }
    // A server that prints an integer parameter through a double (or a later version that
    // made it one) still means the same whole number.
    double v = 0.0;
    if (!parseDouble(entry.value.text, v) || v != std::floor(v) ||
        v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

bool readFlagValue(const ParamEntryText& entry, bool& out) {
    if (!isAtom(entry)) {
        return false;
    }
    const std::string_view v = entry.value.text;
    if (v == "1" || v == "true") {
        out = true;
        return true;
    }
    if (v == "0" || v == "false") {
        out = false;
        return true;
    }
    return false;
}

bool readTextValue(const ParamEntryText& entry, std::string& out) {
    if (!entry.single) {
        return false;
    }
    out.assign(entry.value.text.data(), entry.value.text.size());
    return true;
}

void reportNotAList(std::string_view head, std::string_view msg) {
    std::cerr << "coach: " << head << ": not a " << head << " message: " << quoteForLog(msg)
              << std::endl;
}

bool operator==(const ParamValues& a, const ParamValues& b) {
    return a.texts == b.texts && a.numbers.size() == b.numbers.size() &&
           (a.numbers.empty() || std::memcmp(a.numbers.data(), b.numbers.data(),
                                             a.numbers.size() * sizeof(double)) == 0);
}

std::string formatRealValue(double value) {
    // to_chars in the general format with precision 6 writes what printf's "%g" writes, and
    // without parsing a format.
    char buf[32];
    const std::to_chars_result r =
        std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

}  // namespace rcsc
