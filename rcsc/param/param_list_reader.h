// Reader of the server's parameter lists: "(HEAD (NAME VALUE)(NAME VALUE)...)".
#ifndef RCSC_PARAM_PARAM_LIST_READER_H
#define RCSC_PARAM_PARAM_LIST_READER_H

#include <rcsc/protocol/sexp_reader.h>

#include <string>
#include <string_view>

namespace rcsc {

// One "(NAME VALUE)" entry as it stands in the message. Every view points into the message
// text, which must outlive the entry.
struct ParamEntryText {
    std::string_view name;
    // True when the entry holds exactly one atom or quoted string, which is then `value`.
    // False for "(NAME)", "(NAME 1 2)", "(NAME (1))": a value no parameter can take.
    bool single = false;
    SExpReader::Token value;
    // The text between the name and the entry's ')', blanks trimmed: what error lines show.
    std::string_view raw;
};

// Walks the entries of one parameter list (server_param, player_param, player_type), in
// the order of the message, without interpreting the names or values.
//
// The server's text is untrusted: whatever the bytes, the reader never reads beyond them,
// never throws, and reports each structural problem (an element that is not an entry, an
// unterminated string, a message that breaks off) as ONE line on standard error,
// "coach: HEAD: ...", then carries on with what it can still read.
class ParamListReader {
  public:
    // `head` is the message's name ("server_param"); the reader checks it and uses it as the
    // prefix of its error lines. Both views must outlive the reader.
    ParamListReader(std::string_view msg, std::string_view head);

    // True when the message starts with "(HEAD"; false for anything else, and next() then
    // yields nothing. Nothing is reported for a wrong head: the caller decides.
    bool isList() const { return M_is_list; }

    // The next entry of the list. False at the list's closing ')', and also when the message
    // ends or breaks before it (reported once).
    bool next(ParamEntryText& entry);

    // True once next() has read the list's closing ')': the message was whole.
    bool complete() const { return M_complete; }

  private:
    // The steps of next(), each false when it read no entry (M_done: none follows).
    bool openEntry(std::size_t element_start);
    bool readName(std::size_t element_start, SExpReader::Token& name);
    bool readValue(const SExpReader::Token& name, ParamEntryText& entry);
    void reportProblem(std::string_view what, std::string_view raw) const;

    SExpReader M_reader;
    std::string_view M_head;
    bool M_is_list = false;
    bool M_done = false;
    bool M_complete = false;
};

// Writes "coach: HEAD: bad value for NAME: "RAW"" on standard error, the value shortened
// and stripped of control characters so that it stays one readable line.
void reportBadParamValue(std::string_view head, std::string_view name, std::string_view raw);

// The text quoted for an error line: at most 60 characters of it, control characters
// replaced by '?' and double quotes by single ones, in double quotes (a quoted value is
// shown in its own quotes, not doubled ones).
std::string quoteForLog(std::string_view raw);

}  // namespace rcsc

#endif
