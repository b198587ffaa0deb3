// The say messages of Tavoraskel players, for a team's own player code: one header, C++11,
// nothing beyond the standard library, everything in namespace tavoraskel_say. It builds and
// reads every kind of message of say-messages.md (share/doc/tavoraskel/), byte for byte as the
// Tavoraskel coach does.
//
// A build*Message() returns one whole message, its header character and then its payload.
// Values beyond a field's range are clamped to its nearest end (a NaN to its lowest value), so
// every text built is a valid message. A parse*Message() accepts exactly one well-formed message
// of its kind; otherwise it returns false and leaves its outputs untouched. Positions are in the
// speaker's own frame (its team attacks towards +x), directions in degrees, stamina as a fraction
// of stamina_max. SayBuilder packs messages into one say; splitSay() cuts a heard one apart.
#ifndef TAVORASKEL_SAY_H
#define TAVORASKEL_SAY_H

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace tavoraskel_say {

// The longest say the server delivers (its say_msg_size).
const std::size_t MAX_SAY_LENGTH = 10;

struct Point {
    double x;
    double y;
};

// A player a message speaks of: the speaker's teammate or opponent, its uniform number (1 .. 11,
// or 0: the number was not seen) and its position.
struct Player {
    bool opponent;
    int unum;
    Point pos;
};

namespace detail {

// What each kind of message carries, one letter a field:
//   n  a teammate's uniform number, 1 .. 11              1 digit
//   u  a uniform number, 0 .. 11 (0: not seen)           1 digit
//   l  a player: 0 .. 11 teammates, 12 .. 23 opponents   1 digit, the unum is the value mod 12
//   c  a count of cycles, 0 .. 72                        1 digit
//   a  a direction, -180 + 5 * value degrees, 0 .. 71    1 digit
//   x  the x of a line, 0 .. 2320                        2 digits
//   r  a ratio, 0 .. 5000                                2 digits
//   P  a position, 0 .. 232980                           3 digits
//   V  a velocity, 0 .. 361200                           3 digits
//   C  a player and its position to the metre, 0 .. 227447   3 digits
struct FieldKind {
    char letter;
    std::size_t width;
    long lowest;
    long count;
};

inline const FieldKind* findField(char letter) {
    static const FieldKind fields[] = {
        {'n', 1, 1, 12},     {'u', 1, 0, 12},     {'l', 1, 0, 24},   {'c', 1, 0, 73},
        {'a', 1, 0, 72},     {'x', 2, 0, 2321},   {'r', 2, 0, 5001}, {'P', 3, 0, 232981},
        {'V', 3, 0, 361201}, {'C', 3, 0, 227448},
    };
    for (std::size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        if (fields[i].letter == letter) {
            return &fields[i];
        }
    }
    return 0;
}

// The fields of the kind that starts with `header`, or null when no kind does.
inline const char* findLayout(char header) {
    struct Kind {
        char header;
        const char* fields;
    };
    static const Kind kinds[] = {
        {'b', "PV"},    // ball
        {'p', "nP"},    // pass: receiver, target
        {'i', "lc"},    // intercept
        {'g', "Pa"},    // goalie
        {'k', "PlP"},   // goalie and player
        {'o', "x"},     // offside line
        {'d', "x"},     // defence line
        {'w', ""},      // wait request
        {'h', "P"},     // pass request
        {'D', "Pc"},    // dribble
        {'G', "PVP"},   // ball and goalie
        {'1', "lP"},    // one player
        {'2', "lPlP"},  // two players
        {'3', "CCC"},   // three players
        {'m', "Par"},   // self: position, body, stamina
        {'t', "nPa"},   // teammate
        {'e', "uPa"},   // opponent
        {'B', "PVC"},   // ball and player
        {'s', "r"},     // stamina
        {'r', "r"},     // recovery
    };
    for (std::size_t i = 0; i < sizeof(kinds) / sizeof(kinds[0]); ++i) {
        if (kinds[i].header == header) {
            return kinds[i].fields;
        }
    }
    return 0;
}

// A digit is one of the 73 characters a player may say, the blank excepted; its value is its
// position here. A field of w digits is an integer below 73^w, most significant digit first.
inline const char* getDigits() {
    return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz().+-*/?<>_";
}
const int DIGIT_BASE = 73;

inline int decodeDigit(char c) {
    const char* digits = getDigits();
    for (int i = 0; i < DIGIT_BASE; ++i) {
        if (digits[i] == c) {
            return i;
        }
    }
    return -1;
}

// The integer of `width` digits at `pos`, or -1 when one of them is no digit.
inline long decodeInteger(const std::string& text, std::size_t pos, std::size_t width) {
    long value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const int digit = decodeDigit(text[pos + i]);
        if (digit < 0) {
            return -1;
        }
        value = value * DIGIT_BASE + digit;
    }
    return value;
}

}  // namespace detail

