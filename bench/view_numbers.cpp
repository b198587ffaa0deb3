/*
 * Sorts the numeric atoms of a view message by their parenthesis depth in one forward scan, then
 * converts them in one of two ways. The searching is done while splitting, so the converting
 * functions only run over pieces already found and can be timed apart from it.
 */
#include "bench/view_numbers.h"

#include <charconv>

namespace bench {

namespace {

bool looksNumeric(std::string_view atom) {
    // Reads the first character, so the atom must not be empty; the scan below starts each atom on
    // a non-delimiter, which gives it at least one.
    const char c = atom[0] == '-' && atom.size() > 1 ? atom[1] : atom[0];
    return (c >= '0' && c <= '9') || c == '.';
}

bool isDelimiter(char c) {
    return c == ' ' || c == '(' || c == ')' || c == '"';
}

template <typename T>
T convert(std::string_view text) {
    // std::from_chars leaves its target alone when it fails, so text it cannot convert counts as
    // 0.
    T v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

}  // namespace

ViewNumbers splitViewNumbers(std::string_view s) {
    ViewNumbers out;
    int depth = 0;
    char element = 0;  // 'g', 'b' or 'p': the object of the element being read
    bool name_list_open = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '(' || c == ')') {
            depth += c == '(' ? 1 : -1;
            // In "(see_global 12 ((b) 1 2 3 4))" the 12 stands at depth 1, "b" at depth 3 and its
            // four values at depth 2.
            name_list_open = c == '(' && depth == 3;
            ++i;
            continue;
        }
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '"') {  // a team name
            const std::size_t end = s.find('"', i + 1);
            i = end == std::string_view::npos ? s.size() : end + 1;
            continue;
        }
        const std::size_t start = i;
        while (i < s.size() && !isDelimiter(s[i])) {
            ++i;
        }
        const std::string_view atom = s.substr(start, i - start);
        if (name_list_open && !looksNumeric(atom)) {
            element = atom[0];  // "g", "b", "p"
            // Only the first atom names the object: in ((p "TEAM" 1 goalie) ...) "goalie" must not
            // replace 'p'.
            name_list_open = false;
            continue;
        }
        if (!looksNumeric(atom)) {
            continue;  // "see_global", "goalie", a flag
        }
        out.all.push_back(atom);
        if (depth == 1) {
            out.time = atom;
        } else if (depth == 3 && element == 'p') {
            out.ints.push_back(atom);
        } else if (depth == 2 && element != 'g') {
            out.doubles.push_back(atom);
        }
    }
    return out;
}

double convertAll(const ViewNumbers& v) {
    double sum = 0.0;
    for (std::string_view text : v.all) {
        sum += convert<double>(text);
    }
    return sum;
}

double convertNeeded(const ViewNumbers& v) {
    double sum = static_cast<double>(convert<long>(v.time));
    for (std::string_view text : v.ints) {
        sum += convert<int>(text);
    }
    for (std::string_view text : v.doubles) {
        sum += convert<double>(text);
    }
    return sum;
}

}  // namespace bench
