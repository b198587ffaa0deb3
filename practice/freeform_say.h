// The coach's (say (freeform "TEXT")) command as the server's CLang parser reads it.
#ifndef PRACTICE_FREEFORM_SAY_H
#define PRACTICE_FREEFORM_SAY_H

#include <string>
#include <string_view>

namespace practice {

// True, with the text in `out`, when `command` (the datagram up to its first NUL) is
// exactly "(say (freeform "TEXT"))", blanks allowed between the tokens and after the end,
// and TEXT is 1 .. `max_length` characters from "0-9A-Za-z().+-*/?<>_" and blank. Any
// other text, including other CLang messages and trailing junk, is a parse failure.
bool parseFreeformSay(std::string_view command, std::size_t max_length, std::string& out);

}  // namespace practice

#endif
