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
    EXPECT_EQ(c.seed, 4294967295u);
    EXPECT_DOUBLE_EQ(c.drop, 0.5);
    EXPECT_TRUE(c.allow_mult_default_type);
    EXPECT_TRUE(c.summary);
    EXPECT_EQ(c.record, "/tmp/x.jsonl");
    EXPECT_EQ(c.force_version, 13);
}

TEST(PracticeOptions, RefusesBadInputWithOneLine) {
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
