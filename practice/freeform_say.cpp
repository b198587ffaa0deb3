/*
 * Reads the command from left to right with a cursor that skips blanks before each token, then
 * checks the length and characters of the quoted text. The caller's string is written only after
 * every check has passed, so a failed parse leaves it as it was.
 */
#include "practice/freeform_say.h"

#include <cctype>
#include <cstring>

namespace practice {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The NUL needs its own test because strchr() also finds the terminator of the set.
bool isTextChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           (c != '\0' && std::strchr("().+-*/?<>_ ", c) != nullptr);
}

class Cursor {
  public:
    explicit Cursor(std::string_view text) : M_text(text) {}
    void skipBlanks() {
        while (M_pos < M_text.size() && isBlank(M_text[M_pos])) {
            ++M_pos;
        }
    }
    bool take(std::string_view word) {
        skipBlanks();
        // substr() shortens the count at the end of the text, so a truncated command compares
        // unequal instead of reading past it.
        if (M_text.substr(M_pos, word.size()) != word) {
            return false;
        }
        M_pos += word.size();
        return true;
    }
    bool quoted(std::string& out) {
        skipBlanks();
        if (M_pos >= M_text.size() || M_text[M_pos] != '"') {
            return false;
        }
        // There are no escapes: the first quote after the opening one ends the text, and whatever
        // follows must be the closing parentheses.
        const std::size_t close = M_text.find('"', M_pos + 1);
        if (close == std::string_view::npos) {
            return false;
        }
        out.assign(M_text.substr(M_pos + 1, close - M_pos - 1));
        M_pos = close + 1;
        return true;
    }
    bool atEnd() {
        skipBlanks();
        return M_pos >= M_text.size();
    }

  private:
    std::string_view M_text;
    std::size_t M_pos = 0;
};

}  // namespace

bool parseFreeformSay(std::string_view command, std::size_t max_length, std::string& out) {
    Cursor c(command);
    std::string text;
    if (!c.take("(say") || !c.take("(") || !c.take("freeform") || !c.quoted(text) || !c.take(")") ||
        !c.take(")") || !c.atEnd()) {
        return false;
    }
    if (text.empty() || text.size() > max_length) {
        return false;
    }
    for (char ch : text) {
        if (!isTextChar(ch)) {
            return false;
        }
    }
    out = std::move(text);
    return true;
}

}  // namespace practice
