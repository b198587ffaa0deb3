/*
 * Checks how the process-wide player_param table starts, takes messages and prints its values
 * back. The tests share one singleton, so the fixture restores the defaults before and after each
 * of them. Expected messages are walked entry by entry with ParamListReader and compared as text
 * with valueText(), which covers the number formatting as well as the parsing; error lines are
 * compared by capturing standard error.
 */
#include <rcsc/param/player_param.h>

#include <rcsc/param/param_list_reader.h>

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace rcsc {
namespace {

// Gives the first player_param message of the capture. When there is none, the failure is recorded
// here and the empty string lets the caller carry on.
std::string capturedPlayerParam(const std::string& capture) {
    for (const std::string& msg : testsupport::receivedMessages(capture)) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (msg.rfind("(player_param ", 0) == 0) {
            return msg;
        }
    }
    ADD_FAILURE() << "no player_param in " << capture;
    return {};
}

class PlayerParamTest : public ::testing::Test {
  protected:
    void SetUp() override { PlayerParam::instance().setDefaults(); }
    // Runs even when an ASSERT ends the test body early, so changed values do not leak into later
    // tests.
    void TearDown() override { PlayerParam::instance().setDefaults(); }

    // Expects parse() to succeed even for messages with bad values, since those only add lines to
    // the returned text.
    static std::string parseCapturingErrors(std::string_view msg) {
        testing::internal::CaptureStderr();
        EXPECT_TRUE(PlayerParam::instance().parse(msg));
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(PlayerParamTest, DefaultsAreTheServers) {
    // The server's default line, but for the seed: -1 until the server tells which it used.
    const char* const defaults =
        "(player_param (allow_mult_default_type 0)(catchable_area_l_stretch_max 1.3)"
        "(catchable_area_l_stretch_min 1)(dash_power_rate_delta_max 0)"
        "(dash_power_rate_delta_min 0)(effort_max_delta_factor -0.004)"
        "(effort_min_delta_factor -0.004)(extra_stamina_delta_max 50)"
        "(extra_stamina_delta_min 0)(foul_detect_probability_delta_factor 0)"
        "(inertia_moment_delta_factor 25)(kick_power_rate_delta_max 0)"
        "(kick_power_rate_delta_min 0)(kick_rand_delta_factor 1)(kickable_margin_delta_max 0.1)"
        "(kickable_margin_delta_min -0.1)(new_dash_power_rate_delta_max 0.0008)"
        "(new_dash_power_rate_delta_min -0.0012)(new_stamina_inc_max_delta_factor -6000)"
        "(player_decay_delta_max 0.1)(player_decay_delta_min -0.1)"
        "(player_size_delta_factor -100)(player_speed_max_delta_max 0)"
        "(player_speed_max_delta_min 0)(player_types 18)(pt_max 1)(random_seed -1)"
        "(stamina_inc_max_delta_factor 0)(subs_max 3))";
    ParamListReader reader(defaults, "player_param");
    ParamEntryText e;
    std::size_t n = 0;
    while (reader.next(e)) {
        // An entry the table does not know gives an empty text and fails here.
        EXPECT_EQ(PlayerParam::i().valueText(e.name), e.raw) << e.name;
        ++n;
    }
    // Guards against a reader that stops early, which would let the loop above pass with few or no
    // comparisons.
    EXPECT_EQ(n, 29u);
    EXPECT_EQ(PlayerParam::entryCount(), 29u);
    const PlayerParam& pp = PlayerParam::i();
    EXPECT_EQ(pp.playerTypes(), 18);
    EXPECT_EQ(pp.subsMax(), 3);
    EXPECT_EQ(pp.ptMax(), 1);
    EXPECT_FALSE(pp.allowMultDefaultType());
    EXPECT_EQ(pp.randomSeed(), -1);
    EXPECT_EQ(pp.newStaminaIncMaxDeltaFactor(), -6000.0);
}

TEST_F(PlayerParamTest, ParsesEveryVersionOfTheRealCaptures) {
    for (int version = 13; version <= 19; ++version) {
        const std::string capture = "init-v" + std::to_string(version) + ".coach.jsonl.gz";
        SCOPED_TRACE(capture);
        // Values the v13 list does not carry must survive it.
        ASSERT_TRUE(PlayerParam::instance().parse(
            "(player_param (kick_power_rate_delta_max 0.5)(catchable_area_l_stretch_max 2))"));
        const std::string msg = capturedPlayerParam(capture);
        EXPECT_EQ(parseCapturingErrors(msg), "");
        ParamListReader reader(msg, "player_param");
        ParamEntryText e;
        std::size_t n = 0;
        while (reader.next(e)) {
            EXPECT_EQ(PlayerParam::i().valueText(e.name), e.raw) << e.name;
            ++n;
        }
        // The v13 list lacks five entries: 29 - 5 = 24.
        EXPECT_EQ(n, version == 13 ? 24u : 29u);
        // formatList() prints all 29 entries, so a shorter message could not match it.
        if (n == PlayerParam::entryCount()) {
            EXPECT_EQ(PlayerParam::i().formatList(), msg);  // byte for byte
        }
        const PlayerParam& pp = PlayerParam::i();
        EXPECT_EQ(pp.randomSeed(), 42);
        EXPECT_EQ(pp.playerTypes(), 18);
        EXPECT_EQ(pp.subsMax(), 3);
        EXPECT_EQ(pp.playerDecayDeltaMax(), 0.1);
        // For v13 the 0.5 and 2 set at the top of the loop remain; later lists carry both entries
        // and overwrite them.
        EXPECT_EQ(pp.kickPowerRateDeltaMax(), version == 13 ? 0.5 : 0.0);
        EXPECT_EQ(pp.catchableAreaLStretchMax(), version == 13 ? 2.0 : 1.3);
    }
}

TEST_F(PlayerParamTest, BadValuesKeepThePreviousValueAndWriteOneLine) {
    // Good entries stand between and after the bad ones, so this also shows that a bad value does
    // not stop the rest from being read.
    EXPECT_EQ(parseCapturingErrors("(player_param (subs_max many)(pt_max 2)(random_seed 1.5)"
                                   "(allow_mult_default_type 3)(player_types 20))"),
              "coach: player_param: bad value for subs_max: \"many\"\n"
              "coach: player_param: bad value for random_seed: \"1.5\"\n"
              "coach: player_param: bad value for allow_mult_default_type: \"3\"\n");
    const PlayerParam& pp = PlayerParam::i();
    EXPECT_EQ(pp.subsMax(), 3);
    EXPECT_EQ(pp.ptMax(), 2);
    EXPECT_EQ(pp.randomSeed(), -1);
    EXPECT_FALSE(pp.allowMultDefaultType());
    EXPECT_EQ(pp.playerTypes(), 20);
}

// A type count no server runs with would have the world model keep a tally of billions of
// types (a fuzzer sent 2000000000): refused like any bad value. Large pt_max and subs_max
// are harmless and kept.
TEST_F(PlayerParamTest, PlayerTypesBeyondTheLimitAreRefused) {
    // 2000000000 still fits a 32-bit int, so it is the limit that refuses it, not a failed integer
    // conversion.
    EXPECT_EQ(parseCapturingErrors("(player_param (player_types 2000000000)(pt_max 100000000))"),
              "coach: player_param: bad value for player_types: \"2000000000\"\n");
    EXPECT_EQ(PlayerParam::i().playerTypes(), 18);
    EXPECT_EQ(PlayerParam::i().ptMax(), 100000000);
    // The limit itself is accepted: 1000 passes and 1001 is refused, leaving 1000 rather than the
    // default 18.
    const int limit = PlayerParam::MAX_PLAYER_TYPES;
    EXPECT_EQ(parseCapturingErrors("(player_param (player_types " + std::to_string(limit) + "))"),
              "");
    EXPECT_EQ(PlayerParam::i().playerTypes(), limit);
    EXPECT_EQ(
        parseCapturingErrors("(player_param (player_types " + std::to_string(limit + 1) + "))"),
        "coach: player_param: bad value for player_types: \"" + std::to_string(limit + 1) + "\"\n");
    EXPECT_EQ(PlayerParam::i().playerTypes(), limit);
}

}  // namespace
}  // namespace rcsc
