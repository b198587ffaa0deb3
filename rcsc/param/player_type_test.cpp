#include <rcsc/param/player_type.h>

#include <rcsc/param/param_list_reader.h>
#include <rcsc/param/server_param.h>

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rcsc {
namespace {

std::vector<std::string> capturedTypes(const std::string& capture) {
    std::vector<std::string> out;
    for (const std::string& msg : testsupport::receivedMessages(capture)) {
        if (msg.rfind("(player_type ", 0) == 0) {
            out.push_back(msg);
        }
    }
    return out;
}

const std::vector<std::string>& v19Types() {
    static const std::vector<std::string> types = capturedTypes("init-v19.coach.jsonl.gz");
    return types;
}

// Type 0 as rcssserver 19 sends it, with some of its fields replaced by `changes`.
std::string typeZeroWith(const std::string& changes) {
    return "(player_type (id 20)(player_speed_max 1.05)(stamina_inc_max 45)(player_decay 0.4)"
           "(inertia_moment 5)(dash_power_rate 0.006)(player_size 0.3)(kickable_margin 0.7)"
           "(kick_rand 0.1)(extra_stamina 50)(effort_max 1)(effort_min 0.6)" +
           changes + ")";
}

class PlayerTypeTest : public ::testing::Test {
  protected:
    void SetUp() override { ServerParam::instance().setDefaults(); }
    void TearDown() override { ServerParam::instance().setDefaults(); }

    static std::string parseCapturingErrors(PlayerType& type, std::string_view msg,
                                            bool* result = nullptr) {
        testing::internal::CaptureStderr();
        const bool ok = type.parse(msg);
        if (result != nullptr) {
            *result = ok;
        }
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(PlayerTypeTest, DefaultIsTypeZeroOfTheServerParameters) {
    PlayerType t;
    EXPECT_EQ(t.id(), 0);
    EXPECT_EQ(t.playerSpeedMax(), 1.05);
    EXPECT_EQ(t.staminaIncMax(), 45.0);
    EXPECT_EQ(t.playerDecay(), 0.4);
    EXPECT_EQ(t.inertiaMoment(), 5.0);
    EXPECT_EQ(t.dashPowerRate(), 0.006);
    EXPECT_EQ(t.playerSize(), 0.3);
    EXPECT_EQ(t.kickableMargin(), 0.7);
    EXPECT_EQ(t.kickRand(), 0.1);
    EXPECT_EQ(t.extraStamina(), 50.0);
    EXPECT_EQ(t.effortMax(), 1.0);
    EXPECT_EQ(t.effortMin(), 0.6);
    EXPECT_EQ(t.kickPowerRate(), 0.027);
    EXPECT_EQ(t.foulDetectProbability(), 0.5);
    EXPECT_EQ(t.catchAreaLengthStretch(), 1.0);
    // Printed as the server prints its type 0.
    for (const std::string& msg : {v19Types().at(0)}) {
        ParamListReader reader(msg, "player_type");
        ParamEntryText e;
        while (reader.next(e)) {
            EXPECT_EQ(t.valueText(e.name), e.raw) << e.name;
        }
    }

    // Built from the parameters of the moment.
    ASSERT_TRUE(ServerParam::instance().parse(
        "(server_param (player_decay 0.5)(effort_init 0.9)(kick_power_rate 0.03))"));
    PlayerType changed;
    EXPECT_EQ(changed.playerDecay(), 0.5);
    EXPECT_EQ(changed.effortMax(), 0.9);
    EXPECT_EQ(changed.kickPowerRate(), 0.03);
}

TEST_F(PlayerTypeTest, ParsesEveryTypeOfEveryCapturedVersion) {
    struct Case {
        const char* capture;
        std::size_t fields;
    };
    const Case cases[] = {
        {"init-v13.coach.jsonl.gz", 11}, {"init-v14.coach.jsonl.gz", 14},
        {"init-v15.coach.jsonl.gz", 14}, {"init-v16.coach.jsonl.gz", 14},
        {"init-v17.coach.jsonl.gz", 14}, {"init-v18.coach.jsonl.gz", 25},
        {"init-v19.coach.jsonl.gz", 29}, {"rcss19-ht200.coach.jsonl.gz", 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        const std::vector<std::string> types = capturedTypes(c.capture);
        ASSERT_EQ(types.size(), 18u);
        for (std::size_t id = 0; id < types.size(); ++id) {
            PlayerType t;
            bool ok = false;
            EXPECT_EQ(parseCapturingErrors(t, types[id], &ok), "") << types[id];
            EXPECT_TRUE(ok);
            EXPECT_EQ(t.id(), static_cast<int>(id));
            ParamListReader reader(types[id], "player_type");
            ParamEntryText e;
            std::size_t fields = 0;
            while (reader.next(e)) {
                EXPECT_EQ(t.valueText(e.name), e.raw) << e.name;
                ++fields;
            }
            EXPECT_EQ(fields, c.fields + 1);  // and the id
        }
    }
}

TEST_F(PlayerTypeTest, FieldsAVersionDoesNotSendComeFromTheServerParameters) {
    // v13 types have no kick_power_rate, foul_detect_probability or catch length stretch.
    ASSERT_TRUE(ServerParam::instance().parse(
        "(server_param (kick_power_rate 0.03)(foul_detect_probability 0.25))"));
    const std::vector<std::string> v13 = capturedTypes("init-v13.coach.jsonl.gz");
    ASSERT_EQ(v13.size(), 18u);
    PlayerType t;
    ASSERT_TRUE(t.parse(v13[5]));
    EXPECT_EQ(t.id(), 5);
    EXPECT_EQ(t.dashPowerRate(), 0.00489333);
    EXPECT_EQ(t.kickPowerRate(), 0.03);
    EXPECT_EQ(t.foulDetectProbability(), 0.25);
    EXPECT_EQ(t.catchAreaLengthStretch(), 1.0);

    PlayerType v19;
    ASSERT_TRUE(v19.parse(v19Types()[5]));
    EXPECT_EQ(v19.kickPowerRate(), 0.027);
    EXPECT_EQ(v19.foulDetectProbability(), 0.5);
    EXPECT_EQ(v19.catchAreaLengthStretch(), 1.02718);
}

// The derived values of three real types (init-v19, random seed 42), worked out by hand from
// the movement model: accel a = 100 x dash_power_rate x effort_max, the n-th full dash from
// standstill moves w_n = a (1 - d^n) / (1 - d), and the cycles are the first n with
// w_n >= 0.99 x realSpeedMax.
TEST_F(PlayerTypeTest, DerivedValuesOfRealTypes) {
    struct Case {
        int id;
        double real_speed_max;
        int cycles;
        double kickable_area;
        double consumption;
    };
    const Case cases[] = {
        // a = 0.6, d = 0.4: 0.6 / 0.6 = 1.0; w = 0.6, 0.84, 0.936, 0.9744, 0.98976 (short of
        // 0.99), 0.995904. Kickable 0.3 + 0.7 + 0.085. Dash power 100, minus 45.
        {0, 1.0, 6, 1.085, 55.0},
        // a = 100 x 0.006244 x 0.999844 = 0.6243026, d = 0.311282: 0.6243026 / 0.688718 =
        // 0.9064706; w = 0.624303, 0.818637, 0.879129, 0.897960 >= 0.897406. Kickable
        // 0.3 + 0.787711 + 0.085; 100 - 43.536.
        {3, 0.9064706, 4, 1.172711, 56.464},
        // a = 100 x 0.00569951 x 0.814668 = 0.4643208, d = 0.468457: 0.4643208 / 0.531543 =
        // 0.8735339; w_6 = 0.864302 is short of 0.864799, w_7 = 0.869209. Kickable
        // 0.3 + 0.67903 + 0.085; 100 - 46.803.
        {10, 0.8735339, 7, 1.06403, 53.197},
    };
    for (const Case& c : cases) {
        PlayerType t;
        ASSERT_TRUE(t.parse(v19Types().at(c.id)));
        ASSERT_EQ(t.id(), c.id);
        EXPECT_NEAR(t.realSpeedMax(), c.real_speed_max, 1e-7) << c.id;
        EXPECT_EQ(t.cyclesToReachMaxSpeed(), c.cycles) << c.id;
        EXPECT_NEAR(t.kickableArea(), c.kickable_area, 1e-12) << c.id;
        // Not capped: holding realSpeedMax takes exactly full power at effort_max.
        EXPECT_NEAR(t.getDashPowerToKeepMaxSpeed(t.effortMax()), 100.0, 1e-9) << c.id;
        EXPECT_NEAR(t.getOneStepStaminaComsumption(), c.consumption, 1e-9) << c.id;
    }
}

// No type of the captures is capped by player_speed_max (the server's acceptance test keeps
// them below it), so the capped and degenerate cases are built from type 0.
TEST_F(PlayerTypeTest, DerivedValuesAtTheLimits) {
    struct Case {
        const char* name;
        std::string changes;
        double real_speed_max;
        int cycles;
        double power_at_effort_max;
    };
    const Case cases[] = {
        // 0.6 / 0.6 = 1.0 is capped at 0.8; w = 0.6, then 0.84 capped to 0.8 >= 0.792.
        // Holding 0.8 takes 0.8 x 0.6 / 0.006 = 80.
        {"capped", "(player_speed_max 0.8)", 0.8, 2, 80.0},
        // A lower effort lowers the acceleration: 0.48 / 0.6 = 0.8; w_n = 0.8 (1 - 0.4^n), so
        // w_5 = 0.791808 is short of 0.792 and w_6 = 0.796723 reaches it.
        {"low effort", "(effort_max 0.8)", 0.8, 6, 100.0},
        // No dash rate: no speed; never reached; the guard gives full power.
        {"no dash rate", "(dash_power_rate 0)", 0.0, PlayerType::MAX_CYCLES_TO_REACH_MAX_SPEED,
         100.0},
        // No decay: only the cap stops it; w = 0.6, 1.2 capped to 1.05. Nothing to make up.
        {"no decay", "(player_decay 1)", 1.05, 2, 0.0},
    };
    for (const Case& c : cases) {
        PlayerType t;
        ASSERT_TRUE(t.parse(typeZeroWith(c.changes))) << c.name;
        EXPECT_NEAR(t.realSpeedMax(), c.real_speed_max, 1e-12) << c.name;
        EXPECT_EQ(t.cyclesToReachMaxSpeed(), c.cycles) << c.name;
        EXPECT_NEAR(t.getDashPowerToKeepMaxSpeed(t.effortMax()), c.power_at_effort_max, 1e-9)
            << c.name;
    }

    // The power to hold the speed grows as the effort falls, up to full power.
    PlayerType t;
    EXPECT_NEAR(t.getDashPowerToKeepMaxSpeed(1.0), 100.0, 1e-9);
    PlayerType capped;
    ASSERT_TRUE(capped.parse(typeZeroWith("(player_speed_max 0.8)")));
    EXPECT_NEAR(capped.getDashPowerToKeepMaxSpeed(0.9), 0.8 * 0.6 / (0.006 * 0.9), 1e-9);
    EXPECT_NEAR(capped.getDashPowerToKeepMaxSpeed(0.5), 100.0, 1e-9);
    EXPECT_EQ(capped.getDashPowerToKeepMaxSpeed(0.0), 100.0);
    EXPECT_EQ(capped.getDashPowerToKeepMaxSpeed(-1.0), 100.0);
    EXPECT_NEAR(capped.getOneStepStaminaComsumption(), 80.0 - 45.0, 1e-9);
}

TEST_F(PlayerTypeTest, DerivedValuesFollowTheServerParametersOnUpdate) {
    PlayerType t;
    ASSERT_TRUE(t.parse(v19Types().at(3)));
    // A weaker acceleration cap: a = 0.5 per cycle can only reach 0.5 / 0.688718 = 0.72598,
    // short of 99 % of 0.9064706.
    ASSERT_TRUE(
        ServerParam::instance().parse("(server_param (player_accel_max 0.5)(ball_size 0.1))"));
    EXPECT_EQ(t.cyclesToReachMaxSpeed(), 4);  // still as parsed
    t.updateDerived();
    EXPECT_EQ(t.cyclesToReachMaxSpeed(), PlayerType::MAX_CYCLES_TO_REACH_MAX_SPEED);
    EXPECT_NEAR(t.realSpeedMax(), 0.9064706, 1e-7);
    EXPECT_NEAR(t.kickableArea(), 0.3 + 0.787711 + 0.1, 1e-12);

    // Less dash power: a = 80 x 0.006244 x 0.999844 = 0.4994421, 0.4994421 / 0.688718 =
    // 0.7251765; w = 0.499442, 0.654909, 0.703304, 0.718368 >= 0.717925.
    ASSERT_TRUE(
        ServerParam::instance().parse("(server_param (player_accel_max 1)(max_dash_power 80))"));
    t.updateDerived();
    EXPECT_NEAR(t.realSpeedMax(), 0.7251765, 1e-7);
    EXPECT_EQ(t.cyclesToReachMaxSpeed(), 4);
    EXPECT_NEAR(t.getDashPowerToKeepMaxSpeed(t.effortMax()), 80.0, 1e-9);
    EXPECT_NEAR(t.getOneStepStaminaComsumption(), 80.0 - 43.536, 1e-9);
}

// A type is whole when every value fitted and the fields every protocol sends are all
// there: a damaged name leaves its field at the default type's value, which would pass for
// what the server sent. Fields of later protocols may be missing or unknown.
TEST_F(PlayerTypeTest, ATypeIsWholeWithEveryFieldOfProtocolThirteen) {
    const std::string v13 = capturedTypes("init-v13.coach.jsonl.gz").at(5);
    std::string bad_name = v13;
    bad_name.replace(bad_name.find("(player_decay "), 14, "(player_dXcay ");
    const struct {
        const char* what;
        std::string text;
        bool whole;
    } cases[] = {
        {"protocol 13", v13, true},
        {"protocol 19", capturedTypes("init-v19.coach.jsonl.gz").at(5), true},
        {"with a field from the future", v13.substr(0, v13.size() - 1) + "(future_field 3))", true},
        {"a name damaged", bad_name, false},
        {"a value damaged", "(player_type (id 4)(player_decay fast))", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerType t;
        bool whole = !c.whole;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(t.parse(c.text, &whole));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(whole, c.whole);
    }
}

TEST_F(PlayerTypeTest, BadFieldsKeepTheirValueAndWriteOneLine) {
    PlayerType t;
    bool ok = false;
    EXPECT_EQ(
        parseCapturingErrors(t,
                             "(player_type (id 4)(player_decay fast)(dash_power_rate \"0.005\")"
                             "(kickable_margin 0.8)(future_field 1)(player_size))",
                             &ok),
        "coach: player_type: bad value for player_decay: \"fast\"\n"
        "coach: player_type: bad value for dash_power_rate: \"0.005\"\n"
        "coach: player_type: bad value for player_size: \"\"\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(t.id(), 4);
    EXPECT_EQ(t.playerDecay(), 0.4);
    EXPECT_EQ(t.dashPowerRate(), 0.006);
    EXPECT_EQ(t.playerSize(), 0.3);
    EXPECT_EQ(t.kickableMargin(), 0.8);
    EXPECT_NEAR(t.kickableArea(), 0.3 + 0.8 + 0.085, 1e-12);
}

TEST_F(PlayerTypeTest, AMessageWithoutAUsableIdChangesNothing) {
    struct Case {
        std::string msg;
        const char* line;
    };
    const Case cases[] = {
        {"(player_type (player_decay 0.5))", "coach: player_type: message without an id ignored"},
        {"(player_type (id x)(player_decay 0.5))",
         R"x(coach: player_type: bad value for id: "x")x"},
        {"(player_type (id -1)(player_decay 0.5))",
         R"x(coach: player_type: bad value for id: "-1")x"},
        {"(player_type (id 1.5)(player_decay 0.5))",
         R"x(coach: player_type: bad value for id: "1.5")x"},
        {"(player_type (id)(player_decay 0.5))", R"x(coach: player_type: bad value for id: "")x"},
        {"(player_type (id 1 2)(player_decay 0.5))",
         R"x(coach: player_type: bad value for id: "1 2")x"},
        {"(player_type (id 3)(player_decay 0.5)",
         "coach: player_type: message ends before its closing ')'"},
        {"(player_type (id 3)(player_decay 0.5",
         "coach: player_type: message breaks off in entry "
         "player_decay"},
        {"(server_param (id 3))",
         R"x(coach: player_type: not a player_type message: "(server_param (id 3))")x"},
        {"", R"x(coach: player_type: not a player_type message: "")x"},
    };
    for (const Case& c : cases) {
        PlayerType t;
        ASSERT_TRUE(t.parse(v19Types().at(7)));
        bool ok = true;
        EXPECT_EQ(parseCapturingErrors(t, c.msg, &ok), std::string(c.line) + "\n") << c.msg;
        EXPECT_FALSE(ok) << c.msg;
        EXPECT_EQ(t.id(), 7) << c.msg;
        EXPECT_EQ(t.playerDecay(), 0.436062) << c.msg;
    }
}

TEST_F(PlayerTypeTest, EveryCutOfARealTypeIsRefusedWithOneLine) {
    const std::string& msg = v19Types().at(9);
    for (std::size_t n = 0; n < msg.size(); ++n) {
        PlayerType t;
        bool ok = true;
        const std::string err = parseCapturingErrors(t, std::string_view(msg).substr(0, n), &ok);
        EXPECT_FALSE(ok) << n;
        EXPECT_EQ(t.id(), 0) << n;
        ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << n << ": " << err;
    }
}

}  // namespace
}  // namespace rcsc
