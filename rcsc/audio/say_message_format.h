// The building blocks of the say messages our players and our coach exchange: the digit
// alphabet, the fields a payload is made of and the header and length of every kind.
// docs/say-messages.md describes the same formats for team developers; keep them in step.
//
// A say message is one header character followed by a fixed number of payload digits. A
// digit is one of the 73 characters the server lets a player say, blank excluded, and has
// the value of its position in SAY_DIGITS. A field of width w is an integer below 73^w
// written with w digits, most significant first. Every field has fewer values than its
// digits could hold; a payload whose integer lies beyond a field's last value is invalid.
#ifndef RCSC_AUDIO_SAY_MESSAGE_FORMAT_H
#define RCSC_AUDIO_SAY_MESSAGE_FORMAT_H

#include <rcsc/common/vector_2d.h>

#include <cstddef>

namespace rcsc {

// What the server lets a player say at most (its parameter say_msg_size).
constexpr std::size_t SAY_MESSAGE_MAX_LENGTH = 10;

// The payload digits in the order of their values: 0-9, A-Z, a-z, then ( ) . + - * / ? < > _.
constexpr char SAY_DIGITS[] =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz().+-*/?<>_";
constexpr int SAY_DIGIT_BASE = 73;
static_assert(sizeof(SAY_DIGITS) == SAY_DIGIT_BASE + 1, "one digit per allowed character");

// The value of the digit `c`, or -1 when `c` is no digit (the blank, any other byte).
int decodeSayDigit(char c);

// A linear field: values min, min + 1/per_unit, ..., max; the index of a value is
// round((value - min) * per_unit), from 0 to count() - 1. A builder clamps a value to
// [min, max] before rounding (a NaN counts as min); a reader accepts only indices below
// count().
struct SayScale {
    double min;
    double max;
    int per_unit;

