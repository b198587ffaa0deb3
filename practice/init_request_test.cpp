/*
 * Checks how parseInitRequest() turns the text of an init message into a result code, a team name,
 * a coach name and a version. One test runs a table of texts that must parse and compares all four
 * outputs; the other runs texts that must be refused and compares the result code alone. Rows
 * share their assertion lines, so the text is streamed into the table checks to tell which row
 * failed.
 */
#include "practice/init_request.h"

#include <gtest/gtest.h>

namespace practice {
namespace {

using Result = InitRequest::Result;

TEST(ParseInitRequest, AcceptsTheServersGrammar) {
    // A text with no version clause parses here when it carries a coach name, and then yields
    // version 5.0.
    const struct {
        const char* text;
        const char* team;
        const char* coach;
        double version;
    } cases[] = {
        {"(init Alpha (version 19))", "Alpha", "", 19.0},
        {"(init Alpha coachy (version 19))", "Alpha", "coachy", 19.0},
        {"(init Alpha coachy)", "Alpha", "coachy", 5.0},
        {"(init Alpha (version 19.9))", "Alpha", "", 19.9},
        {"(init Alpha (version 13))\n", "Alpha", "", 13.0},
        {"(init  Alpha   (version  15 ) )", "Alpha", "", 15.0},
        // glibc reads "+-_" as the range '+'..'_': these pass the server's name class.
        {"(init A.b:c<d@[e] (version 19))", "A.b:c<d@[e]", "", 19.0},
        // A name longer than 15 characters goes on as the coach name.
        {"(init ABCDEFGHIJKLMNOPQ (version 19))", "ABCDEFGHIJKLMNO", "PQ", 19.0},
        {"(init Alpha (version 25))", "Alpha", "", 25.0},  // refused later, by the server
    };
    for (const auto& c : cases) {
        const InitRequest r = parseInitRequest(c.text);
        // EXPECT, unlike ASSERT, goes on after a failure, so one run reports all the rows that are
        // wrong.
        EXPECT_EQ(r.result, Result::Ok) << c.text;
        EXPECT_EQ(r.team, c.team) << c.text;
        EXPECT_EQ(r.coach, c.coach) << c.text;
        EXPECT_DOUBLE_EQ(r.version, c.version) << c.text;
    }
}

TEST(ParseInitRequest, RefusesWhatTheServerRefuses) {
    // The code tells where parsing stopped: a bad character in the team name spoils the form, one
    // in the coach name has its own code.
    const struct {
        const char* text;
        Result result;
    } cases[] = {
        {"(init Alpha)", Result::IllegalCommandForm},  // the server's quirk
        {" (init Alpha (version 19))", Result::IllegalCommandForm},
        {"(init)", Result::IllegalCommandForm},
        {"(init (version 19))", Result::IllegalCommandForm},
        {"(INIT Alpha (version 19))", Result::IllegalCommandForm},
        {"(init Alpha (version))", Result::IllegalCommandForm},
        {"(init Alpha (version 19", Result::IllegalCommandForm},
        {"(init Alpha (versio 19))", Result::IllegalCommandForm},
        {"(init Alpha!)", Result::IllegalCommandForm},
        {"(init Alpha coach!y (version 19))", Result::IllegalCoachName},
        {"(init Alpha (version 19) junk)", Result::IllegalClientVersion},
        {"(init Alpha (version 4.9))", Result::IllegalClientVersion},
        {"(init Alpha (version -3))", Result::IllegalClientVersion},
        {"(init Alpha (version nan))", Result::IllegalClientVersion},
        {"", Result::IllegalCommandForm},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseInitRequest(c.text).result, c.result) << c.text;
    }
    // The two lengths straddle the limit on a coach name: 127 characters pass, 128 do not.
    const std::string long_coach = "(init Alpha " + std::string(128, 'c') + " (version 19))";
    EXPECT_EQ(parseInitRequest(long_coach).result, Result::IllegalCoachName);
    const std::string max_coach = "(init Alpha " + std::string(127, 'c') + " (version 19))";
    EXPECT_EQ(parseInitRequest(max_coach).result, Result::Ok);
}

}  // namespace
}  // namespace practice
