// The players' header against the coach's own builders and parsers (rcsc/audio/): for every
// kind, every field swept across its range and beyond it, both must build the same text from the
// same values and read the same values (or refuse alike) from the same text.
#include <tavoraskel/say.h>

#include <rcsc/audio/say_message_builder.h>
#include <rcsc/audio/say_message_dispatcher.h>
#include <rcsc/audio/say_message_parser.h>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

namespace ts = tavoraskel_say;
using Values = std::vector<double>;

// ---- Flat lists of values, so that every kind compares the same way.

void append(Values& values, double value) {
    // Bools and ints land here too, by conversion to double, so flat(true, 9, 4) gives {1, 9, 4}
    // and a side compares as 0 or 1.
    values.push_back(value);
}
void append(Values& values, const rcsc::Vector2D& v) {
    values.insert(values.end(), {v.x, v.y});
}
void append(Values& values, const ts::Point& p) {
    values.insert(values.end(), {p.x, p.y});
}
// Both player overloads write side, number, x and y in the same order. The coach's list and the
// header's are compared element by element, so a change of order in one must be made in the other,
// and in coachPlayer and ourPlayer, which read the same layout back.
void append(Values& values, const rcsc::SayPlayer& p) {
    values.insert(values.end(), {double(p.opponent), double(p.unum), p.pos.x, p.pos.y});
}
void append(Values& values, const ts::Player& p) {
    values.insert(values.end(), {double(p.opponent), double(p.unum), p.pos.x, p.pos.y});
}
// The fold over the comma operator runs from left to right, so the values stand in the order of
// the arguments; a Point followed by a double gives {x, y, value}.
template <typename... T>
Values flat(const T&... parts) {
    Values values;
    (append(values, parts), ...);
    return values;
}

// Builder arguments taken from the flat inputs at index i.
rcsc::Vector2D vec(const Values& v, std::size_t i) {
    return {v[i], v[i + 1]};
}
ts::Point pt(const Values& v, std::size_t i) {
    return {v[i], v[i + 1]};
}
// Uses four values from index i on: side (nonzero for an opponent), number, x and y. The next
// field of a kind that holds a player therefore starts at i + 4.
rcsc::SayPlayer coachPlayer(const Values& v, std::size_t i) {
    return {v[i] != 0.0, int(v[i + 1]), vec(v, i + 2)};
}
ts::Player ourPlayer(const Values& v, std::size_t i) {
    return {v[i] != 0.0, int(v[i + 1]), pt(v, i + 2)};
}
// Converting a NaN or a double beyond int's range to int is undefined behaviour, so the fields
// read through here are swept with integers() and not with SPECIALS.
int num(const Values& v, std::size_t i) {
    return int(v[i]);
}

using ParserPtr = boost::shared_ptr<rcsc::SayMessageParser>;
using MemoryPtr = boost::shared_ptr<rcsc::AudioMemory>;

// Hides the parser's type behind one signature, so that the table can hold a plain function
// pointer for each kind. The caller passes the memory and keeps its own pointer to it, which is
// how the tests reach what the parser recorded.
template <typename Parser>
ParserPtr makeParser(const MemoryPtr& memory) {
    return boost::make_shared<Parser>(memory);
}

// ---- The fields, as the tests see them.

// Unum1: a teammate's number (1 .. 11); Unum0: 0 .. 11; Player: side and number; Stamina:
// stamina and stamina_max in, a ratio out; Coarse: side, number and a position to the metre.
enum class Field { Unum1, Unum0, Player, Count, Dir, Line, Ratio, Stamina, Pos, Vel, Coarse };

// One row describes a field from both ends: width, lowest and count serve the texts made digit by
// digit, typical serves the builders. The length of typical is also the number of inputs the field
// takes, which fixes the indexes used by the builder lambdas in the table.
struct FieldInfo {
    std::size_t width;  // digits
    long lowest;        // valid integers: lowest .. count - 1
    // One past the highest valid integer, not how many there are: Unum1 has lowest 1 and count 12,
    // so 1 to 11 are valid and both 0 and 12 must be refused.
    long count;
    Values typical;  // builder inputs inside the range
};

// The counts follow from the grids that encodeSamples sweeps. A line from -58 to 58 in steps of
// 0.05 has 116 * 20 + 1 = 2321 values, and a ratio in steps of 1/5000 has 5001.
FieldInfo info(Field f) {
    switch (f) {
        case Field::Unum1:
            return {1, 1, 12, {7}};
        case Field::Unum0:
            return {1, 0, 12, {4}};
        // Two sides of twelve numbers (0 to 11) make 24.
        case Field::Player:
            return {1, 0, 24, {1, 9}};
        // 73 is the number of values one digit can write, so no digit is refused in this field.
        case Field::Count:
            return {1, 0, 73, {12}};
        case Field::Dir:
            return {1, 0, 72, {33.3}};
        case Field::Line:
            return {2, 0, 2321, {12.34}};
        case Field::Ratio:
            return {2, 0, 5001, {0.5}};
        case Field::Stamina:
            return {2, 0, 5001, {5432.1, 8000}};
        // Two coordinates share one integer: x from -58 to 58 in steps of 0.2 gives 581 values, y
        // from -40 to 40 gives 401, and 581 * 401 = 232981.
        case Field::Pos:
            return {3, 0, 232981, {12.3, -4.5}};
        // Both components run from -3 to 3 in steps of 0.01, which gives 601 values each, and 601
        // * 601 = 361201.
        case Field::Vel:
            return {3, 0, 361201, {0.5, -1.25}};
        // The 24 sides and numbers times a grid of whole metres, 117 values of x and 81 of y: 24 *
        // 117 * 81 = 227448.
        case Field::Coarse:
            return {3, 0, 227448, {0, 3, -20.4, 10.6}};
    }
    return {};
}