// The length of a message, header included, from its header character; 0 for a character
// that starts none of ours.
inline std::size_t getMessageLength(char header) {
    const char* fields = detail::findLayout(header);
    if (!fields) {
        return 0;
    }
    std::size_t length = 1;
    for (; *fields; ++fields) {
        length += detail::findField(*fields)->width;
    }
    return length;
}

namespace detail {

// Whether `message` is one well-formed message of the kind `header`: that header, the kind's
// length, every field within its values.
inline bool isValidMessage(const std::string& message, char header) {
    if (message.empty() || message[0] != header || message.size() != getMessageLength(header)) {
        return false;
    }
    std::size_t pos = 1;
    for (const char* letter = findLayout(header); *letter; ++letter) {
        const FieldKind* field = findField(*letter);
        const long value = decodeInteger(message, pos, field->width);
        if (value < field->lowest || value >= field->count) {
            return false;
        }
        pos += field->width;
    }
    return true;
}

// A linear field: the value min + index / per_unit for index 0 .. count - 1.
struct Scale {
    double min;
    double max;
    int per_unit;
    int count;
};
enum ScaleId { POS_X, POS_Y, VEL, LINE_X, RATIO, COARSE_X, COARSE_Y };

inline const Scale& getScale(ScaleId id) {
    static const Scale scales[] = {
        {-58.0, 58.0, 5, 581},    // POS_X, 0.2 m
        {-40.0, 40.0, 5, 401},    // POS_Y, 0.2 m
        {-3.0, 3.0, 100, 601},    // VEL, each component, 0.01 m/cycle
        {-58.0, 58.0, 20, 2321},  // LINE_X, 0.05 m
        {0.0, 1.0, 5000, 5001},   // RATIO, 0.0002
        {-58.0, 58.0, 1, 117},    // COARSE_X, 1 m
        {-40.0, 40.0, 1, 81},     // COARSE_Y, 1 m
    };
    return scales[id];
}

const int COUNT_MAX = 72;  // cycles; larger counts are clamped
const int DIRECTION_COUNT = 72;
const int DIRECTION_STEP = 5;  // degrees, from -180

inline int clampInt(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

inline int encodePlayer(bool opponent, int unum) {
    return (opponent ? 12 : 0) + clampInt(unum, 0, 11);
}

// Appends the fields of one message to its header.
class Writer {
  public:
    explicit Writer(char header) : M_text(1, header) {}

    const std::string& text() const { return M_text; }

    Writer& appendUnum(int unum, int lowest) { return appendDigits(clampInt(unum, lowest, 11), 1); }
    Writer& appendPlayer(bool opponent, int unum) {
        return appendDigits(encodePlayer(opponent, unum), 1);
    }
    Writer& appendCount(int cycles) { return appendDigits(clampInt(cycles, 0, COUNT_MAX), 1); }
    Writer& appendLineX(double x) { return appendDigits(quantize(LINE_X, x), 2); }
    Writer& appendRatio(double ratio) { return appendDigits(quantize(RATIO, ratio), 2); }
    Writer& appendPosition(const Point& pos) { return appendPair(POS_X, POS_Y, pos); }
    Writer& appendVelocity(const Point& vel) { return appendPair(VEL, VEL, vel); }
    Writer& appendCoarsePlayer(const Player& player) {
        const long id = encodePlayer(player.opponent, player.unum);
        const long ix = quantize(COARSE_X, player.pos.x);
        const long iy = quantize(COARSE_Y, player.pos.y);
        return appendDigits((id * getScale(COARSE_X).count + ix) * getScale(COARSE_Y).count + iy,
                            3);
    }

    // Any angle is first brought into [-180, 180), then rounded to the nearest 5 degrees:
    // 177.5 and above become -180.
    Writer& appendDirection(double degrees) {
        int index = 0;
        if (std::isfinite(degrees)) {
            double normal = std::fmod(degrees + 180.0, 360.0);
            if (normal < 0.0) {
                normal += 360.0;
            }
            index = static_cast<int>(std::lround(normal / DIRECTION_STEP)) % DIRECTION_COUNT;
        }
        return appendDigits(index, 1);
    }

    // stamina / stamina_max, rounded UP to the next 0.0002, so that the value read back is at
    // or below any threshold on that grid (0.3 among them) exactly when the stamina is. Noise
    // within 1e-7 of a step above a grid value counts as on it. A stamina_max that is not
    // positive gives 0.
    Writer& appendStamina(double stamina, double stamina_max) {
        const Scale& ratio = getScale(RATIO);
        int index = 0;
        if (stamina_max > 0.0) {
            // Multiplied before it is divided, so that grid values stay exact.
            const double steps = stamina * ratio.per_unit / stamina_max;
            if (!(steps > 0.0)) {
                index = 0;
            } else if (!(steps < ratio.count - 1)) {
                index = ratio.count - 1;
            } else {
                index = static_cast<int>(std::ceil(steps - 1e-7));
            }
        }
        return appendDigits(index, 2);
    }

  private:
    // The index of `value`: clamped to the scale (a NaN fails both tests: the lowest), then
    // rounded to the nearest step.
    static int quantize(ScaleId id, double value) {
        const Scale& scale = getScale(id);
        if (!(value > scale.min)) {
            return 0;
        }
        if (!(value < scale.max)) {
            return scale.count - 1;
        }
        const long index = std::lround((value - scale.min) * scale.per_unit);
        return clampInt(static_cast<int>(index), 0, scale.count - 1);
    }

    // Two scales in one three-digit field: index_x * count_y + index_y.
    Writer& appendPair(ScaleId id_x, ScaleId id_y, const Point& point) {
        return appendDigits(static_cast<long>(quantize(id_x, point.x)) * getScale(id_y).count +
                                quantize(id_y, point.y),
                            3);
    }

    Writer& appendDigits(long value, std::size_t width) {
        const std::size_t start = M_text.size();
        M_text.append(width, '0');
        for (std::size_t i = 0; i < width; ++i) {
            M_text[start + width - 1 - i] = getDigits()[value % DIGIT_BASE];
            value /= DIGIT_BASE;
        }
        return *this;
    }

    std::string M_text;
};

// Reads the fields of a message that isValidMessage() has accepted, one after the other.
class Reader {
  public:
    explicit Reader(const std::string& message) : M_text(message), M_pos(1) {}

    void readUnum(int* unum) { *unum = static_cast<int>(readInteger(1)); }
    void readPlayer(bool* opponent, int* unum) { decodePlayer(readInteger(1), opponent, unum); }
    void readCount(int* cycles) { *cycles = static_cast<int>(readInteger(1)); }
    void readDirection(double* degrees) {
        *degrees = -180.0 + static_cast<double>(readInteger(1) * DIRECTION_STEP);
    }
    void readLineX(double* x) { *x = dequantize(LINE_X, readInteger(2)); }
    void readRatio(double* ratio) { *ratio = dequantize(RATIO, readInteger(2)); }
    void readPosition(Point* pos) { readPair(POS_X, POS_Y, pos); }
    void readVelocity(Point* vel) { readPair(VEL, VEL, vel); }
    void readCoarsePlayer(Player* player) {
        const long count_y = getScale(COARSE_Y).count;
        const long cells = getScale(COARSE_X).count * count_y;
        const long value = readInteger(3);
        decodePlayer(value / cells, &player->opponent, &player->unum);
        player->pos.x = dequantize(COARSE_X, value % cells / count_y);
        player->pos.y = dequantize(COARSE_Y, value % cells % count_y);
    }

  private:
    // Divided by the integer per_unit, so that a grid value is the double nearest to it:
    // recovery index 4990 reads as 0.998, the value a coach compares with.
    static double dequantize(ScaleId id, long index) {
        const Scale& scale = getScale(id);
        return scale.min + static_cast<double>(index) / scale.per_unit;
    }

    static void decodePlayer(long id, bool* opponent, int* unum) {
        *opponent = id >= 12;
        *unum = static_cast<int>(id % 12);
    }

    void readPair(ScaleId id_x, ScaleId id_y, Point* point) {
        const long count_y = getScale(id_y).count;
        const long value = readInteger(3);
        point->x = dequantize(id_x, value / count_y);
        point->y = dequantize(id_y, value % count_y);
    }

    long readInteger(std::size_t width) {
        const long value = decodeInteger(M_text, M_pos, width);
        M_pos += width;
        return value;
    }

    const std::string& M_text;
    std::size_t M_pos;
};

}  // namespace detail

// ---- Stamina and recovery: what the coach needs from every field player.

// stamina / stamina_max, rounded up to the next 0.0002 (1.6 points of 8000): read back, it is
// never below the truth and at or below recover_dec_thr (0.3) exactly when the stamina is.
inline std::string buildStaminaMessage(double stamina, double stamina_max) {
    return detail::Writer('s').appendStamina(stamina, stamina_max).text();
}
// Recovery, in [0, 1] to the nearest 0.0002: every value the server's steps of 0.002 make
// reads back on the right side of every step.
inline std::string buildRecoveryMessage(double recovery) {
    return detail::Writer('r').appendRatio(recovery).text();
}
// The speaker's position, body direction and stamina (as buildStaminaMessage()).
inline std::string buildSelfMessage(const Point& pos, double body, double stamina,
                                    double stamina_max) {
    return detail::Writer('m')
        .appendPosition(pos)
        .appendDirection(body)
        .appendStamina(stamina, stamina_max)
        .text();
}

inline bool parseStaminaMessage(const std::string& message, double* stamina_ratio) {
    if (!detail::isValidMessage(message, 's')) {
        return false;
    }
    detail::Reader(message).readRatio(stamina_ratio);
    return true;
}
inline bool parseRecoveryMessage(const std::string& message, double* recovery) {
    if (!detail::isValidMessage(message, 'r')) {
        return false;
    }
    detail::Reader(message).readRatio(recovery);
    return true;
}
inline bool parseSelfMessage(const std::string& message, Point* pos, double* body,
                             double* stamina_ratio) {
    if (!detail::isValidMessage(message, 'm')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(pos);
    in.readDirection(body);
    in.readRatio(stamina_ratio);
    return true;
}

// ---- The ball.

// Its position and velocity.
inline std::string buildBallMessage(const Point& pos, const Point& vel) {
    return detail::Writer('b').appendPosition(pos).appendVelocity(vel).text();
}
// Its position and velocity, and the opponents' goalie's position.
inline std::string buildBallGoalieMessage(const Point& ball_pos, const Point& ball_vel,
                                          const Point& goalie_pos) {
    return detail::Writer('G')
        .appendPosition(ball_pos)
        .appendVelocity(ball_vel)
        .appendPosition(goalie_pos)
        .text();
}
// Its position and velocity, and one player, whose position is to the nearest metre.
inline std::string buildBallPlayerMessage(const Point& ball_pos, const Point& ball_vel,
                                          const Player& player) {
    return detail::Writer('B')
        .appendPosition(ball_pos)
        .appendVelocity(ball_vel)
        .appendCoarsePlayer(player)
        .text();
}
// Who reaches the ball first (unum 0: number not seen) and in how many cycles (0 .. 72).
inline std::string buildInterceptMessage(bool opponent, int unum, int cycles) {
    return detail::Writer('i').appendPlayer(opponent, unum).appendCount(cycles).text();
}

inline bool parseBallMessage(const std::string& message, Point* pos, Point* vel) {
    if (!detail::isValidMessage(message, 'b')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(pos);
    in.readVelocity(vel);
    return true;
}
inline bool parseBallGoalieMessage(const std::string& message, Point* ball_pos, Point* ball_vel,
                                   Point* goalie_pos) {
    if (!detail::isValidMessage(message, 'G')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(ball_pos);
    in.readVelocity(ball_vel);
    in.readPosition(goalie_pos);
    return true;
}
inline bool parseBallPlayerMessage(const std::string& message, Point* ball_pos, Point* ball_vel,
                                   Player* player) {
    if (!detail::isValidMessage(message, 'B')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(ball_pos);
    in.readVelocity(ball_vel);
    in.readCoarsePlayer(player);
    return true;
}
inline bool parseInterceptMessage(const std::string& message, bool* opponent, int* unum,
                                  int* cycles) {
    if (!detail::isValidMessage(message, 'i')) {
        return false;
    }
    detail::Reader in(message);
    in.readPlayer(opponent, unum);
    in.readCount(cycles);
    return true;
}

// ---- Passes and dribbles.

// A pass to teammate `receiver` (1 .. 11) aimed at `target`.
inline std::string buildPassMessage(int receiver, const Point& target) {
    return detail::Writer('p').appendUnum(receiver, 1).appendPosition(target).text();
}
// "Pass to me, here."
inline std::string buildPassRequestMessage(const Point& pos) {
    return detail::Writer('h').appendPosition(pos).text();
}
// "Hold the ball, wait for me."
inline std::string buildWaitRequestMessage() {
    return detail::Writer('w').text();
}
// The speaker dribbles towards `target` for `cycles` cycles (0 .. 72).
inline std::string buildDribbleMessage(const Point& target, int cycles) {
    return detail::Writer('D').appendPosition(target).appendCount(cycles).text();
}

inline bool parsePassMessage(const std::string& message, int* receiver, Point* target) {
    if (!detail::isValidMessage(message, 'p')) {
        return false;
    }
    detail::Reader in(message);
    in.readUnum(receiver);
    in.readPosition(target);
    return true;
}
inline bool parsePassRequestMessage(const std::string& message, Point* pos) {
    if (!detail::isValidMessage(message, 'h')) {
        return false;
    }
    detail::Reader(message).readPosition(pos);
    return true;
}
inline bool parseWaitRequestMessage(const std::string& message) {
    return detail::isValidMessage(message, 'w');
}
inline bool parseDribbleMessage(const std::string& message, Point* target, int* cycles) {
    if (!detail::isValidMessage(message, 'D')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(target);
    in.readCount(cycles);
    return true;
}

// ---- Lines across the pitch, to 0.05 m.

// The x of the opponents' offside line.
inline std::string buildOffsideLineMessage(double x) {
    return detail::Writer('o').appendLineX(x).text();
}
// The x of our own defence line.
inline std::string buildDefenseLineMessage(double x) {
    return detail::Writer('d').appendLineX(x).text();
}

inline bool parseOffsideLineMessage(const std::string& message, double* x) {
    if (!detail::isValidMessage(message, 'o')) {
        return false;
    }
    detail::Reader(message).readLineX(x);
    return true;
}
inline bool parseDefenseLineMessage(const std::string& message, double* x) {
    if (!detail::isValidMessage(message, 'd')) {
        return false;
    }
    detail::Reader(message).readLineX(x);
    return true;
}

// ---- Players.

// The opponents' goalie: position and body direction.
inline std::string buildGoalieMessage(const Point& pos, double body) {
    return detail::Writer('g').appendPosition(pos).appendDirection(body).text();
}
// The opponents' goalie's position and one more player.
inline std::string buildGoalieAndPlayerMessage(const Point& goalie_pos, const Player& player) {
    return detail::Writer('k')
        .appendPosition(goalie_pos)
        .appendPlayer(player.opponent, player.unum)
        .appendPosition(player.pos)
        .text();
}
// One or two players, positions to 0.2 m.
inline std::string buildOnePlayerMessage(const Player& player) {
    return detail::Writer('1')
        .appendPlayer(player.opponent, player.unum)
        .appendPosition(player.pos)
        .text();
}
inline std::string buildTwoPlayerMessage(const Player& first, const Player& second) {
    return detail::Writer('2')
        .appendPlayer(first.opponent, first.unum)
        .appendPosition(first.pos)
        .appendPlayer(second.opponent, second.unum)
        .appendPosition(second.pos)
        .text();
}
// Three players, positions to the nearest metre.
inline std::string buildThreePlayerMessage(const Player& first, const Player& second,
                                           const Player& third) {
    return detail::Writer('3')
        .appendCoarsePlayer(first)
        .appendCoarsePlayer(second)
        .appendCoarsePlayer(third)
        .text();
}
// A teammate (1 .. 11) or an opponent (1 .. 11, or 0: number not seen): position and body
// direction.
inline std::string buildTeammateMessage(int unum, const Point& pos, double body) {
    return detail::Writer('t').appendUnum(unum, 1).appendPosition(pos).appendDirection(body).text();
}
inline std::string buildOpponentMessage(int unum, const Point& pos, double body) {
    return detail::Writer('e').appendUnum(unum, 0).appendPosition(pos).appendDirection(body).text();
}

inline bool parseGoalieMessage(const std::string& message, Point* pos, double* body) {
    if (!detail::isValidMessage(message, 'g')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(pos);
    in.readDirection(body);
    return true;
}
inline bool parseGoalieAndPlayerMessage(const std::string& message, Point* goalie_pos,
                                        Player* player) {
    if (!detail::isValidMessage(message, 'k')) {
        return false;
    }
    detail::Reader in(message);
    in.readPosition(goalie_pos);
    in.readPlayer(&player->opponent, &player->unum);
    in.readPosition(&player->pos);
    return true;
}
inline bool parseOnePlayerMessage(const std::string& message, Player* player) {
    if (!detail::isValidMessage(message, '1')) {
        return false;
    }
    detail::Reader in(message);
    in.readPlayer(&player->opponent, &player->unum);
    in.readPosition(&player->pos);
    return true;
}
inline bool parseTwoPlayerMessage(const std::string& message, Player* first, Player* second) {
    if (!detail::isValidMessage(message, '2')) {
        return false;
    }
    detail::Reader in(message);
    in.readPlayer(&first->opponent, &first->unum);
    in.readPosition(&first->pos);
    in.readPlayer(&second->opponent, &second->unum);
    in.readPosition(&second->pos);
    return true;
}
inline bool parseThreePlayerMessage(const std::string& message, Player* first, Player* second,
                                    Player* third) {
    if (!detail::isValidMessage(message, '3')) {
        return false;
    }
    detail::Reader in(message);
    in.readCoarsePlayer(first);
    in.readCoarsePlayer(second);
    in.readCoarsePlayer(third);
    return true;
}
inline bool parseTeammateMessage(const std::string& message, int* unum, Point* pos, double* body) {
    if (!detail::isValidMessage(message, 't')) {
        return false;
    }
    detail::Reader in(message);
    in.readUnum(unum);
    in.readPosition(pos);
    in.readDirection(body);
    return true;
}
inline bool parseOpponentMessage(const std::string& message, int* unum, Point* pos, double* body) {
    if (!detail::isValidMessage(message, 'e')) {
        return false;
    }
    detail::Reader in(message);
    in.readUnum(unum);
    in.readPosition(pos);
    in.readDirection(body);
    return true;
}

// ---- Whole says.

// One say put together from whole messages. A message that would take it past its budget
// (the server's say_msg_size) is refused whole, so what is built is always a say the server
// delivers and the coach can split.
class SayBuilder {
  public:
    explicit SayBuilder(std::size_t max_length = MAX_SAY_LENGTH) : M_max_length(max_length) {}

    // Appends `message` if it fits in what is left; otherwise changes nothing and returns false.
    bool append(const std::string& message) {
        if (!canAppend(message)) {
            return false;
        }
        M_text += message;
        return true;
    }
    bool canAppend(const std::string& message) const { return message.size() <= remaining(); }
    std::size_t remaining() const {
        return M_text.size() < M_max_length ? M_max_length - M_text.size() : 0;
    }
    const std::string& str() const { return M_text; }
    bool empty() const { return M_text.empty(); }
    void clear() { M_text.clear(); }

  private:
    std::size_t M_max_length;
    std::string M_text;
};

// Cuts a heard say into its messages by their headers and lengths, all or nothing: false, and
// `messages` untouched, when the say is empty, a piece starts with no header of ours or is cut
// short. Each piece must still be parsed: the coach takes a say only if every piece parses.
inline bool splitSay(const std::string& say, std::vector<std::string>* messages) {
    std::vector<std::string> pieces;
    for (std::size_t pos = 0; pos < say.size();) {
        const std::size_t length = getMessageLength(say[pos]);
        if (length == 0 || say.size() - pos < length) {
            return false;
        }
        pieces.push_back(say.substr(pos, length));
        pos += length;
    }
    if (pieces.empty()) {
        return false;
    }
    messages->swap(pieces);
    return true;
}

}  // namespace tavoraskel_say

#endif
