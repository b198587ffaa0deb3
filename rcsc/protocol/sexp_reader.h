// Reader of the S-expressions the server writes.
#ifndef RCSC_PROTOCOL_SEXP_READER_H
#define RCSC_PROTOCOL_SEXP_READER_H

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace rcsc {

// Converts a number as the server prints it (C "%g": "-0", "2.1e-05", "-9.15095e-288",
// "180") to the double std::from_chars gives, bit for bit (most of them without its call).
// False for anything else: empty text, trailing characters,
// "inf", "nan", a value out of the double's range. A value too small for a normal double
// reads as zero with its sign, as the server's own decay would have made it.
bool parseDouble(std::string_view text, double& value);
// A decimal integer, optionally negative; false on trailing characters or overflow.
bool parseInt(std::string_view text, long& value);
bool parseInt(std::string_view text, int& value);
// The same within [lo, hi]; `value` is untouched unless it is.
bool parseInt(std::string_view text, long lo, long hi, long& value);

// A zero-copy tokenizer of one server message. The text is not copied: every token is a view
// into it, so the text must outlive the reader and its tokens.
//
// Accepted: '(' and ')'; atoms (runs of anything but blanks, parentheses, '"' and NUL);
// quoted strings, which may hold blanks and parentheses and end at the next '"' (the server
// never escapes); blanks are space, tab, CR and LF. The message ends at the first NUL, so the
// NUL that ends every datagram and the newline of "(ok team_names ...)" need no care.
//
// Failure is a value, never an exception: a quoted string without its closing quote yields an
// Error token, and every helper below answers false once the reader has failed (the failure
// is sticky). Whatever the bytes, no read goes beyond the text.
class SExpReader {
  public:
    enum class Kind { Open, Close, Atom, String, End, Error };

    struct Token {
        Kind kind = Kind::End;
        std::string_view text;  // the atom, or the string without its quotes
    };

    explicit SExpReader(std::string_view text);

    // The next token, consumed or not.
    Token next();
    Token peek() const;

    // Consume the next token if it has the kind asked for; false (and nothing consumed)
    // otherwise.
    bool open();
    bool close();
    bool atom(std::string_view& out);
    bool string(std::string_view& out);
    bool number(double& out);
    // Several numbers in a row, in one call: true when all of them are numbers. False, and
    // nothing consumed, otherwise; the values may then be partly written.
    bool numbers(std::initializer_list<double*> outs);
    bool integer(long& out);
    bool integer(int& out);
    // An atom equal to `word`.
    bool symbol(std::string_view word);

    // Consumes one element: an atom, a string or a whole list. False at a ')' or the end.
    bool skip();
    // Consumes the rest of the current list and its ')'. False if the text ends first.
    bool skipToClose();

    bool failed() const { return M_failed; }
    bool atEnd() const { return peek().kind == Kind::End; }
    std::size_t offset() const { return M_pos; }
    std::string_view text() const { return M_text; }

  private:
    Token scan(std::size_t& pos) const;
    // Consumes the next token if it is `c`, '(' or ')'.
    bool takeParenthesis(char c);
    // The end of the number that `convert` reads in place from the token after `pos`, when
    // the token is that number and nothing more; null otherwise. A number's digits are read
    // once, by the conversion. `value` may be written even when null is returned.
    template <typename T, typename Convert>
    const char* convertAt(std::size_t pos, T& value, Convert convert) const;
    // Consumes the next token if it is a number that `convert` reads.
    template <typename T, typename Convert>
    bool takeNumber(T& out, Convert convert);

    std::string_view M_text;
    std::size_t M_pos = 0;
    bool M_failed = false;
};

}  // namespace rcsc

// The helpers a parser calls for nearly every token are inline.
#include <rcsc/protocol/sexp_reader_inl.h>

#endif