// ---- The twenty kinds: the header's and the coach's builder and parser of each.

struct KindCase {
    // Must be unique in the table: isFirstOfItsType tells kinds apart by it, and the names of the
    // parameterized tests are made from it. Letters, digits and spaces are fine, as the spaces
    // become underscores.
    const char* name;
    rcsc::SayMessageKind kind;
    // In the order of the digits in the text, which is the order of the builder inputs as well.
    // inputsWith and textWith both walk this list.
    std::vector<Field> fields;
    // Plain function pointers: the lambdas of the table capture nothing, so they convert, and a
    // KindCase stays cheap to copy into the test parameters.
    std::string (*build_ours)(const Values&);
    std::string (*build_coach)(const Values&);
    bool (*parse_ours)(const std::string&, Values*);
    ParserPtr (*make_parser)(const MemoryPtr&);
    // What the coach's parser recorded.
    Values (*read_coach)(const rcsc::AudioMemory&);
};

using F = Field;
using M = rcsc::AudioMemory;

// The table is built on the first call, so callers get it complete whatever the order in which
// static objects are initialized. A new kind needs one entry here; the parameterized tests, the
// byte check and the random says then take it up by themselves.
const std::vector<KindCase>& allKinds() {
    static const std::vector<KindCase> kinds = {
        {"ball",
         rcsc::BALL_MESSAGE,
         {F::Pos, F::Vel},
         [](const Values& v) { return ts::buildBallMessage(pt(v, 0), pt(v, 2)); },
         [](const Values& v) { return rcsc::buildBallMessage(vec(v, 0), vec(v, 2)); },
         [](const std::string& t, Values* out) {
             // The last part of the return stores the values and yields true through the comma
             // operator. As && stops at a refusal, *out is written only when the parser accepts
             // the text. The other entries work alike.
             ts::Point p{}, q{};
             return ts::parseBallMessage(t, &p, &q) && (*out = flat(p, q), true);
         },
         makeParser<rcsc::BallMessageParser>,
         [](const M& m) { return flat(m.ball()->info.pos, m.ball()->info.vel); }},
        {"pass",
         rcsc::PASS_MESSAGE,
         {F::Unum1, F::Pos},
         [](const Values& v) { return ts::buildPassMessage(num(v, 0), pt(v, 1)); },
         [](const Values& v) { return rcsc::buildPassMessage(num(v, 0), vec(v, 1)); },
         [](const std::string& t, Values* out) {
             int r = 0;
             ts::Point p{};
             return ts::parsePassMessage(t, &r, &p) && (*out = flat(r, p), true);
         },
         makeParser<rcsc::PassMessageParser>,
         [](const M& m) { return flat(m.pass()->info.receiver, m.pass()->info.target); }},
        {"intercept",
         rcsc::INTERCEPT_MESSAGE,
         {F::Player, F::Count},
         [](const Values& v) { return ts::buildInterceptMessage(v[0] != 0, num(v, 1), num(v, 2)); },
         [](const Values& v) {
             return rcsc::buildInterceptMessage(v[0] != 0, num(v, 1), num(v, 2));
         },
         [](const std::string& t, Values* out) {
             bool o = false;
             int u = 0, c = 0;
             return ts::parseInterceptMessage(t, &o, &u, &c) && (*out = flat(o, u, c), true);
         },
         makeParser<rcsc::InterceptMessageParser>,
         [](const M& m) {
             // The order here must be that of parse_ours: side, number, cycles. expectSameReading
             // compares the two lists position by position.
             const auto& i = m.intercept()->info;
             return flat(i.opponent, i.unum, i.cycles);
         }},
        {"goalie",
         rcsc::GOALIE_MESSAGE,
         {F::Pos, F::Dir},
         [](const Values& v) { return ts::buildGoalieMessage(pt(v, 0), v[2]); },
         [](const Values& v) { return rcsc::buildGoalieMessage(vec(v, 0), v[2]); },
         [](const std::string& t, Values* out) {
             ts::Point p{};
             double b = 0;
             return ts::parseGoalieMessage(t, &p, &b) && (*out = flat(p, b), true);
         },
         makeParser<rcsc::GoalieMessageParser>,
         [](const M& m) { return flat(m.goalie()->info.pos, m.goalie()->info.body); }},
        {"goalie and player",
         rcsc::GOALIE_AND_PLAYER_MESSAGE,
         {F::Pos, F::Player, F::Pos},
         [](const Values& v) { return ts::buildGoalieAndPlayerMessage(pt(v, 0), ourPlayer(v, 2)); },
         [](const Values& v) {
             return rcsc::buildGoalieAndPlayerMessage(vec(v, 0), coachPlayer(v, 2));
         },
         [](const std::string& t, Values* out) {
             ts::Point g{};
             ts::Player p{};
             return ts::parseGoalieAndPlayerMessage(t, &g, &p) && (*out = flat(g, p), true);
         },
         makeParser<rcsc::GoalieAndPlayerMessageParser>,
         [](const M& m) {
             return flat(m.goalieAndPlayer()->info.goalie_pos, m.goalieAndPlayer()->info.player);
         }},
        {"offside line",
         rcsc::OFFSIDE_LINE_MESSAGE,
         {F::Line},
         [](const Values& v) { return ts::buildOffsideLineMessage(v[0]); },
         [](const Values& v) { return rcsc::buildOffsideLineMessage(v[0]); },
         [](const std::string& t, Values* out) {
             double x = 0;
             return ts::parseOffsideLineMessage(t, &x) && (*out = flat(x), true);
         },
         makeParser<rcsc::OffsideLineMessageParser>,
         [](const M& m) { return flat(m.offsideLine()->info.x); }},
        {"defense line",
         rcsc::DEFENSE_LINE_MESSAGE,
         {F::Line},
         [](const Values& v) { return ts::buildDefenseLineMessage(v[0]); },
         [](const Values& v) { return rcsc::buildDefenseLineMessage(v[0]); },
         [](const std::string& t, Values* out) {
             double x = 0;
             return ts::parseDefenseLineMessage(t, &x) && (*out = flat(x), true);
         },
         makeParser<rcsc::DefenseLineMessageParser>,
         [](const M& m) { return flat(m.defenseLine()->info.x); }},
        {"wait request",
         rcsc::WAIT_REQUEST_MESSAGE,
         {},
         [](const Values&) { return ts::buildWaitRequestMessage(); },
         [](const Values&) { return rcsc::buildWaitRequestMessage(); },
         [](const std::string& t, Values* out) {
             // The message has no fields, so both sides give an empty list and only acceptance is
             // compared.
             return ts::parseWaitRequestMessage(t) && (*out = Values(), true);
         },
         makeParser<rcsc::WaitRequestMessageParser>,
         [](const M&) { return Values(); }},
        {"pass request",
         rcsc::PASS_REQUEST_MESSAGE,
         {F::Pos},
         [](const Values& v) { return ts::buildPassRequestMessage(pt(v, 0)); },
         [](const Values& v) { return rcsc::buildPassRequestMessage(vec(v, 0)); },
         [](const std::string& t, Values* out) {
             ts::Point p{};
             return ts::parsePassRequestMessage(t, &p) && (*out = flat(p), true);
         },
         makeParser<rcsc::PassRequestMessageParser>,
         [](const M& m) { return flat(m.passRequest()->info.pos); }},
        {"dribble",
         rcsc::DRIBBLE_MESSAGE,
         {F::Pos, F::Count},
         [](const Values& v) { return ts::buildDribbleMessage(pt(v, 0), num(v, 2)); },
         [](const Values& v) { return rcsc::buildDribbleMessage(vec(v, 0), num(v, 2)); },
         [](const std::string& t, Values* out) {
             ts::Point p{};
             int c = 0;
             return ts::parseDribbleMessage(t, &p, &c) && (*out = flat(p, c), true);
         },
         makeParser<rcsc::DribbleMessageParser>,
         [](const M& m) { return flat(m.dribble()->info.target, m.dribble()->info.cycles); }},
        {"ball goalie",
         rcsc::BALL_GOALIE_MESSAGE,
         {F::Pos, F::Vel, F::Pos},
         [](const Values& v) { return ts::buildBallGoalieMessage(pt(v, 0), pt(v, 2), pt(v, 4)); },
         [](const Values& v) {
             return rcsc::buildBallGoalieMessage(vec(v, 0), vec(v, 2), vec(v, 4));
         },
         [](const std::string& t, Values* out) {
             ts::Point p{}, q{}, g{};
             return ts::parseBallGoalieMessage(t, &p, &q, &g) && (*out = flat(p, q, g), true);
         },
         makeParser<rcsc::BallGoalieMessageParser>,
         [](const M& m) {
             const auto& i = m.ballGoalie()->info;
             return flat(i.ball_pos, i.ball_vel, i.goalie_pos);
         }},
        {"one player",
         rcsc::ONE_PLAYER_MESSAGE,
         {F::Player, F::Pos},
         [](const Values& v) { return ts::buildOnePlayerMessage(ourPlayer(v, 0)); },
         [](const Values& v) { return rcsc::buildOnePlayerMessage(coachPlayer(v, 0)); },
         [](const std::string& t, Values* out) {
             ts::Player p{};
             return ts::parseOnePlayerMessage(t, &p) && (*out = flat(p), true);
         },
         makeParser<rcsc::OnePlayerMessageParser>,
         [](const M& m) { return flat(m.players()->info.player[0]); }},
        {"two players",
         rcsc::TWO_PLAYER_MESSAGE,
         {F::Player, F::Pos, F::Player, F::Pos},
         [](const Values& v) {
             // Side, number and position take four inputs together, so the second player starts at
             // index 4.
             return ts::buildTwoPlayerMessage(ourPlayer(v, 0), ourPlayer(v, 4));
         },
         [](const Values& v) {
             return rcsc::buildTwoPlayerMessage(coachPlayer(v, 0), coachPlayer(v, 4));
         },
         [](const std::string& t, Values* out) {
             ts::Player p{}, q{};
             return ts::parseTwoPlayerMessage(t, &p, &q) && (*out = flat(p, q), true);
         },
         makeParser<rcsc::TwoPlayerMessageParser>,
         [](const M& m) { return flat(m.players()->info.player[0], m.players()->info.player[1]); }},
        {"three players",
         rcsc::THREE_PLAYER_MESSAGE,
         {F::Coarse, F::Coarse, F::Coarse},
         [](const Values& v) {
             // A Coarse field takes four inputs, so the players start at 0, 4 and 8.
             return ts::buildThreePlayerMessage(ourPlayer(v, 0), ourPlayer(v, 4), ourPlayer(v, 8));
         },
         [](const Values& v) {
             return rcsc::buildThreePlayerMessage(coachPlayer(v, 0), coachPlayer(v, 4),
                                                  coachPlayer(v, 8));
         },
         [](const std::string& t, Values* out) {
             ts::Player p{}, q{}, r{};
             return ts::parseThreePlayerMessage(t, &p, &q, &r) && (*out = flat(p, q, r), true);
         },
         makeParser<rcsc::ThreePlayerMessageParser>,
         [](const M& m) {
             const auto& p = m.players()->info.player;
             return flat(p[0], p[1], p[2]);
         }},
        // The coach records the self message's stamina as the sender's latest too.
        {"self",
         rcsc::SELF_MESSAGE,
         {F::Pos, F::Dir, F::Stamina},
         [](const Values& v) { return ts::buildSelfMessage(pt(v, 0), v[2], v[3], v[4]); },
         [](const Values& v) { return rcsc::buildSelfMessage(vec(v, 0), v[2], v[3], v[4]); },
         [](const std::string& t, Values* out) {
             ts::Point p{};
             double b = 0, s = 0;
             // The stamina stands twice because read_coach gives it twice: once from the self
             // record and once from the sender's latest stamina. The comparison thus covers both
             // places.
             return ts::parseSelfMessage(t, &p, &b, &s) && (*out = flat(p, b, s, s), true);
         },
         makeParser<rcsc::SelfMessageParser>,
         [](const M& m) {
             const auto& i = m.self()->info;
             // The sender is 1 because parseWithCoach passes 1 as the sender's number. The stamina
             // and recovery kinds rely on the same number.
             return flat(i.pos, i.body, i.stamina, m.latestStamina(1)->value);
         }},
        {"teammate",
         rcsc::TEAMMATE_MESSAGE,
         {F::Unum1, F::Pos, F::Dir},
         [](const Values& v) { return ts::buildTeammateMessage(num(v, 0), pt(v, 1), v[3]); },
         [](const Values& v) { return rcsc::buildTeammateMessage(num(v, 0), vec(v, 1), v[3]); },
         [](const std::string& t, Values* out) {
             int u = 0;
             ts::Point p{};
             double b = 0;
             return ts::parseTeammateMessage(t, &u, &p, &b) && (*out = flat(u, p, b), true);
         },
         makeParser<rcsc::TeammateMessageParser>,
         [](const M& m) {
             const auto& i = m.teammate()->info;
             return flat(i.unum, i.pos, i.body);
         }},
        {"opponent",
         rcsc::OPPONENT_MESSAGE,
         {F::Unum0, F::Pos, F::Dir},
         [](const Values& v) { return ts::buildOpponentMessage(num(v, 0), pt(v, 1), v[3]); },
         [](const Values& v) { return rcsc::buildOpponentMessage(num(v, 0), vec(v, 1), v[3]); },
         [](const std::string& t, Values* out) {
             int u = 0;
             ts::Point p{};
             double b = 0;
             return ts::parseOpponentMessage(t, &u, &p, &b) && (*out = flat(u, p, b), true);
         },
         makeParser<rcsc::OpponentMessageParser>,
         [](const M& m) {
             const auto& i = m.opponent()->info;
             return flat(i.unum, i.pos, i.body);
         }},
        {"ball player",
         rcsc::BALL_PLAYER_MESSAGE,
         {F::Pos, F::Vel, F::Coarse},
         [](const Values& v) {
             // Position and velocity take inputs 0 to 3, the player 4 to 7.
             return ts::buildBallPlayerMessage(pt(v, 0), pt(v, 2), ourPlayer(v, 4));
         },
         [](const Values& v) {
             return rcsc::buildBallPlayerMessage(vec(v, 0), vec(v, 2), coachPlayer(v, 4));
         },
         [](const std::string& t, Values* out) {
             ts::Point p{}, q{};
             ts::Player r{};
             return ts::parseBallPlayerMessage(t, &p, &q, &r) && (*out = flat(p, q, r), true);
         },
         makeParser<rcsc::BallPlayerMessageParser>,
         [](const M& m) {
             const auto& i = m.ballPlayer()->info;
             return flat(i.ball_pos, i.ball_vel, i.player);
         }},
        {"stamina",
         rcsc::STAMINA_MESSAGE,
         {F::Stamina},
         [](const Values& v) { return ts::buildStaminaMessage(v[0], v[1]); },
         [](const Values& v) { return rcsc::buildStaminaMessage(v[0], v[1]); },
         [](const std::string& t, Values* out) {
             // One value comes out where the builder takes two: the text holds the ratio of
             // stamina to stamina_max, not the stamina itself.
             double s = 0;
             return ts::parseStaminaMessage(t, &s) && (*out = flat(s), true);
         },
         makeParser<rcsc::StaminaMessageParser>,
         [](const M& m) { return flat(m.latestStamina(1)->value); }},
        {"recovery",
         rcsc::RECOVERY_MESSAGE,
         {F::Ratio},
         [](const Values& v) { return ts::buildRecoveryMessage(v[0]); },
         [](const Values& v) { return rcsc::buildRecoveryMessage(v[0]); },
         [](const std::string& t, Values* out) {
             double r = 0;
             return ts::parseRecoveryMessage(t, &r) && (*out = flat(r), true);
         },
         makeParser<rcsc::RecoveryMessageParser>,
         [](const M& m) { return flat(m.latestRecovery(1)->value); }},
    };
    return kinds;
}

