// What the coach decides from stamina and recovery, checked over every value the server can
// produce: the tired line (recovery < recover_init - recover_dec) and the stamina threshold
// under which the server lowers recovery (stamina <= recover_dec_thr * stamina_max).
#include <rcsc/audio/audio_memory.h>
#include <rcsc/audio/say_message_builder.h>
#include <rcsc/audio/say_message_dispatcher.h>
#include <rcsc/audio/say_message_parser.h>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rcsc {
namespace {

constexpr double RECOVER_INIT = 1.0;
constexpr double RECOVER_DEC = 0.002;
constexpr double RECOVER_MIN = 0.5;
constexpr double RECOVER_DEC_THR = 0.3;

// The coach's own test, in double as it computes it.
bool isTired(double recovery) {
    return recovery < RECOVER_INIT - RECOVER_DEC;
}

double sayAndHearRecovery(double recovery) {
    const auto memory = boost::make_shared<AudioMemory>();
    RecoveryMessageParser parser(memory);
    EXPECT_TRUE(parser.parse(4, buildRecoveryMessage(recovery), GameTime(1, 0)));
    return memory->latestRecovery(4) ? memory->latestRecovery(4)->value : -1.0;
}

double sayAndHearStamina(double stamina, double stamina_max) {
    const auto memory = boost::make_shared<AudioMemory>();
    StaminaMessageParser parser(memory);
    EXPECT_TRUE(parser.parse(4, buildStaminaMessage(stamina, stamina_max), GameTime(1, 0)));
    return memory->latestStamina(4) ? memory->latestStamina(4)->value : -1.0;
}

// Every recovery the server can hold: it subtracts recover_dec from the previous value each
// time (so the error of the doubles piles up), and stops at recover_min. A player that
// tracks its recovery in float, or computes 1 - k * 0.002 at once, must fare the same.
std::vector<double> serverRecoveries() {
    std::vector<double> values;
    double recovery = RECOVER_INIT;
    values.push_back(recovery);
    while (recovery > RECOVER_MIN) {
        recovery -= RECOVER_DEC;
        recovery = std::max(recovery, RECOVER_MIN);
        values.push_back(recovery);
    }
    return values;
}

TEST(RecoveryAccuracyTest, TiredExactlyWhenTheServerValueIsTired) {
    const std::vector<double> steps = serverRecoveries();
    ASSERT_EQ(steps.size(), 251u);  // 1.0, 0.998, ..., 0.5
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(k);
        const double repeated = steps[k];
        const double direct = RECOVER_INIT - static_cast<double>(k) * RECOVER_DEC;
        const float in_float = [k] {
            float r = 1.0f;
            for (std::size_t i = 0; i < k; ++i) {
                r -= 0.002f;
            }
            return r;
        }();
        for (const double truth : {repeated, direct, static_cast<double>(in_float)}) {
            const double heard = sayAndHearRecovery(truth);
            EXPECT_EQ(isTired(heard), k >= 2) << truth;
            EXPECT_NEAR(heard, truth, 1e-4);
        }
        // The server's own value and the coach's view agree whichever way it was computed.
        EXPECT_EQ(isTired(repeated), k >= 2);
    }
    EXPECT_GE(sayAndHearRecovery(1.0), 0.998);
    EXPECT_FALSE(isTired(sayAndHearRecovery(RECOVER_INIT - RECOVER_DEC)));
    EXPECT_TRUE(isTired(sayAndHearRecovery(0.996)));
    EXPECT_EQ(sayAndHearRecovery(RECOVER_MIN), RECOVER_MIN);
}

TEST(StaminaAccuracyTest, DenseSweepWithinAStepAndExactAtTheRecoveryThreshold) {
    for (const double stamina_max : {8000.0, 6000.0, 9999.0}) {
        SCOPED_TRACE(stamina_max);
        const double threshold = RECOVER_DEC_THR * stamina_max;
        const double step = stamina_max / 5000.0;
        const auto memory = boost::make_shared<AudioMemory>();
        StaminaMessageParser parser(memory);
        // Every 0.01 stamina point (what a player reads from its body sense has two
        // decimals), and the doubles just below the threshold.
        std::vector<double> staminas;
        for (long i = 0; i <= static_cast<long>(stamina_max * 100); ++i) {
            staminas.push_back(i / 100.0);
        }
        double below = threshold;
        for (int i = 0; i < 20; ++i) {
            below = std::nextafter(below, 0.0);
            staminas.push_back(below);
        }
        for (const double stamina : staminas) {
            ASSERT_TRUE(parser.parse(2, buildStaminaMessage(stamina, stamina_max), GameTime()));
            const double heard = memory->latestStamina(2)->value * stamina_max;
            // Rounded up: never below the truth, at most one step above it.
            ASSERT_GE(heard, stamina - 1e-9) << stamina;
            ASSERT_LE(heard, stamina + step + 1e-9) << stamina;
            ASSERT_LE(heard - stamina, 0.01 * stamina_max);
            // The listener knows when the server lowered recovery.
            ASSERT_EQ(heard <= threshold, stamina <= threshold) << stamina;
        }
        // Floating-point noise just above a step stays on it (1e-7 of a step), so that a
        // value read back and multiplied out again says the same; anything beyond is above.
        EXPECT_LE(sayAndHearStamina(threshold + step * 1e-8, stamina_max) * stamina_max, threshold);
        EXPECT_GT(sayAndHearStamina(threshold + step * 1e-6, stamina_max) * stamina_max, threshold);
    }
}

TEST(StaminaAccuracyTest, ReportsThroughTheDispatcherPerTeammate) {
    const auto memory = boost::make_shared<AudioMemory>();
    SayMessageDispatcher dispatcher;
    dispatcher.add(boost::make_shared<StaminaMessageParser>(memory));
    dispatcher.add(boost::make_shared<RecoveryMessageParser>(memory));
    for (int unum = 1; unum <= 11; ++unum) {
        const std::string say =
            buildStaminaMessage(unum * 700.0, 8000.0) + buildRecoveryMessage(1.0 - unum * 0.002);
        ASSERT_TRUE(dispatcher.dispatch(unum, say, GameTime(unum, 0)));
    }
    for (int unum = 1; unum <= 11; ++unum) {
        ASSERT_TRUE(memory->latestStamina(unum));
        EXPECT_NEAR(memory->latestStamina(unum)->value * 8000.0, unum * 700.0, 1.6);
        EXPECT_EQ(memory->latestStamina(unum)->time, GameTime(unum, 0));
        EXPECT_EQ(isTired(memory->latestRecovery(unum)->value), unum >= 2);
    }
}

}  // namespace
}  // namespace rcsc
