/*
 * Pins down the command-line parser through its results alone: a test hands parsePracticeOptions()
 * an argument list without the program name, then looks at the returned flag, the filled
 * PracticeConfig and the error text. Two tests cover accepted input, plain values first and fault
 * options second, and the third covers refusals. They share no state, because each parse starts
 * from a freshly defaulted config.
 */
#include "practice/practice_config.h"

#include <gtest/gtest.h>

namespace practice {
namespace {

TEST(PracticeOptions, ReadsEveryFormOfValue) {
    PracticeConfig c;
    std::string error;
    ASSERT_TRUE(
        parsePracticeOptions({"--port", "0", "--team_l=Alpha", "--synch", "on", "--half_time", "30",
                              "--seed", "4294967295", "--drop", "0.5", "--allow_mult_default_type",
                              "1", "--summary", "--record", "/tmp/x.jsonl", "--version", "13"},
                             c, error))
        << error;
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.team_l, "Alpha");
    EXPECT_TRUE(c.synch);
    EXPECT_DOUBLE_EQ(c.half_time, 30.0);
    // 4294967295 is 2^32 - 1, the largest seed a 32-bit field can hold; the refusal test tries the
    // next number up.
    EXPECT_EQ(c.seed, 4294967295u);
    EXPECT_DOUBLE_EQ(c.drop, 0.5);
    EXPECT_TRUE(c.allow_mult_default_type);
    EXPECT_TRUE(c.summary);
    EXPECT_EQ(c.record, "/tmp/x.jsonl");
    EXPECT_EQ(c.force_version, 13);
}

TEST(PracticeOptions, ReadsTheFaultsOnNamedDatagrams) {
    PracticeConfig c;
    std::string error;
    ASSERT_TRUE(parsePracticeOptions(
        {"--lose", "(init l ok)", "--damage", "referee play_on@700", "--lose_command", "(eye on)",
         "--damage_command", "(change_player_type # #)@12", "--fault_init", "on", "--coach_late",
         "150", "--race", "3@700", "--lose", "a@b"},
        c, error))
        << error;
    // This has to be an ASSERT: the loop below indexes `expected` by the size of the parsed list,
    // so a sixth entry would read past the end of the array.
    ASSERT_EQ(c.named_faults.size(), 5u);
    const struct {
        NamedFault::Kind kind;
        bool command;
        const char* text;
        long from;
    } expected[] = {
        {NamedFault::Kind::Lose, false, "(init l ok)", 0},
        {NamedFault::Kind::Damage, false, "referee play_on", 700},
        {NamedFault::Kind::Lose, true, "(eye on)", 0},
        {NamedFault::Kind::Damage, true, "(change_player_type # #)", 12},
        {NamedFault::Kind::Lose, false, "a@b", 0},  // no cycle after the @: all text
    };
    for (std::size_t i = 0; i < c.named_faults.size(); ++i) {
        EXPECT_EQ(c.named_faults[i].kind, expected[i].kind) << i;
        EXPECT_EQ(c.named_faults[i].command, expected[i].command) << i;
        EXPECT_EQ(c.named_faults[i].text, expected[i].text) << i;
        EXPECT_EQ(c.named_faults[i].from_cycle, expected[i].from) << i;
    }
    EXPECT_TRUE(c.fault_init);
    EXPECT_EQ(c.coach_late, 150);
    EXPECT_EQ(c.race, 3);
    EXPECT_EQ(c.race_from, 700);
}

TEST(PracticeOptions, RefusesBadInputWithOneLine) {
    // Several cases sit just outside a limit, such as port 65536. "nan" needs its own case because
    // it compares false with both bounds of a range. The `--team_r` case repeats the default left
    // name, so two equal team names are refused.
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port"},
        {"--port", "12x"},
        {"--nope"},
        {"positional"},
        {"--synch", "maybe"},
        {"--drop", "1.5"},
        {"--drop", "nan"},
        {"--half_time", "0"},
        {"--team_l", ""},
        {"--team_l", "has space"},
        {"--team_l", "ABCDEFGHIJKLMNOP"},
        {"--team_r", "Tavoraskel"},
        {"--summary=yes"},
        {"--version", "3"},
        {"--version", "20"},
        {"--seed", "4294967296"},
        {"--cycle_ms", "0"},
        {"--record", ""},
        {"--lose", ""},
        {"--race", "3@soon"},
        {"--race", "-1"},
        {"--coach_late", "-5"},
    };
    for (const auto& args : cases) {
        PracticeConfig c;
        std::string error;
        EXPECT_FALSE(parsePracticeOptions(args, c, error)) << args[0];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace practice