// What the coach's parser of `kind` makes of `text`: false when it refuses it.
bool parseWithCoach(const KindCase& kind, const std::string& text, Values* out) {
    // A fresh memory for each text, so that a record left by an earlier one cannot pass for the
    // reading of this one.
    const auto memory = boost::make_shared<rcsc::AudioMemory>();
    // read_coach goes straight into the record of its kind, so it may run only after the parser
    // has accepted the text.
    if (!kind.make_parser(memory)->parse(1, text, rcsc::GameTime(1, 0))) {
        return false;
    }
    *out = kind.read_coach(*memory);
    return true;
}

// ---- Samples of each field.

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// No range holds these.
const Values SPECIALS = {NaN, INF, -INF, 1e300, -1e300, 5e-324, -0.0};

// The step is added up in floating point, so fractional sweeps drift a little and may stop short
// of `to`; the exact ends come from ties(). Whole steps stay exact: sweep(-5, 80, 1) gives 86
// values. The step must be positive, or the loop does not end.
Values sweep(double from, double to, double step) {
    Values values;
    for (double v = from; v <= to; v += step) {
        values.push_back(v);
    }
    return values;
}

// The ties halfway between the grid points of a scale, where rounding must go the same way,
// with the numbers next to them, and the ends with theirs.
Values ties(double min, double max, double per_unit) {
    Values values;
    // Starts half a step below min and goes on past max, so the ties just outside the range are
    // tried too. ties(-58, 58, 1) runs -58.5, -57.5 and so on up to 58.5.
    for (double v = min - 0.5 / per_unit; v <= max + 1.0 / per_unit; v += 1.0 / per_unit) {
        // Four samples for each tie: itself, the next double on either side, and the grid point
        // half a step above. The neighbours matter because a step such as 0.2 is not exact in
        // binary, so the summed v may lie just beside the true tie.
        values.insert(values.end(),
                      {v, std::nextafter(v, -INF), std::nextafter(v, INF), v + 0.5 / per_unit});
    }
    // The loop reaches the ends only through sums that may be rounded. Here they are exact, with
    // the last double inside the range and the first one outside it.
    for (double end : {min, max}) {
        values.insert(values.end(), {end, std::nextafter(end, -INF), std::nextafter(end, INF)});
    }
    return values;
}

