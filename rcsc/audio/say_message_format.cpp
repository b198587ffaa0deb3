/*
 * Proves at compile time that fields of the say format fit the digits reserved for them, and gives
 * a character its digit value at run time. decodeSayDigit() reads a 256-entry table that
 * makeDigitTable() derives from SAY_DIGITS, so the alphabet is defined in one place. The table is
 * built on the first call and only read afterwards.
 */
#include <rcsc/audio/say_message_format.h>

#include <array>

namespace rcsc {

namespace {

constexpr long power(long base, std::size_t exponent) {
    long result = 1;
    for (std::size_t i = 0; i < exponent; ++i) {
        result *= base;
    }
    return result;
}

// Every field must fit its digits; a wider field or a finer step has to show up here first.
static_assert(SAY_PLAYER_COUNT <= power(SAY_DIGIT_BASE, SAY_PLAYER_WIDTH), "player");
static_assert(SAY_DIRECTION_COUNT <= power(SAY_DIGIT_BASE, SAY_DIRECTION_WIDTH), "direction");
// Strictly less, since SAY_COUNT_MAX is the largest value and not the number of values.
static_assert(SAY_COUNT_MAX < power(SAY_DIGIT_BASE, SAY_COUNT_WIDTH), "count");
static_assert(SAY_LINE_X.count() <= power(SAY_DIGIT_BASE, SAY_LINE_X_WIDTH), "line");
static_assert(SAY_RATIO.count() <= power(SAY_DIGIT_BASE, SAY_RATIO_WIDTH), "ratio");
// x and y share one integer: 581 * 401 = 232981 combinations within 73^3 = 389017.
static_assert(long{SAY_POS_X.count()} * SAY_POS_Y.count() <= power(SAY_DIGIT_BASE, SAY_POS_WIDTH),
              "position");
static_assert(long{SAY_VEL.count()} * SAY_VEL.count() <= power(SAY_DIGIT_BASE, SAY_VEL_WIDTH),
              "velocity");
static_assert(long{SAY_PLAYER_COUNT} * SAY_COARSE_X.count() * SAY_COARSE_Y.count() <=
                  power(SAY_DIGIT_BASE, SAY_COARSE_PLAYER_WIDTH),
              "coarse player");
static_assert(THREE_PLAYER_MESSAGE.length <= SAY_MESSAGE_MAX_LENGTH, "three players");
static_assert(BALL_GOALIE_MESSAGE.length <= SAY_MESSAGE_MAX_LENGTH, "ball and goalie");
static_assert(BALL_PLAYER_MESSAGE.length <= SAY_MESSAGE_MAX_LENGTH, "ball and player");

std::array<signed char, 256> makeDigitTable() {
    std::array<signed char, 256> table{};
    // 0 is the value of a real digit, so other bytes are marked -1.
    table.fill(-1);
    // The loop ends before the terminating NUL, which therefore stays no digit.
    for (int i = 0; i < SAY_DIGIT_BASE; ++i) {
        table[static_cast<unsigned char>(SAY_DIGITS[i])] = static_cast<signed char>(i);
    }
    return table;
}

}  // namespace

int decodeSayDigit(char c) {
    static const std::array<signed char, 256> table = makeDigitTable();
    return table[static_cast<unsigned char>(c)];
}

}  // namespace rcsc