    constexpr int count() const { return static_cast<int>((max - min) * per_unit + 0.5) + 1; }
};

// Positions, in metres, in the speaker's own frame: its team attacks towards +x, as every
// player of it sees the pitch (the pitch is 105 x 68; the ranges leave room beyond the lines).
constexpr SayScale SAY_POS_X{-58.0, 58.0, 5};  // 0.2 m
constexpr SayScale SAY_POS_Y{-40.0, 40.0, 5};  // 0.2 m
// Velocities, in metres per cycle, each component on its own.
constexpr SayScale SAY_VEL{-3.0, 3.0, 100};  // 0.01 m/cycle
// The x of a line across the pitch (offside line, defence line).
constexpr SayScale SAY_LINE_X{-58.0, 58.0, 20};  // 0.05 m
// A ratio in [0, 1]: stamina as a fraction of stamina_max, recovery.
constexpr SayScale SAY_RATIO{0.0, 1.0, 5000};  // 0.0002
// The coarse position of the three-player and ball-and-player messages.
constexpr SayScale SAY_COARSE_X{-58.0, 58.0, 1};  // 1 m
constexpr SayScale SAY_COARSE_Y{-40.0, 40.0, 1};  // 1 m

// A direction: 72 values, -180 + 5 * index degrees; any angle is first brought into
// [-180, 180) (an angle has no range to leave), then rounded to a multiple of 5.
constexpr int SAY_DIRECTION_COUNT = 72;
constexpr int SAY_DIRECTION_STEP = 5;
// A count of cycles: 0 .. 72, larger counts clamped to 72.
constexpr int SAY_COUNT_MAX = SAY_DIGIT_BASE - 1;
// A player: index 0 .. 11 for the speaker's teammates, 12 .. 23 for its opponents; within a
// team the index is the uniform number, 0 when the speaker did not see the number.
constexpr int SAY_PLAYER_COUNT = 24;

// A player that a message speaks of, from the speaker's point of view.
struct SayPlayer {
    bool opponent = false;
    int unum = 0;  // 1 .. 11, or 0: the number was not seen
    Vector2D pos;
};

// Widths of the fields, in digits.
constexpr std::size_t SAY_UNUM_WIDTH = 1;
constexpr std::size_t SAY_PLAYER_WIDTH = 1;
constexpr std::size_t SAY_COUNT_WIDTH = 1;
constexpr std::size_t SAY_DIRECTION_WIDTH = 1;
constexpr std::size_t SAY_LINE_X_WIDTH = 2;
constexpr std::size_t SAY_RATIO_WIDTH = 2;
constexpr std::size_t SAY_POS_WIDTH = 3;
constexpr std::size_t SAY_VEL_WIDTH = 3;
constexpr std::size_t SAY_COARSE_PLAYER_WIDTH = 3;  // player and coarse position together

// The kinds: header character and whole length, header included.
struct SayMessageKind {
    char header;
    std::size_t length;
};

constexpr SayMessageKind BALL_MESSAGE{'b', 1 + SAY_POS_WIDTH + SAY_VEL_WIDTH};
constexpr SayMessageKind PASS_MESSAGE{'p', 1 + SAY_UNUM_WIDTH + SAY_POS_WIDTH};
constexpr SayMessageKind INTERCEPT_MESSAGE{'i', 1 + SAY_PLAYER_WIDTH + SAY_COUNT_WIDTH};
constexpr SayMessageKind GOALIE_MESSAGE{'g', 1 + SAY_POS_WIDTH + SAY_DIRECTION_WIDTH};
constexpr SayMessageKind GOALIE_AND_PLAYER_MESSAGE{
    'k', 1 + SAY_POS_WIDTH + SAY_PLAYER_WIDTH + SAY_POS_WIDTH};
constexpr SayMessageKind OFFSIDE_LINE_MESSAGE{'o', 1 + SAY_LINE_X_WIDTH};
constexpr SayMessageKind DEFENSE_LINE_MESSAGE{'d', 1 + SAY_LINE_X_WIDTH};
constexpr SayMessageKind WAIT_REQUEST_MESSAGE{'w', 1};
constexpr SayMessageKind PASS_REQUEST_MESSAGE{'h', 1 + SAY_POS_WIDTH};
constexpr SayMessageKind DRIBBLE_MESSAGE{'D', 1 + SAY_POS_WIDTH + SAY_COUNT_WIDTH};
constexpr SayMessageKind BALL_GOALIE_MESSAGE{'G',
                                             1 + SAY_POS_WIDTH + SAY_VEL_WIDTH + SAY_POS_WIDTH};
constexpr SayMessageKind ONE_PLAYER_MESSAGE{'1', 1 + SAY_PLAYER_WIDTH + SAY_POS_WIDTH};
constexpr SayMessageKind TWO_PLAYER_MESSAGE{'2', 1 + 2 * (SAY_PLAYER_WIDTH + SAY_POS_WIDTH)};
constexpr SayMessageKind THREE_PLAYER_MESSAGE{'3', 1 + 3 * SAY_COARSE_PLAYER_WIDTH};
constexpr SayMessageKind SELF_MESSAGE{'m',
                                      1 + SAY_POS_WIDTH + SAY_DIRECTION_WIDTH + SAY_RATIO_WIDTH};
constexpr SayMessageKind TEAMMATE_MESSAGE{'t',
                                          1 + SAY_UNUM_WIDTH + SAY_POS_WIDTH + SAY_DIRECTION_WIDTH};
constexpr SayMessageKind OPPONENT_MESSAGE{'e',
                                          1 + SAY_UNUM_WIDTH + SAY_POS_WIDTH + SAY_DIRECTION_WIDTH};
constexpr SayMessageKind BALL_PLAYER_MESSAGE{
    'B', 1 + SAY_POS_WIDTH + SAY_VEL_WIDTH + SAY_COARSE_PLAYER_WIDTH};
constexpr SayMessageKind STAMINA_MESSAGE{'s', 1 + SAY_RATIO_WIDTH};
constexpr SayMessageKind RECOVERY_MESSAGE{'r', 1 + SAY_RATIO_WIDTH};

}  // namespace rcsc

#endif