// Keeps duplicates and order; a value that occurs in two parts is simply tested twice.
Values join(std::initializer_list<Values> parts) {
    Values all;
    for (const Values& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Values integers() {
    // Covers the borders of the integer fields: below 0, 0 against 1, 11 against 12, and 72
    // against 73, where one digit runs out.
    Values values = sweep(-5, 80, 1);
    // A double holds both ends of int exactly, so num() gives them back unchanged.
    values.insert(values.end(), {double(std::numeric_limits<int>::min()),
                                 double(std::numeric_limits<int>::max())});
    return values;
}

// Every recovery the server can hold: 1.0 lowered by 0.002 at a time, down to 0.5.
Values serverRecoveries() {
    Values values{1.0};
    // std::max stops the last step at exactly 0.5, which ends the loop. Subtracting step by step,
    // as RecoveryTracker does, keeps the rounding noise that gathers on the way; multiples of
    // 0.002 computed afresh would not have it.
    for (double r = 1.0; r > 0.5;) {
        r = std::max(r - 0.002, 0.5);
        values.push_back(r);
    }
    return values;
}

// Wraps each value as the input list of a field that takes one input.
std::vector<Values> ones(const Values& values) {
    std::vector<Values> samples;
    for (double v : values) {
        samples.push_back({v});
    }
    return samples;
}

// Each component swept in turn, the other one at `other`.
std::vector<Values> pairs(const Values& xs, const Values& ys, double other_x, double other_y) {
    // The number of samples is the sum of the two lists, not their product. The x sweep of Pos
    // alone has nearly 7000 values, so trying each x with each y would be far too many.
    std::vector<Values> samples;
    for (double x : xs) {
        samples.push_back({x, other_y});
    }
    for (double y : ys) {
        samples.push_back({other_x, y});
    }
    return samples;
}

std::vector<Values> staminaSamples() {
    std::vector<Values> samples;
    // The second input is stamina_max. It stays at 8000 here and varies in the last loop.
    for (double s : join({sweep(-10, 8010, 0.0731), SPECIALS})) {
        samples.push_back({s, 8000});
    }
    // The grid of 1.6 points, and the noise just above and below it.
    for (int k = 0; k <= 5001; ++k) {
        // Offsets of 1e-9 stand for rounding noise and those of 1e-3 for a real difference. On a
        // grid of 1.6, k = 3395 gives 5432 and its close neighbours. k runs to 5001, one step past
        // the full 8000.
        for (double d : {0.0, 1e-9, -1e-9, 1e-3, -1e-3}) {
            samples.push_back({k * 1.6 + d, 8000});
        }
    }
    // Tries other maxima too, zero, negative, NaN and infinite ones included, where the ratio can
    // be undefined or have its sign turned. The builders must still agree, and their text must
    // read back as valid.
    for (double max : join({{6000.5, 1, 0, -8000}, SPECIALS})) {
        for (double s : {-1.0, 0.0, 0.3 * max, 2400.0, 5432.1, 8000.0, NaN, INF}) {
            samples.push_back({s, max});
        }
    }
    return samples;
}

std::vector<Values> coarseSamples() {
    std::vector<Values> samples;
    // The numbers -1 and 12 lie just outside 0 to 11; both are tried with either side.
    for (double side : {0, 1}) {
        for (double unum : {-1, 0, 5, 11, 12}) {
            samples.push_back({side, unum, -20.4, 10.6});
        }
    }
    const Values xs = join({sweep(-60, 60, 0.0731), ties(-58, 58, 1), SPECIALS});
    const Values ys = join({sweep(-42, 42, 0.0731), ties(-40, 40, 1), SPECIALS});
    // pairs() gives only x and y, so the side and number are put in front to make the four inputs
    // of a Coarse field.
    for (const Values& p : pairs(xs, ys, -20.4, 10.6)) {
        samples.push_back({1, 7, p[0], p[1]});
    }
    return samples;
}

// The builder inputs a field is swept with: across its range and beyond it, on the ties of
// its rounding, and the values no range holds.
std::vector<Values> encodeSamples(Field f) {
    // A new field needs a case here as well as in info(). With none it gets an empty list, and the
    // build test would pass over it without trying a value.
    switch (f) {
        case Field::Unum1:
        case Field::Unum0:
        case Field::Count:
            return ones(integers());
        case Field::Player: {
            std::vector<Values> samples;
            // Each number is tried with both sides, since side and number share one digit.
            for (double unum : integers()) {
                samples.push_back({0, unum});
                samples.push_back({1, unum});
            }
            return samples;
        }
        case Field::Dir:
            // 0.2 points per degree is a grid of 5 degrees, the 72 values of info(). The range
            // goes past two full turns either way, so that the wrapping of angles is compared too.
            return ones(join({sweep(-800, 800, 0.37), ties(-720, 720, 0.2), SPECIALS}));
        case Field::Line:
            return ones(join({sweep(-60, 60, 0.0123), ties(-58, 58, 20), SPECIALS}));
        case Field::Ratio:
            // The recoveries of a match are added to the even sweep, so that the values players
            // really send are tried with their own rounding noise.
            return ones(join(
                {sweep(-0.1, 1.1, 0.0000731), ties(0, 1, 5000), serverRecoveries(), SPECIALS}));
        case Field::Stamina:
            return staminaSamples();
        case Field::Pos:
            return pairs(join({sweep(-60, 60, 0.0173), ties(-58, 58, 5), SPECIALS}),
                         join({sweep(-42, 42, 0.0173), ties(-40, 40, 5), SPECIALS}), 12.3, -4.5);
        case Field::Vel: {
            // Both components have the same range and step, so one list serves for x and y.
            const Values vs = join({sweep(-3.5, 3.5, 0.00137), ties(-3, 3, 100), SPECIALS});
            return pairs(vs, vs, 0.5, -1.25);
        }
        case Field::Coarse:
            return coarseSamples();
    }
    return {};
}

// The builder inputs of a kind with field `slot` set to `sample` and the others typical.
Values inputsWith(const KindCase& kind, std::size_t slot, const Values& sample) {
    Values inputs;
    // A slot equal to the number of fields matches none of them, so the result is wholly typical
    // and `sample` is ignored; several tests use this to get one valid message. Otherwise `sample`
    // must hold as many values as the field's typical inputs, or the later fields shift.
    for (std::size_t i = 0; i < kind.fields.size(); ++i) {
        const Values& part = i == slot ? sample : info(kind.fields[i]).typical;
        inputs.insert(inputs.end(), part.begin(), part.end());
    }
    return inputs;
}

// ---- Texts, digit by digit.

const std::string DIGITS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz().+-*/?<>_";

// Writes base 73 with the most significant digit first, filling from the right: 3396 = 46 * 73 +
// 38 becomes "kc" at width 2. Higher digits that do not fit are dropped. The value must not be
// negative, as the remainder indexes DIGITS.
std::string digitsOf(long value, std::size_t width) {
    std::string text(width, '0');
    for (std::size_t i = 0; i < width; ++i) {
        text[width - 1 - i] = DIGITS[value % 73];
        value /= 73;
    }
    return text;
}

// One past the largest integer that the width can write: 73, 5329 or 389017.
long limitOf(std::size_t width) {
    return width == 1 ? 73 : width == 2 ? 73 * 73 : 73 * 73 * 73;
}

// A kind's message with field `slot` holding the integer `value` and the others a valid one.
std::string textWith(const KindCase& kind, std::size_t slot, long value) {
    std::string text(1, kind.kind.header);
    for (std::size_t i = 0; i < kind.fields.size(); ++i) {
        const FieldInfo field = info(kind.fields[i]);
        // A valid integer near the middle of the range: (1 + 12) / 2 + 3 = 9 for Unum1, 39 for
        // Dir. The offset of 3 must stay small enough for the narrowest field, whose last value is
        // 11.
        const long typical = (field.lowest + field.count) / 2 + 3;
        text += digitsOf(i == slot ? value : typical, field.width);
    }
    return text;
}

// Every integer a field's digits can write, or, for three digits, every 97th and the ones at
// both ends of the valid values.
std::vector<long> decodeSamples(const FieldInfo& field, bool whole) {
    std::vector<long> values;
    const long limit = limitOf(field.width);
    // With a step of 97, about 4000 of the 389017 three-digit values are tried. Narrower fields
    // are small enough to be tried whole each time.
    const long step = field.width < 3 || whole ? 1 : 97;
    for (long v = 0; v < limit; v += step) {
        values.push_back(v);
    }
    // Coarse steps could jump over the border between valid and invalid, so its two sides are
    // added by hand. The filter drops what digitsOf cannot write, such as -1 where lowest is 0, or
    // 73 for Count.
    for (long v : {field.lowest - 1, field.lowest, field.count - 1, field.count, limit - 1}) {
        if (0 <= v && v < limit) {
            values.push_back(v);
        }
    }
    return values;
}

// Whether field `slot` of `kind` is the first of its type in the table.
bool isFirstOfItsType(const KindCase& kind, std::size_t slot) {
    // The search ends at the first field of the same type, so exactly one slot in the table
    // answers true for each type. For Pos and Vel that is "ball", for Coarse the first slot of
    // "three players".
    for (const KindCase& k : allKinds()) {
        for (std::size_t i = 0; i < k.fields.size(); ++i) {
            if (k.fields[i] == kind.fields[slot]) {
                // Compares names and not addresses, because the test parameter is a copy of the
                // table's entry.
                return std::string(k.name) == kind.name && i == slot;
            }
        }
    }
    return false;
}

// The two readings of `text` agree: both refuse it, or both accept it with the same values.
void expectSameReading(const KindCase& kind, const std::string& text, bool valid) {
    // Both lists start empty and stay so on a refusal, so the last check holds then too. Values
    // are compared exactly, with no tolerance: header and coach must decode to equal doubles. A
    // failed ASSERT leaves only this function, so a calling loop goes on to its next text.
    Values ours, coach;
    const bool ours_ok = kind.parse_ours(text, &ours);
    const bool coach_ok = parseWithCoach(kind, text, &coach);
    ASSERT_EQ(ours_ok, valid) << kind.name << " '" << text << "'";
    ASSERT_EQ(coach_ok, valid) << kind.name << " '" << text << "'";
    ASSERT_EQ(ours, coach) << kind.name << " '" << text << "'";
}

// Each TEST_P below runs once for each kind, under the suite name Kinds/SayHeaderTest. The plain
// TESTs further down belong to a suite called SayHeaderTest, so the two do not clash.
class SayHeaderTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(SayHeaderTest, HeaderAndLengthAreTheCoachs) {
    const KindCase& kind = GetParam();
    EXPECT_EQ(ts::getMessageLength(kind.kind.header), kind.kind.length);
    // The slot lies past the last field, so the inputs are all typical and the empty sample goes
    // unused.
    const std::string built = kind.build_ours(inputsWith(kind, kind.fields.size(), {}));
    EXPECT_EQ(built.size(), kind.kind.length);
    EXPECT_EQ(built[0], kind.kind.header);
}

TEST_P(SayHeaderTest, BuildsWhatTheCoachBuildsAcrossEveryField) {
    const KindCase& kind = GetParam();
    // Only one field varies at a time. The wait request has no fields, so this loop does nothing
    // for it; the test above covers its building.
    for (std::size_t slot = 0; slot < kind.fields.size(); ++slot) {
        for (const Values& sample : encodeSamples(kind.fields[slot])) {
            const Values inputs = inputsWith(kind, slot, sample);
            // The text must be valid whatever the sample, as the reading below expects acceptance
            // even for NaN or infinity. A builder that wrote an integer outside the field's range
            // would fail there, even if both builders did the same.
            const std::string ours = kind.build_ours(inputs);
            ASSERT_EQ(ours, kind.build_coach(inputs))
                << kind.name << " field " << slot << " = " << ::testing::PrintToString(sample);
            // And what is built reads back in both.
            expectSameReading(kind, ours, true);
        }
    }
}

// Every integer of every field, the ones beyond its last value included. A field type's first
// appearance in the table is swept whole; the three-digit ones after it in steps.
TEST_P(SayHeaderTest, ReadsWhatTheCoachReadsAcrossEveryField) {
    const KindCase& kind = GetParam();
    for (std::size_t slot = 0; slot < kind.fields.size(); ++slot) {
        const FieldInfo field = info(kind.fields[slot]);
        // The expected answer comes from the table and not from either parser, so a mistake shared
        // by both would show. For a line, 2320 must be accepted and 2321 refused.
        for (long value : decodeSamples(field, isFirstOfItsType(kind, slot))) {
            expectSameReading(kind, textWith(kind, slot, value),
                              field.lowest <= value && value < field.count);
        }
    }
}

// A byte that is no digit anywhere, the wrong header, a message cut short or one too long.
TEST_P(SayHeaderTest, RefusesWhatTheCoachRefuses) {
    const KindCase& kind = GetParam();
    const std::string valid = kind.build_ours(inputsWith(kind, kind.fields.size(), {}));
    for (std::size_t pos = 0; pos < valid.size(); ++pos) {
        // Puts every byte value at every position, the header included. Many of the bytes are
        // valid digits, so the right answer is not known beforehand: the coach's parser is asked
        // first and the header must agree with it.
        for (int byte = 0; byte < 256; ++byte) {
            std::string text = valid;
            text[pos] = static_cast<char>(byte);
            Values coach;
            expectSameReading(kind, text, parseWithCoach(kind, text, &coach));
        }
    }
    // Covers each proper prefix, from the empty text to one byte short.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        expectSameReading(kind, valid.substr(0, length), false);
    }
    // '0' and '_' are the first and last digits, so these texts fail by their length alone. The
    // NUL counts as a byte too, since std::string keeps its own length.
    for (char extra : {'0', '_', ' ', '\0'}) {
        expectSameReading(kind, valid + extra, false);
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so "goalie and player"
// becomes goalie_and_player.
INSTANTIATE_TEST_SUITE_P(Kinds, SayHeaderTest, ::testing::ValuesIn(allKinds()),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST(SayHeaderTest, NoOtherByteStartsAMessage) {
    for (int byte = 0; byte < 256; ++byte) {
        // Where char is signed, bytes from 128 up become negative. The headers are chars as well,
        // so the comparison still holds.
        const char c = static_cast<char>(byte);
        const bool ours = std::any_of(allKinds().begin(), allKinds().end(),
                                      [c](const KindCase& k) { return k.kind.header == c; });
        EXPECT_EQ(ts::getMessageLength(c) != 0, ours) << byte;
    }
}

// Random says of whole, broken and foreign pieces: the coach records one exactly when the header
// splits it and every piece parses.
TEST(SayHeaderTest, SplitsAndReadsWholeSaysAsTheCoachDoes) {
    // One memory is shared by all the parsers and kept through the rounds. That does no harm here,
    // as only the dispatcher's verdict is compared and not the recorded values.
    const auto memory = boost::make_shared<rcsc::AudioMemory>();
    rcsc::SayMessageDispatcher dispatcher;
    for (const KindCase& kind : allKinds()) {
        dispatcher.add(kind.make_parser(memory));
    }
    // The fixed seed repeats the same says on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(20240617);
    // Gives an index from 0 to n - 1; n must be at least 1, or n - 1 wraps around.
    auto pick = [&random](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string say;
        for (std::size_t pieces = 1 + pick(3); pieces > 0; --pieces) {
            const KindCase& kind = allKinds()[pick(allKinds().size())];
            std::string piece = kind.build_ours(inputsWith(kind, kind.fields.size(), {}));
            // Half of the six outcomes leave the piece whole. Were most pieces broken, hardly any
            // say of three would be accepted.
            switch (pick(6)) {
                case 0:
                    // The byte may hit the header or a digit, and may happen to be valid, so the
                    // piece is not surely broken.
                    piece[pick(piece.size())] = static_cast<char>(pick(256));
                    break;
                case 1:
                    // Cuts at least one byte. A wait request is a single byte and vanishes, so a
                    // say can end up empty.
                    piece.resize(pick(piece.size()));
                    break;
                case 2:
                    // 389017 is 73 cubed, the limit of a three-digit field. For a narrower first
                    // field digitsOf drops the higher digits, which leaves a random value of its
                    // width. A wait request has no slot 0 and stays whole.
                    piece = textWith(kind, 0, static_cast<long>(pick(389017)));
                    break;
                default:
                    break;
            }
            say += piece;
        }
        std::vector<std::string> messages;
        bool ours = ts::splitSay(say, &messages);
        // After a failed split the list is still empty, so the loop is skipped and `ours` stays
        // false.
        for (const std::string& message : messages) {
            // The search counts on splitSay handing out only messages that start with a known
            // header; `kind` is used without a check for the end of the table.
            const auto kind =
                std::find_if(allKinds().begin(), allKinds().end(),
                             [&](const KindCase& k) { return k.kind.header == message[0]; });
            Values values;
            // One refused message makes the whole say count as refused, and the && then skips
            // parsing the rest.
            ours = ours && kind->parse_ours(message, &values);
        }
        ASSERT_EQ(ours, dispatcher.dispatch(1, say, rcsc::GameTime(1, 0))) << "'" << say << "'";
        accepted += ours;
    }
    // Guards the test itself: if nearly all of the 20000 says were accepted, or nearly none,
    // agreement would prove little. Both outcomes must make up at least about a tenth.
    EXPECT_GT(accepted, 2000);
    EXPECT_LT(accepted, 18000);
}

TEST(SayHeaderTest, SplitsNothingOfAnEmptyOrCutSay) {
    // The marker shows that a failed split leaves the caller's list as it was, even when the first
    // message of the say was whole, as in "sKer/".
    std::vector<std::string> messages{"kept"};
    EXPECT_FALSE(ts::splitSay("", &messages));
    EXPECT_FALSE(ts::splitSay("sK", &messages));
    EXPECT_FALSE(ts::splitSay("sKer/", &messages));
    // Messages follow one another with no separator, so the space is taken for a header and
    // refused.
    EXPECT_FALSE(ts::splitSay("sKe r/Q", &messages));
    EXPECT_EQ(messages, std::vector<std::string>{"kept"});
    // A successful split replaces the old content, so "kept" is gone. The cuts come from the
    // lengths the headers stand for: three bytes for s and r, one for w.
    EXPECT_TRUE(ts::splitSay("sKer/Qw", &messages));
    EXPECT_EQ(messages, (std::vector<std::string>{"sKe", "r/Q", "w"}));
}

TEST(SayHeaderTest, PacksWholeMessagesWithinTheBudget) {
    ts::SayBuilder say;
    // 5432.1 of 8000 is 3395.06 steps of 1.6, and the text holds 3396, written "kc": 46 * 73 + 38.
    // The stamina told is thus 5433.6, a little above the true one.
    EXPECT_TRUE(say.append(ts::buildStaminaMessage(5432.1, 8000)));
    // 0.998 * 5000 = 4990 = 68 * 73 + 26, written "/Q". Six bytes of the budget of ten are now
    // used.
    EXPECT_TRUE(say.append(ts::buildRecoveryMessage(0.998)));
    EXPECT_FALSE(say.append(ts::buildBallMessage({0, 0}, {0, 0})));  // 7 > 4 left
    // The refused ball message left nothing behind, so a shorter one still fits: three of the four
    // bytes left, and the wait request below takes the last.
    EXPECT_TRUE(say.append(ts::buildInterceptMessage(false, 9, 4)));
    EXPECT_TRUE(say.append(ts::buildWaitRequestMessage()));
    EXPECT_FALSE(say.append(ts::buildWaitRequestMessage()));
    EXPECT_EQ(say.str(), "skcr/Qi94w");  // the say of docs/say-messages.md
    EXPECT_EQ(say.remaining(), 0u);
    // A message that does not fit is refused whole and not cut, so the say stays empty although
    // two bytes were free.
    ts::SayBuilder short_say(2);
    EXPECT_FALSE(short_say.append("sKe"));
    EXPECT_TRUE(short_say.empty());
}

}  // namespace
