/*
 * Runs the parser over a table of accepted and rejected commands, with a limit of 128 characters
 * that is tested on both sides: 128 pass, 129 fail.
 */
#include "practice/freeform_say.h"

#include <gtest/gtest.h>

namespace practice {
namespace {

TEST(ParseFreeformSay, TakesOnlyAWellFormedFreeform) {
    // The raw strings with the x delimiter contain )" before their end, which would close a plain
    // R"( literal too early.
    const struct {
        std::string command;
        bool ok;
        std::string text;
    } cases[] = {
        {R"((say (freeform "test")))", true, "test"},
        {R"x((say (freeform "(player_types (1 0)(2 -1)(3 17))")))x", true,
         "(player_types (1 0)(2 -1)(3 17))"},
        {"(say\n ( freeform  \"a b\" ) )  ", true, "a b"},
        {R"((say (freeform "0-9 A+Z a*z ./?<>_")))", true, "0-9 A+Z a*z ./?<>_"},
        {R"((say (freeform "")))", false, ""},
        {R"((say (freeform "no, commas")))", false, ""},
        {R"x((say (freeform "quote"" ")))x", false, ""},
        {R"((say (freeform "test")) junk)", false, ""},
        {R"((say (freeform "test"))", false, ""},
        {R"((say (freeform test)))", false, ""},
        {"(say hello)", false, ""},
        {R"((say (info (6000 (true) "x"))))", false, ""},
        {"(say (freeform \"caf\xc3\xa9\"))", false, ""},
        {"(say (freeform \"" + std::string(128, 'x') + "\"))", true, std::string(128, 'x')},
        {"(say (freeform \"" + std::string(129, 'x') + "\"))", false, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(parseFreeformSay(c.command, 128, text), c.ok) << c.command;
        // The text is compared only after a success; for rejected commands the table's empty text
        // is just a filler.
        if (c.ok) {
            EXPECT_EQ(text, c.text);
        }
    }
}

}  // namespace
}  // namespace practice
