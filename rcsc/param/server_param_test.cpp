/*
 * Checks that the parameter table starts with the server's defaults, takes over what a message
 * holds, and reports what it cannot read. Expected values come from one literal default line and
 * from recorded server messages: captured() picks a message, entriesOf() splits it into names and
 * raw value texts, and these are compared with what the table prints back. The tests all work on
 * the same process-wide table, so the fixture resets it around each test, and loops that need a
 * known start reset it again per case. Error reporting is tested by capturing standard error
 * around a parse and comparing the text exactly.
 */
#include <rcsc/param/server_param.h>

#include <rcsc/param/param_list_reader.h>
#include <rcsc/param/player_param.h>

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rcsc {
namespace {

// rcssserver 19's server_param with its compiled-in defaults, as a v19 coach receives it.
const char* const kDefaultLine =
    R"((server_param )"
    R"((audio_cut_dist 50)(auto_mode 0)(back_dash_rate 0.7)(back_passes 1)(ball_accel_max 2.7))"
    R"((ball_decay 0.94)(ball_rand 0.05)(ball_size 0.085)(ball_speed_max 3)(ball_stuck_area 3))"
    R"((ball_weight 0.2)(catch_ban_cycle 5)(catch_probability 1)(catchable_area_l 1.2))"
    R"((catchable_area_w 1)(ckick_margin 1)(clang_advice_win 1)(clang_define_win 1))"
    R"((clang_del_win 1)(clang_info_win 1)(clang_mess_delay 50)(clang_mess_per_cycle 1))"
    R"((clang_meta_win 1)(clang_rule_win 1)(clang_win_size 300)(coach 0)(coach_port 6001))"
    R"((coach_w_referee 0)(connect_wait 300)(control_radius 2)(dash_angle_step 1))"
    R"((dash_power_rate 0.006)(dist_noise_rate 0.0125)(drop_ball_time 100)(effort_dec 0.005))"
    R"((effort_dec_thr 0.3)(effort_inc 0.01)(effort_inc_thr 0.6)(effort_init 1)(effort_min 0.6))"
    R"((extra_half_time 100)(extra_stamina 50)(fixed_teamname_l "")(fixed_teamname_r ""))"
    R"((focus_dist_noise_rate 0.0125)(forbid_kick_off_offside 1)(foul_cycles 5))"
    R"((foul_detect_probability 0.5)(foul_exponent 10)(free_kick_faults 1))"
    R"((freeform_send_period 20)(freeform_wait_period 600)(fullstate_l 0)(fullstate_r 0))"
    R"((game_log_compression 0)(game_log_dated 1)(game_log_dir "./")(game_log_fixed 0))"
    R"((game_log_fixed_name "rcssserver")(game_log_version 6)(game_logging 1))"
    R"((game_over_wait 100)(goal_width 14.02)(goalie_max_moves 2)(golden_goal 0)(half_time 300))"
    R"((hear_decay 1)(hear_inc 1)(hear_max 1)(illegal_defense_dist_x 16.5))"
    R"((illegal_defense_duration 20)(illegal_defense_number 0)(illegal_defense_width 40.32))"
    R"((inertia_moment 5)(keepaway 0)(keepaway_length 20)(keepaway_log_dated 1))"
    R"((keepaway_log_dir "./")(keepaway_log_fixed 0)(keepaway_log_fixed_name "rcssserver"))"
    R"((keepaway_logging 1)(keepaway_start -1)(keepaway_width 20)(kick_off_wait 100))"
    R"((kick_power_rate 0.027)(kick_rand 0.1)(kick_rand_factor_l 1)(kick_rand_factor_r 1))"
    R"((kickable_margin 0.7)(land_dist_noise_rate 0.00125)(land_focus_dist_noise_rate 0.00125))"
    R"((landmark_file "~/.rcssserver-landmark.xml")(log_date_format "%Y%m%d%H%M%S-"))"
    R"((log_times 0)(max_back_tackle_power 0)(max_catch_angle 90)(max_dash_angle 180))"
    R"((max_dash_power 100)(max_goal_kicks 3)(max_tackle_power 100)(maxmoment 180))"
    R"((maxneckang 90)(maxneckmoment 180)(maxpower 100)(min_catch_angle -90))"
    R"((min_dash_angle -180)(min_dash_power 0)(minmoment -180)(minneckang -90))"
    R"((minneckmoment -180)(minpower -100)(nr_extra_halfs 2)(nr_normal_halfs 2))"
    R"((offside_active_area_size 2.5)(offside_kick_margin 9.15)(olcoach_port 6002))"
    R"((old_coach_hear 0)(pen_allow_mult_kicks 1)(pen_before_setup_wait 10))"
    R"((pen_coach_moves_players 1)(pen_dist_x 42.5)(pen_max_extra_kicks 5))"
    R"((pen_max_goalie_dist_x 14)(pen_nr_kicks 5)(pen_random_winner 0)(pen_ready_wait 10))"
    R"((pen_setup_wait 70)(pen_taken_wait 150)(penalty_shoot_outs 1)(player_accel_max 1))"
    R"((player_decay 0.4)(player_rand 0.1)(player_size 0.3)(player_speed_max 1.05))"
    R"((player_speed_max_min 0.75)(player_weight 60)(point_to_ban 5)(point_to_duration 20))"
    R"((port 6000)(prand_factor_l 1)(prand_factor_r 1)(profile 0)(proper_goal_kicks 0))"
    R"((quantize_step 0.1)(quantize_step_l 0.01)(record_messages 0)(recover_dec 0.002))"
    R"((recover_dec_thr 0.3)(recover_init 1)(recover_min 0.5)(recv_step 10))"
    R"((red_card_probability 0)(say_coach_cnt_max 128)(say_coach_msg_size 128)(say_msg_size 10))"
    R"((send_comms 0)(send_step 150)(send_vi_step 100)(sense_body_step 100)(side_dash_rate 0.4))"
    R"((simulator_step 100)(slow_down_factor 1)(slowness_on_top_for_left_team 1))"
    R"((slowness_on_top_for_right_team 1)(stamina_capacity 130600)(stamina_inc_max 45))"
    R"((stamina_max 8000)(start_goal_l 0)(start_goal_r 0)(stopped_ball_vel 0.01))"
    R"((synch_micro_sleep 1)(synch_mode 0)(synch_offset 60)(synch_see_offset 0))"
    R"((tackle_back_dist 0)(tackle_cycles 10)(tackle_dist 2)(tackle_exponent 6))"
    R"((tackle_power_rate 0.027)(tackle_rand_factor 2)(tackle_width 1.25))"
    R"((team_actuator_noise 0)(team_l_start "")(team_r_start "")(text_log_compression 0))"
    R"((text_log_dated 1)(text_log_dir "./")(text_log_fixed 0))"
    R"((text_log_fixed_name "rcssserver")(text_logging 1)(use_offside 1)(verbose 0))"
    R"((visible_angle 90)(visible_distance 3)(wind_ang 0)(wind_dir 0)(wind_force 0))"
    R"((wind_none 0)(wind_rand 0)(wind_random 0)))";

// Gives the first message of the capture that starts with an opening parenthesis and `head`. Only
// that prefix is compared, so a head that is the beginning of a longer message name would match
// that one too.
std::string captured(const std::string& capture, std::string_view head) {
    for (const std::string& msg : testsupport::receivedMessages(capture)) {
        if (msg.compare(0, head.size() + 1, "(" + std::string(head)) == 0) {
            return msg;
        }
    }
    // ADD_FAILURE marks the test failed but lets it run on; the ASSERT macros return without a
    // value and so cannot be used in a function that returns a string. The caller then goes on
    // with an empty message.
    ADD_FAILURE() << "no " << head << " in " << capture;
    return {};
}

// The (NAME VALUE) entries of a parameter list, value texts as written.
std::vector<std::pair<std::string, std::string>> entriesOf(std::string_view msg,
                                                           std::string_view head) {
    std::vector<std::pair<std::string, std::string>> out;
    ParamListReader reader(msg, head);
    ParamEntryText e;
    while (reader.next(e)) {
        // Name and value are copied into strings of their own, so the list stays valid whatever
        // becomes of `msg` or of the reader's entry. The raw text keeps the quotes of a string,
        // which is what valueText() prints: an empty string is the two characters "".
        out.emplace_back(std::string(e.name), std::string(e.raw));
    }
    // Asked only after the loop has drained the reader: a list that broke off would otherwise pass
    // here as a shorter but good one.
    EXPECT_TRUE(reader.complete());
    return out;
}

// Keeps tests independent of their order although they share one table. Tests may leave any values
// behind, as long as they change the table only through ServerParam.
class ServerParamTest : public ::testing::Test {
  protected:
    void SetUp() override { ServerParam::instance().setDefaults(); }
    // Resetting afterwards as well keeps other suites in the same process from seeing values
    // parsed here.
    void TearDown() override { ServerParam::instance().setDefaults(); }

    // Parses `msg`, returning what it wrote on standard error.
    static std::string parseCapturingErrors(std::string_view msg, bool* result = nullptr) {
        // The capture has to be started before parse() and ended by GetCapturedStderr() below.
        // Google Test allows one capture of standard error at a time, so this helper must not be
        // called while another is open.
        testing::internal::CaptureStderr();
        const bool ok = ServerParam::instance().parse(msg);
        if (result != nullptr) {
            *result = ok;
        }
        return testing::internal::GetCapturedStderr();
    }
};

// Compares the compiled-in defaults with the literal line in three ways: entry by entry through
// valueText(), as a whole through formatList(), and through typed accessors. The first names the
// entry that differs; the second also fixes the order and the punctuation.
TEST_F(ServerParamTest, DefaultsAreTheServersCompiledInValues) {
    const ServerParam& sp = ServerParam::i();
    const auto defaults = entriesOf(kDefaultLine, "server_param");
    // Fatal, since a literal that was split wrongly would make the comparisons below meaningless.
    ASSERT_EQ(defaults.size(), 200u);
    EXPECT_EQ(ServerParam::entryCount(), 200u);
    for (const auto& [name, value] : defaults) {
        EXPECT_EQ(sp.valueText(name), value) << name;
    }
    // And the whole table prints as the server's own line.
    EXPECT_EQ(sp.formatList(), kDefaultLine);
    // The accessors read the same members, with the kinds the server uses.
    EXPECT_EQ(sp.staminaMax(), 8000.0);
    EXPECT_EQ(sp.halfTime(), 300);
    // 300 s x 1000 / 100 ms = 3000 cycles; the extra half's 100 s give 1000 in the same way.
    EXPECT_EQ(sp.actualHalfTime(), 3000);
    EXPECT_EQ(sp.actualExtraHalfTime(), 1000);
    EXPECT_EQ(sp.simulatorStep(), 100);
    EXPECT_FALSE(sp.synchMode());
    EXPECT_TRUE(sp.penaltyShootOuts());
    EXPECT_EQ(sp.olcoachPort(), 6002);
    EXPECT_EQ(sp.sayCoachCountMax(), 128);
    // Exact comparison of reals works here because the expected side does the same multiplication
    // on the same two doubles.
    EXPECT_EQ(sp.recoverDecThrValue(), 0.3 * 8000.0);
    EXPECT_EQ(sp.effortIncThrValue(), 0.6 * 8000.0);
    EXPECT_EQ(sp.fixedTeamNameLeft(), "");
    EXPECT_EQ(sp.gameLogDir(), "./");
    EXPECT_EQ(sp.logDateFormat(), "%Y%m%d%H%M%S-");
    // An unknown name gives no text at all, whereas a known but empty string entry gives a pair of
    // quotes, so the two can be told apart.
    EXPECT_EQ(sp.valueText("no_such_param"), "");
}

// Runs one recorded message per case through parse() and reads it back. The entry count guards
// against a capture that was swapped or shortened, and the cycle count checks a value derived from
// the parsed ones, such as 10 s at 100 ms giving 100.
TEST_F(ServerParamTest, ParsesEveryVersionOfTheRealCaptures) {
    struct Case {
        const char* capture;
        std::size_t entries;
        int half_time_cycles;
    };
    const Case cases[] = {
        {"init-v13.coach.jsonl.gz", 182, 100}, {"init-v14.coach.jsonl.gz", 187, 100},
        {"init-v15.coach.jsonl.gz", 188, 100}, {"init-v16.coach.jsonl.gz", 194, 100},
        {"init-v17.coach.jsonl.gz", 196, 100}, {"init-v18.coach.jsonl.gz", 196, 100},
        {"init-v19.coach.jsonl.gz", 200, 100}, {"rcss19-ht200.coach.jsonl.gz", 200, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        // Without this reset, an entry that one capture lacks would still hold the value of the
        // capture before it.
        ServerParam::instance().setDefaults();
        const std::string msg = captured(c.capture, "server_param");
        bool ok = false;
        EXPECT_EQ(parseCapturingErrors(msg, &ok), "");
        EXPECT_TRUE(ok);
        const auto entries = entriesOf(msg, "server_param");
        EXPECT_EQ(entries.size(), c.entries);
        // Every value reads back as the server wrote it.
        for (const auto& [name, value] : entries) {
            EXPECT_EQ(ServerParam::i().valueText(name), value) << name;
        }
        // formatList() prints the full table, so only a message that has all 200 entries can equal
        // it. The 182 entries of version 13 would differ by the 18 that the table adds.
        if (c.entries == ServerParam::entryCount()) {
            EXPECT_EQ(ServerParam::i().formatList(), msg);  // byte for byte
        }
        const ServerParam& sp = ServerParam::i();
        EXPECT_EQ(sp.actualHalfTime(), c.half_time_cycles);
        // These values show that the message was really applied: apart from staminaMax() and
        // playerSpeedMax(), each one expected from here on differs from its default, for example
        // 16002 against 6002 for the online coach port.
        EXPECT_TRUE(sp.synchMode());
        EXPECT_TRUE(sp.autoMode());
        EXPECT_EQ(sp.olcoachPort(), 16002);
        EXPECT_EQ(sp.nrExtraHalfs(), 0);
        EXPECT_FALSE(sp.penaltyShootOuts());
        EXPECT_EQ(sp.kickOffWait(), 30);
        EXPECT_EQ(sp.staminaMax(), 8000.0);
        EXPECT_EQ(sp.playerSpeedMax(), 1.05);
        EXPECT_EQ(sp.textLogDir(), "./log");
    }
}

TEST_F(ServerParamTest, EntriesAVersionDoesNotSendKeepTheirValues) {
    // v13 has neither the foul parameters (v14) nor the team name aliases (v16) nor the
    // vision noise (v19): whatever was there before stays.
    ASSERT_TRUE(ServerParam::instance().parse(
        R"((server_param (foul_cycles 7)(fixed_teamname_l "Alias")(dist_noise_rate 0.5)))"));
    EXPECT_EQ(parseCapturingErrors(captured("init-v13.coach.jsonl.gz", "server_param")), "");
    // Refers to the one table itself, so the checks after the second message below see its new
    // values through the same reference.
    const ServerParam& sp = ServerParam::i();
    EXPECT_EQ(sp.foulCycles(), 7);
    EXPECT_EQ(sp.fixedTeamNameLeft(), "Alias");
    EXPECT_EQ(sp.distNoiseRate(), 0.5);
    // The default is 300, so 10 proves that the message was read and that the three values above
    // survived a real update.
    EXPECT_EQ(sp.halfTime(), 10);

    // v16 brings the aliases, empty in the capture.
    EXPECT_EQ(parseCapturingErrors(captured("init-v16.coach.jsonl.gz", "server_param")), "");
    // An entry that is sent with an empty string replaces the old value; only an entry that is
    // left out keeps it. The noise rate below is still absent from this message and stays at 0.5.
    EXPECT_EQ(sp.fixedTeamNameLeft(), "");
    EXPECT_EQ(sp.distNoiseRate(), 0.5);
}

// Saves the table, changes one real, one string, one integer and one flag, and restores it. Both
// the saved form and the printed text must match afterwards.
TEST_F(ServerParamTest, SavedValuesComeBackExactlyWithoutText) {
    ServerParam& sp = ServerParam::instance();
    ASSERT_TRUE(sp.parse(captured("rcss19-ht200.coach.jsonl.gz", "server_param")));
    const ParamValues saved = sp.saveValues();
    const std::string printed = sp.formatList();

    // Every kind of entry away from the saved value, a zero by its sign alone among them.
    ASSERT_TRUE(sp.parse(
        R"((server_param (wind_dir -0)(text_log_dir "elsewhere")(half_time 7)(synch_mode 0)))"));
    const ParamValues changed = sp.saveValues();
    EXPECT_NE(changed, saved);
    // Only wind_dir changes here, from -0 to 0, so the inequality below rests on the sign alone.
    // Comparing the two as plain doubles would call them equal, and a restore that lost the sign
    // would go unnoticed.
    ASSERT_TRUE(sp.parse("(server_param (wind_dir 0))"));
    EXPECT_NE(sp.saveValues(), changed);  // -0 is not 0

    ASSERT_TRUE(sp.restoreValues(saved));
    EXPECT_EQ(sp.saveValues(), saved);
    EXPECT_EQ(sp.formatList(), printed);

    // Another table's values are not these.
    EXPECT_FALSE(sp.restoreValues(PlayerParam::i().saveValues()));
    // A default-constructed set of values is refused just like another table's. The check below
    // shows that neither refusal touched the table.
    EXPECT_FALSE(sp.restoreValues(ParamValues{}));
    EXPECT_EQ(sp.saveValues(), saved);
}

// Checks the conversion from seconds to cycles: half_time x 1000 / simulator_step, rounded to the
// nearest integer. For example, 1 s at 30 ms is 33.3 and gives 33, and a negative half time stays
// negative.
TEST_F(ServerParamTest, HalfTimeInCyclesFollowsTheStep) {
    struct Case {
        int half_time;  // seconds
        int step;       // ms
        int cycles;
    };
    // The last case would be 2000000000 x 1000 / 1 = 2 x 10^12 cycles, which does not fit an int;
    // the result is held at the largest one, 2147483647.
    const Case cases[] = {
        {300, 100, 3000}, {300, 50, 6000},
        {10, 50, 200},    {1, 40, 25},
        {1, 80, 13},  // 12.5 rounds to 13
        {1, 30, 33},      {-1, 100, -10},
        {-1, 50, -20},    {0, 100, 0},
        {10, 0, 100},  // no step: the standard 100 ms
        {10, -5, 100},    {2000000000, 1, 2147483647},
    };
    for (const Case& c : cases) {
        // The same seconds go into both kinds of half, so one expected number serves both
        // functions. Each message sets all three entries, which is why no reset is needed between
        // cases.
        const std::string msg = "(server_param (half_time " + std::to_string(c.half_time) +
                                ")(extra_half_time " + std::to_string(c.half_time) +
                                ")(simulator_step " + std::to_string(c.step) + "))";
        ASSERT_TRUE(ServerParam::instance().parse(msg));
        EXPECT_EQ(ServerParam::i().actualHalfTime(), c.cycles) << msg;
        EXPECT_EQ(ServerParam::i().actualExtraHalfTime(), c.cycles) << msg;
    }
}

// Each case puts one unusable entry between two good ones and expects one exact error line, the
// old value kept, and both neighbours read.
TEST_F(ServerParamTest, BadValuesKeepThePreviousValueAndWriteOneLine) {
    struct Case {
        const char* entry;
        const char* line;
    };
    // The raw strings use the delimiter x because some expected lines contain a closing
    // parenthesis followed by a quote, which would end a plain raw string early. The quotes of a
    // string value are not repeated in the report: "8000" is shown with one pair, not two. Too
    // large a number counts as bad rather than being clamped: 1e999 overflows a double,
    // 99999999999 an int.
    const Case cases[] = {
        {"(stamina_max abc)", R"x(coach: server_param: bad value for stamina_max: "abc")x"},
        {R"((stamina_max "8000"))", R"x(coach: server_param: bad value for stamina_max: "8000")x"},
        {"(stamina_max)", R"x(coach: server_param: bad value for stamina_max: "")x"},
        {"(stamina_max 1 2)", R"x(coach: server_param: bad value for stamina_max: "1 2")x"},
        {"(stamina_max (1))", R"x(coach: server_param: bad value for stamina_max: "(1)")x"},
        {"(stamina_max nan)", R"x(coach: server_param: bad value for stamina_max: "nan")x"},
        {"(stamina_max 1e999)", R"x(coach: server_param: bad value for stamina_max: "1e999")x"},
        {"(half_time 300.5)", R"x(coach: server_param: bad value for half_time: "300.5")x"},
        {"(half_time 99999999999)",
         R"x(coach: server_param: bad value for half_time: "99999999999")x"},
        {"(synch_mode 2)", R"x(coach: server_param: bad value for synch_mode: "2")x"},
        {"(synch_mode yes)", R"x(coach: server_param: bad value for synch_mode: "yes")x"},
        {"(game_log_dir (a b))", R"x(coach: server_param: bad value for game_log_dir: "(a b)")x"},
    };
    for (const Case& c : cases) {
        ServerParam::instance().setDefaults();
        // The entries around the bad one are still read.
        const std::string msg =
            std::string("(server_param (stamina_inc_max 50)") + c.entry + "(ball_size 0.1))";
        bool ok = false;
        EXPECT_EQ(parseCapturingErrors(msg, &ok), std::string(c.line) + "\n") << c.entry;
        // A bad value does not make parse() fail; false is kept for text that is not a
        // server_param list.
        EXPECT_TRUE(ok);
        const ServerParam& sp = ServerParam::i();
        // All four fields that the cases aim at are checked every time, so a bad entry that
        // spilled into another field would show too.
        EXPECT_EQ(sp.staminaMax(), 8000.0) << c.entry;
        EXPECT_EQ(sp.halfTime(), 300) << c.entry;
        EXPECT_FALSE(sp.synchMode()) << c.entry;
        EXPECT_EQ(sp.gameLogDir(), "./") << c.entry;
        // The defaults are 45 and 0.085, so these two prove that reading worked before the bad
        // entry and went on after it.
        EXPECT_EQ(sp.staminaIncMax(), 50.0) << c.entry;
        EXPECT_EQ(sp.ballSize(), 0.1) << c.entry;
    }
}

TEST_F(ServerParamTest, LenientWhereTheMeaningIsPlain) {
    // An integer printed as a real, true / false for a flag, a string without quotes.
    EXPECT_EQ(parseCapturingErrors(
                  "(server_param (half_time 3e+02)(synch_mode true)(game_log_dir /tmp/x))"),
              "");
    // 300 is also the default, so it is the empty error output above that shows 3e+02 was
    // accepted. What counts is that the value is whole: 300.5 is refused for the same entry.
    EXPECT_EQ(ServerParam::i().halfTime(), 300);
    EXPECT_TRUE(ServerParam::i().synchMode());
    EXPECT_EQ(ServerParam::i().gameLogDir(), "/tmp/x");
    // Strings keep blanks and parentheses.
    EXPECT_EQ(parseCapturingErrors(R"((server_param (team_l_start "./start (l).sh")))"), "");
    // The parenthesis inside the quotes must not close the entry, or the text would end after
    // "(l".
    EXPECT_EQ(ServerParam::i().teamLStart(), "./start (l).sh");
}

TEST_F(ServerParamTest, UnknownEntriesAreIgnoredSilently) {
    // The unknown entries take shapes that would be reported for a known number: a nested list, no
    // value, several values. They stay silent, so a newer server's additions cause no noise
    // whatever their form.
    EXPECT_EQ(parseCapturingErrors("(server_param (a_future_param 1)(stamina_max 7000)"
                                   "(another_one \"x\")(nested (1 2))(no_value)(z_last 1 2 3))"),
              "");
    EXPECT_EQ(ServerParam::i().staminaMax(), 7000.0);
}

// Covers text that is not a list, lists that break off, and elements that are not entries. The
// expected stamina_max tells how far reading got: 7000 when its entry was reached, 8000 when the
// default stood.
TEST_F(ServerParamTest, BrokenMessagesNeverCrashAndSayWhatIsWrong) {
    struct Case {
        std::string msg;
        bool result;
        const char* line;  // the one line on standard error; empty: none
        double stamina_max;
    };
    // An open quote swallows everything after it, so in the game_log_dir case the later
    // stamina_max is never seen. Double quotes inside a reported text appear as single ones. The
    // two strings with a NUL inside need an explicit length, since construction from a plain
    // literal would stop there: 33 characters, the NUL, 15 more and the literal's own terminator
    // make 50.
    const Case cases[] = {
        {"", false, R"x(coach: server_param: not a server_param message: "")x", 8000},
        {"garbage", false, R"x(coach: server_param: not a server_param message: "garbage")x", 8000},
        {"(player_param (stamina_max 1))", false,
         R"x(coach: server_param: not a server_param message: "(player_param (stamina_max 1))")x",
         8000},
        {"(server_param", true, "coach: server_param: message ends before its closing ')'", 8000},
        {"(server_param (stamina_max 7000)", true,
         "coach: server_param: message ends before its closing ')'", 7000},
        {"(server_param (stamina_max 7000)(stamina_inc_max 5", true,
         "coach: server_param: message breaks off in entry stamina_inc_max", 7000},
        {"(server_param (stamina_max 7000)(", true,
         R"x(coach: server_param: message breaks off inside an entry: "(")x", 7000},
        {"(server_param (game_log_dir \"abc)(stamina_max 7000))", true,
         R"x(coach: server_param: message breaks off in entry game_log_dir)x", 8000},
        {"(server_param (stamina_max 7000) \"abc", true,
         R"x(coach: server_param: unterminated string: "'abc")x", 7000},
        {"(server_param x (stamina_max 7000))", true,
         R"x(coach: server_param: stray element ignored: "x")x", 7000},
        {"(server_param ((x) 1)(stamina_max 7000))", true,
         R"x(coach: server_param: entry without a name ignored: "((x) 1)")x", 7000},
        {"(server_param ()(stamina_max 7000))", true,
         R"x(coach: server_param: entry without a name ignored: "()")x", 7000},
        {R"((server_param ("x" 1)(stamina_max 7000)))", true,
         R"x(coach: server_param: entry without a name ignored: "('x' 1)")x", 7000},
        // The datagram ends at its NUL; what follows is not read.
        {std::string("(server_param (stamina_max 7000))\0(stamina_max 1)", 50), true, "", 7000},
        {std::string("(server_param (stamina_max 7000)\0)", 35), true,
         "coach: server_param: message ends before its closing ')'", 7000},
        {"(server_param (stamina_max 7000)))) trailing", true, "", 7000},
    };
    for (const Case& c : cases) {
        ServerParam::instance().setDefaults();
        // Starts as the opposite of the expected result, so a flag that was never written fails
        // the check.
        bool ok = !c.result;
        const std::string err = parseCapturingErrors(c.msg, &ok);
        EXPECT_EQ(ok, c.result) << c.msg;
        // An empty expected line means no output at all, not even a newline; otherwise the newline
        // is part of the comparison.
        EXPECT_EQ(err, *c.line ? std::string(c.line) + "\n" : std::string()) << c.msg;
        EXPECT_EQ(ServerParam::i().staminaMax(), c.stamina_max) << c.msg;
    }
}

TEST_F(ServerParamTest, EveryCutOfARealMessageGivesExactlyOneLine) {
    const std::string msg = captured("init-v19.coach.jsonl.gz", "server_param");
    // Runs from the empty text up to all but the last character, leaving out the complete message,
    // which is read silently. Short cuts are not yet recognisable as a list and longer ones break
    // off within it, but each must give one line, neither none nor several.
    for (std::size_t n = 0; n < msg.size(); ++n) {
        const std::string err = parseCapturingErrors(std::string_view(msg).substr(0, n));
        ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << n << ": " << err;
    }
}

// Whether a message came whole: one damaged on the way (cut short, a value or a name
// changed) is still read as far as it goes, but says so, since some entries then keep values
// the server did not send.
TEST_F(ServerParamTest, ADamagedMessageIsReadButNotWhole) {
    const std::string msg = captured("init-v19.coach.jsonl.gz", "server_param");
    std::string bad_value = msg;
    // "(half_time " is 11 characters long, so this overwrites the first character of the value.
    // The leading parenthesis keeps the search from stopping at extra_half_time.
    bad_value[bad_value.find("(half_time ") + 11] = '#';
    std::string bad_name = msg;
    // The replacement has the same length, so only the name changes. It becomes one the table does
    // not know, which parse() ignores, yet the message must not count as whole.
    bad_name.replace(bad_name.find("(player_rand "), 13, "(player_rXnd ");
    const struct {
        const char* what;
        std::string text;
        bool whole;
    } cases[] = {
        {"as the server sent it", msg, true},
        {"cut short", msg.substr(0, msg.size() / 2), false},
        {"a value damaged", bad_value, false},
        {"a name damaged", bad_name, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ServerParam::instance().setDefaults();
        bool whole = !c.whole;
        // The damaged cases write error lines that are not the subject here; capturing and
        // dropping them keeps the test output readable.
        testing::internal::CaptureStderr();
        // True for the damaged texts as well: the return value only says that the text was a
        // server_param list, and `whole` carries the rest.
        EXPECT_TRUE(ServerParam::instance().parse(c.text, &whole));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(whole, c.whole);
    }
}

TEST_F(ServerParamTest, ErrorLinesStayShortAndPrintable) {
    // 500 letters followed by a newline, a tab and a control character, all within one quoted
    // string.
    const std::string value = "\"" + std::string(500, 'x') + "\n\t\x01" + "\"";
    const std::string err = parseCapturingErrors("(server_param (stamina_max " + value + "))");
    // The quoted text is cut to its first 60 characters and marked with three dots, so the control
    // characters at the end are not reached; the next case tests those.
    EXPECT_EQ(err, "coach: server_param: bad value for stamina_max: \"" + std::string(60, 'x') +
                       "...\"\n");
    // Newline and 0x7f each become a question mark, so the report stays on one line whatever the
    // message holds.
    const std::string ctl = parseCapturingErrors("(server_param (stamina_max \"a\nb\x7f\"))");
    EXPECT_EQ(ctl, "coach: server_param: bad value for stamina_max: \"a?b?\"\n");
}

}  // namespace
}  // namespace rcsc
