/*
 * Splits a "(HEAD (NAME VALUE)...)" message into entries in one forward pass and writes error
 * lines for what does not fit that form. The constructor consumes the opening and the head; next()
 * then runs openEntry(), readName() and readValue() in that order on the shared M_reader. A step
 * that fails either leaves the reader behind the bad element, so that the loop tries the following
 * one, or sets M_done, which ends the list for good.
 */
#include <rcsc/param/param_list_reader.h>

#include <iostream>

namespace rcsc {

namespace {

using Kind = SExpReader::Kind;

constexpr std::size_t kMaxQuoted = 60;

std::string_view trimBlanks(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    // Blank or empty text has to leave here: substr() throws when its start lies beyond the end,
    // as npos would.
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(blanks);
    // In "  1 2 " the positions 2 and 4 give a length of 4 - 2 + 1 = 3, the text "1 2".
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string quoteForLog(std::string_view raw) {
    // A quoted value is shown once quoted, not as ""abc"".
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
        raw = raw.substr(1, raw.size() - 2);
    }
    std::string out = "\"";
    const std::size_t n = raw.size() < kMaxQuoted ? raw.size() : kMaxQuoted;
    for (std::size_t i = 0; i < n; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative without the cast and pass
        // for a control character.
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        out += (c < 0x20 || c == 0x7f) ? '?' : (c == '"' ? '\'' : raw[i]);
    }
    if (raw.size() > kMaxQuoted) {
        out += "...";
    }
    out += '"';
    return out;
}

void reportBadParamValue(std::string_view head, std::string_view name, std::string_view raw) {
    std::cerr << "coach: " << head << ": bad value for " << name << ": " << quoteForLog(raw)
              << std::endl;
}

ParamListReader::ParamListReader(std::string_view msg, std::string_view head)
    : M_reader(msg), M_head(head) {
    // A failure of either test sets M_done below, so next() returns false without reading on.
    M_is_list = M_reader.open() && M_reader.symbol(head);
    M_done = !M_is_list;
}

void ParamListReader::reportProblem(std::string_view what, std::string_view raw) const {
    std::cerr << "coach: " << M_head << ": " << what;
    if (!raw.empty()) {
        std::cerr << ": " << quoteForLog(raw);
    }
    std::cerr << std::endl;
}

bool ParamListReader::next(ParamEntryText& entry) {
    while (!M_done) {
        const std::size_t element_start = M_reader.offset();
        SExpReader::Token name;
        if (openEntry(element_start) && readName(element_start, name) && readValue(name, entry)) {
            return true;
        }
    }
    return false;
}

bool ParamListReader::openEntry(std::size_t element_start) {
    const SExpReader::Token t = M_reader.next();
    switch (t.kind) {
        case Kind::Open:
            return true;
        case Kind::Close:
            // No other path sets M_complete, which is how a whole list differs from one that broke
            // off.
            M_done = true;
            M_complete = true;
            return false;
        case Kind::End:
            M_done = true;
            reportProblem("message ends before its closing ')'", {});
            return false;
        case Kind::Error:
            M_done = true;
            reportProblem("unterminated string", trimBlanks(M_reader.text().substr(element_start)));
            return false;
        case Kind::Atom:
        case Kind::String:
            break;
    }
    // M_done stays false: in "(HEAD 5 (a 1))" the 5 is reported and next() goes on to a.
    reportProblem("stray element ignored", t.text);
    return false;
}

bool ParamListReader::readName(std::size_t element_start, SExpReader::Token& name) {
    const SExpReader::Token t = M_reader.next();
    name.kind = t.kind;  // member by member: see readValue()
    name.text = std::string_view(t.text.data(), t.text.size());
    if (name.kind == Kind::Atom) {
        return true;
    }
    // "()", "((x) 1)", "("x" 1)": not an entry. Pass over the rest of it.
    const std::string_view text = M_reader.text();
    // Each case must end just behind the entry's own ')'. "()" has it read already, "("x" 1)"
    // needs one skip, and "((x) 1)" needs two, out of the inner list and then out of the entry.
    // End and Error match no case and give false.
    const bool closed =
        name.kind == Kind::Close ||
        (name.kind == Kind::Open ? M_reader.skipToClose() && M_reader.skipToClose()
                                 : name.kind == Kind::String && M_reader.skipToClose());
    if (!closed) {
        M_done = true;
        reportProblem("message breaks off inside an entry", trimBlanks(text.substr(element_start)));
        return false;
    }
    reportProblem("entry without a name ignored",
                  trimBlanks(text.substr(element_start, M_reader.offset() - element_start)));
    return false;
}

bool ParamListReader::readValue(const SExpReader::Token& name, ParamEntryText& entry) {
    // The error text runs from here to just before the entry's ')': " 1 2" for "(a 1 2)", trimmed
    // to "1 2".
    const std::size_t value_start = M_reader.offset();
    const SExpReader::Token value = M_reader.next();
    bool single = false;
    // "(a 1)" is single. "(a 1 2)" fails at close() and is skipped to its ')' below. "(a)" has its
    // ')' read as the value, so it needs no skip and still counts as an entry, with an empty
    // `raw`.
    if ((value.kind == Kind::Atom || value.kind == Kind::String) && M_reader.close()) {
        single = true;
    } else if (value.kind != Kind::Close) {
        // More than one element, a list, or an end: find the entry's ')'.
        const bool closed =
            value.kind == Kind::Open
                ? M_reader.skipToClose() && M_reader.skipToClose()
                : value.kind != Kind::End && value.kind != Kind::Error && M_reader.skipToClose();
        if (!closed) {
            M_done = true;
            reportProblem(std::string("message breaks off in entry ") + std::string(name.text), {});
            return false;
        }
    }
    // Here the reader stands just after the entry's ')'.
    const std::size_t value_end = M_reader.offset() - 1;
    // Member by member from their parts: a copy of a whole view or token is a memcpy call
    // under AddressSanitizer, which the fuzzers pay for every entry.
    const std::string_view raw =
        trimBlanks(M_reader.text().substr(value_start, value_end - value_start));
    entry.name = std::string_view(name.text.data(), name.text.size());
    entry.single = single;
    entry.value.kind = single ? value.kind : Kind::End;
    entry.value.text =
        single ? std::string_view(value.text.data(), value.text.size()) : std::string_view();
    entry.raw = std::string_view(raw.data(), raw.size());
    return true;
}

}  // namespace rcsc
