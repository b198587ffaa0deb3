// The twenty parsers against the builders: every kind reads back what was built, at the
// ends of its ranges and beyond them, and refuses whatever is not exactly one message.
#include <rcsc/audio/say_message_parser.h>

#include <rcsc/audio/say_message_builder.h>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <set>
#include <string>

namespace rcsc {
namespace {

// Values read back are computed from whole steps and may differ from the literals in the last
// bits. The tolerance is far below the steps used here, such as 0.2 for a position or 0.0002 for a
// ratio, so a value one step off still fails.
constexpr double EPS = 1e-9;

using ParserPtr = boost::shared_ptr<SayMessageParser>;
using MemoryPtr = boost::shared_ptr<AudioMemory>;

// Gives every parser class a factory of the same signature, so that a plain function pointer in
// KindCase can name it.
template <typename Parser>
ParserPtr makeParser(const MemoryPtr& memory) {
    return boost::make_shared<Parser>(memory);
}

// One row of the table that the tests over all kinds loop through. It joins what has to agree for
// a kind: its constants, its parser, a message from its builder and the record it should leave.
struct KindCase {
    const char* name;
    SayMessageKind kind;
    // Takes the memory as an argument, so a test can give each parser a fresh one, share one
    // between parsers, or pass null.
    ParserPtr (*make)(const MemoryPtr&);
    std::string message;  // a valid message, from the builder
    // Tells whether the record of this kind is present. The lambdas in the table capture nothing,
    // which is what lets them convert to a function pointer.
    bool (*recorded)(const AudioMemory&);
};

// Must stay above ALL_KINDS, whose messages are built from it: objects in one source file that
// need run-time initialization are set up in the order they are defined.
const SayPlayer SOME_PLAYER{true, 9, {30.0, -20.0}};

// A new kind needs a row here, or the loops below pass without testing it. The messages are built
// before the tests start. The one-, two- and three-player rows look at the same players() record,
// so these rows alone do not show which of the three was heard.
const KindCase ALL_KINDS[] = {
    {"ball", BALL_MESSAGE, makeParser<BallMessageParser>, buildBallMessage({1.0, 2.0}, {0.5, -0.5}),
     [](const AudioMemory& m) { return !!m.ball(); }},
    {"pass", PASS_MESSAGE, makeParser<PassMessageParser>, buildPassMessage(9, {20.0, 10.0}),
     [](const AudioMemory& m) { return !!m.pass(); }},
    {"intercept", INTERCEPT_MESSAGE, makeParser<InterceptMessageParser>,
     buildInterceptMessage(true, 4, 12), [](const AudioMemory& m) { return !!m.intercept(); }},
    {"goalie", GOALIE_MESSAGE, makeParser<GoalieMessageParser>,
     buildGoalieMessage({50.0, 1.0}, 90.0), [](const AudioMemory& m) { return !!m.goalie(); }},
    {"goalie and player", GOALIE_AND_PLAYER_MESSAGE, makeParser<GoalieAndPlayerMessageParser>,
     buildGoalieAndPlayerMessage({50.0, 1.0}, SOME_PLAYER),
     [](const AudioMemory& m) { return !!m.goalieAndPlayer(); }},
    {"offside line", OFFSIDE_LINE_MESSAGE, makeParser<OffsideLineMessageParser>,
     buildOffsideLineMessage(30.0), [](const AudioMemory& m) { return !!m.offsideLine(); }},
    {"defense line", DEFENSE_LINE_MESSAGE, makeParser<DefenseLineMessageParser>,
     buildDefenseLineMessage(-30.0), [](const AudioMemory& m) { return !!m.defenseLine(); }},
    {"wait request", WAIT_REQUEST_MESSAGE, makeParser<WaitRequestMessageParser>,
     buildWaitRequestMessage(), [](const AudioMemory& m) { return !!m.waitRequest(); }},
    {"pass request", PASS_REQUEST_MESSAGE, makeParser<PassRequestMessageParser>,
     buildPassRequestMessage({10.0, 10.0}), [](const AudioMemory& m) { return !!m.passRequest(); }},
    {"dribble", DRIBBLE_MESSAGE, makeParser<DribbleMessageParser>,
     buildDribbleMessage({10.0, 10.0}, 5), [](const AudioMemory& m) { return !!m.dribble(); }},
    {"ball goalie", BALL_GOALIE_MESSAGE, makeParser<BallGoalieMessageParser>,
     buildBallGoalieMessage({1.0, 2.0}, {0.5, -0.5}, {50.0, 0.0}),
     [](const AudioMemory& m) { return !!m.ballGoalie(); }},
    {"one player", ONE_PLAYER_MESSAGE, makeParser<OnePlayerMessageParser>,
     buildOnePlayerMessage(SOME_PLAYER), [](const AudioMemory& m) { return !!m.players(); }},
    {"two players", TWO_PLAYER_MESSAGE, makeParser<TwoPlayerMessageParser>,
     buildTwoPlayerMessage(SOME_PLAYER, SOME_PLAYER),
     [](const AudioMemory& m) { return !!m.players(); }},
    {"three players", THREE_PLAYER_MESSAGE, makeParser<ThreePlayerMessageParser>,
     buildThreePlayerMessage(SOME_PLAYER, SOME_PLAYER, SOME_PLAYER),
     [](const AudioMemory& m) { return !!m.players(); }},
    {"self", SELF_MESSAGE, makeParser<SelfMessageParser>,
     buildSelfMessage({-10.0, 5.0}, 45.0, 6000.0, 8000.0),
     [](const AudioMemory& m) { return !!m.self(); }},
    {"teammate", TEAMMATE_MESSAGE, makeParser<TeammateMessageParser>,
     buildTeammateMessage(5, {0.0, 0.0}, 0.0), [](const AudioMemory& m) { return !!m.teammate(); }},
    {"opponent", OPPONENT_MESSAGE, makeParser<OpponentMessageParser>,
     buildOpponentMessage(5, {0.0, 0.0}, 0.0), [](const AudioMemory& m) { return !!m.opponent(); }},
    {"ball player", BALL_PLAYER_MESSAGE, makeParser<BallPlayerMessageParser>,
     buildBallPlayerMessage({1.0, 2.0}, {0.5, -0.5}, SOME_PLAYER),
     [](const AudioMemory& m) { return !!m.ballPlayer(); }},
    {"stamina", STAMINA_MESSAGE, makeParser<StaminaMessageParser>,
     buildStaminaMessage(4000.0, 8000.0), [](const AudioMemory& m) { return !!m.stamina(); }},
    {"recovery", RECOVERY_MESSAGE, makeParser<RecoveryMessageParser>, buildRecoveryMessage(0.9),
     [](const AudioMemory& m) { return !!m.recovery(); }},
};

// Compares three sources for each kind: the constants in the table, what the parser reports and
// what the builder produced. Unique headers matter because the header is what tells one kind from
// another.
TEST(SayMessageKindsTest, HeadersAreUniqueAndBuildersMatchTheirParsers) {
    std::set<char> headers;
    for (const KindCase& c : ALL_KINDS) {
        SCOPED_TRACE(c.name);
        const ParserPtr parser = c.make(boost::make_shared<AudioMemory>());
        EXPECT_EQ(parser->header(), c.kind.header);
        EXPECT_EQ(parser->length(), c.kind.length);
        EXPECT_LE(c.kind.length, SAY_MESSAGE_MAX_LENGTH);
        EXPECT_EQ(c.message.size(), c.kind.length);
        EXPECT_EQ(c.message.front(), c.kind.header);
        EXPECT_GE(decodeSayDigit(c.kind.header), 0) << "a header is a character players may say";
        // insert() returns false in `second` when the character is already in the set, so the
        // trace names the kind that repeats a header.
        EXPECT_TRUE(headers.insert(c.kind.header).second) << "header used twice";
    }
    // Fails when a row is added or removed without changing this number, a reminder to keep the
    // table complete.
    EXPECT_EQ(headers.size(), 20u);
}

TEST(SayMessageKindsTest, ValidMessageIsRecordedWithSenderAndTime) {
    for (const KindCase& c : ALL_KINDS) {
        SCOPED_TRACE(c.name);
        const MemoryPtr memory = boost::make_shared<AudioMemory>();
        const ParserPtr parser = c.make(memory);
        // check() has to run before parse(): once a message has been recorded, the next line could
        // no longer show that checking leaves the memory alone.
        EXPECT_TRUE(parser->check(c.message));
        EXPECT_FALSE(c.recorded(*memory)) << "check() records nothing";
        // 11 is the highest sender accepted, so the upper end of the range is covered here; the
        // test below takes the numbers just outside it.
        EXPECT_TRUE(parser->parse(11, c.message, GameTime(123, 4)));
        EXPECT_TRUE(c.recorded(*memory));
        EXPECT_EQ(memory->time(), GameTime(123, 4));
    }
}

TEST(SayMessageKindsTest, AnythingButExactlyOneMessageIsRefusedAndRecordsNothing) {
    for (const KindCase& c : ALL_KINDS) {
        SCOPED_TRACE(c.name);
        // The last entry keeps the length but changes the header to that of another kind: 'b'
        // becomes 'p', and anything else becomes 'b'. For a message of one character the truncated
        // entry is simply a second empty string.
        std::vector<std::string> bad = {
            "",
            c.message.substr(0, c.message.size() - 1),  // truncated
            c.message + "0",                            // trailing garbage
            c.message + c.message,                      // two messages are not one
            std::string(1, c.kind.header == 'b' ? 'p' : 'b') + c.message.substr(1),
        };
        // Starts at 1 because the header is covered above. Each payload character is replaced in
        // turn with the rest left valid, so a refusal must come from that one character. A message
        // that is a header alone skips the loop.
        for (std::size_t i = 1; i < c.message.size(); ++i) {
            // The NUL counts as a character like the others, since std::string and string_view
            // carry their length. '\xff' is negative where char is signed, a case that matters to
            // code using a character as an index.
            for (const char foreign : {' ', '"', '\0', '\xff', ','}) {
                std::string text = c.message;
                text[i] = foreign;
                bad.push_back(text);
            }
        }
        // A single memory takes all the bad texts of a kind, so the two tests after the loops
        // cover every one of them at once.
        const MemoryPtr memory = boost::make_shared<AudioMemory>();
        const ParserPtr parser = c.make(memory);
        for (const std::string& text : bad) {
            EXPECT_FALSE(parser->check(text)) << '"' << text << '"';
            EXPECT_FALSE(parser->parse(3, text, GameTime(9, 0))) << '"' << text << '"';
        }
        // A valid message from a sender that is no teammate number.
        for (const int sender : {0, 12, -1}) {
            // 0 and 12 lie just outside 1 to 11. The message itself is valid, so the sender is the
            // sole ground for refusal.
            EXPECT_FALSE(parser->parse(sender, c.message, GameTime(9, 0)));
        }
        EXPECT_FALSE(c.recorded(*memory));
        // The time is tested beside the record because a setter also moves it; a default time
        // shows that no setter ran.
        EXPECT_EQ(memory->time(), GameTime());
        // A parser without a memory accepts nothing: it could not record it.
        EXPECT_FALSE(c.make(MemoryPtr())->check(c.message));
    }
}

TEST(SayMessageKindsTest, FieldValuesBeyondTheirLastAreRefused) {
    // The largest digits are beyond the last value of every field but a count and a
    // player's direction, so each of these is a well-sized message that must be refused.
    const std::string bad[] = {
        "b___000",     // position
        "b000___",     // velocity
        "p0000",       // receiver 0
        "pC000",       // receiver 12
        "iO0",         // player 24
        "g000_",       // direction 72
        "o__",         // line 5328
        "s/b",         // ratio 5001
        "r__",         // ratio 5328
        "3_________",  // coarse player
        "t0000",       // teammate 0
        "eC0000",      // opponent 12
    };
    // Shared by the parsers of all kinds, so that one look at its time after the loops speaks for
    // every pair of parser and text.
    const MemoryPtr memory = boost::make_shared<AudioMemory>();
    for (const KindCase& c : ALL_KINDS) {
        const ParserPtr parser = c.make(memory);
        for (const std::string& text : bad) {
            // A text reaches the payload code just in the parser whose header it carries; the
            // other parsers turn it away at the header or the size. The text "o__" gives 72 * 73 +
            // 72 = 5328, two digits in base 73.
            EXPECT_FALSE(parser->parse(1, text, GameTime(1, 0))) << c.name << " " << text;
        }
    }
    EXPECT_EQ(memory->time(), GameTime());
}

// Parses with the fixed sender 7 and time (50, 1), which the tests below expect in the records.
// The memory is returned as a copy, so the result outlives the parser and the shared pointer.
template <typename Parser>
AudioMemory hear(const std::string& message) {
    const MemoryPtr memory = boost::make_shared<AudioMemory>();
    Parser parser(memory);
    // EXPECT and not ASSERT, as an ASSERT can be used only in a function returning void. The tests
    // therefore assert that a record is there before they read through it, or take it for granted
    // in a short check.
    EXPECT_TRUE(parser.parse(7, message, GameTime(50, 1))) << message;
    return *memory;
}

void expectNear(const Vector2D& actual, const Vector2D& expected) {
    EXPECT_NEAR(actual.x, expected.x, EPS);
    EXPECT_NEAR(actual.y, expected.y, EPS);
}

// Side and number are compared exactly, the position within EPS, since only the position is
// rounded.
void expectPlayer(const SayPlayer& actual, bool opponent, int unum, const Vector2D& pos) {
    EXPECT_EQ(actual.opponent, opponent);
    EXPECT_EQ(actual.unum, unum);
    expectNear(actual.pos, pos);
}

// Positions and velocities: the corners of the ranges, beyond them, and a point between
// steps. Shared by every kind that carries them.
struct PointCase {
    // The value given to the builder, then the value expected after the round trip; likewise for
    // the velocity below.
    Vector2D pos, pos_read;
    Vector2D vel, vel_read;
};
// Positions have steps of 0.2 counted from (-58, -40), velocities steps of 0.01 from -3. For x =
// 12.34: (12.34 + 58) / 0.2 = 351.7, rounded to 352, and 352 * 0.2 - 58 = 12.4. Values outside the
// range are clamped, each coordinate on its own, as 100 and -1e9 in the third row show.
const PointCase POINTS[] = {
    {{-58.0, -40.0}, {-58.0, -40.0}, {-3.0, -3.0}, {-3.0, -3.0}},
    {{58.0, 40.0}, {58.0, 40.0}, {3.0, 3.0}, {3.0, 3.0}},
    {{100.0, -1e9}, {58.0, -40.0}, {5.0, -7.5}, {3.0, -3.0}},
    {{12.34, -5.67}, {12.4, -5.6}, {1.234, -0.456}, {1.23, -0.46}},
    {{-0.09, 0.09}, {0.0, 0.0}, {-0.004, 0.004}, {0.0, 0.0}},
};

TEST(SayMessageRoundTripTest, BallAndItsCombinations) {
    for (const PointCase& p : POINTS) {
        const AudioMemory ball = hear<BallMessageParser>(buildBallMessage(p.pos, p.vel));
        ASSERT_TRUE(ball.ball());
        // Sender and time are those hear() passed in, so this also shows that store() hands them
        // on unchanged.
        EXPECT_EQ(ball.ball()->sender, 7);
        EXPECT_EQ(ball.ball()->time, GameTime(50, 1));
        expectNear(ball.ball()->info.pos, p.pos_read);
        expectNear(ball.ball()->info.vel, p.vel_read);

        const AudioMemory bg =
            hear<BallGoalieMessageParser>(buildBallGoalieMessage(p.pos, p.vel, p.pos));
        ASSERT_TRUE(bg.ballGoalie());
        expectNear(bg.ballGoalie()->info.ball_pos, p.pos_read);
        expectNear(bg.ballGoalie()->info.ball_vel, p.vel_read);
        expectNear(bg.ballGoalie()->info.goalie_pos, p.pos_read);

        // The player has number 0, unknown, on our side, the lowest values a player can have; both
        // must come through beside a full ball.
        const AudioMemory bp = hear<BallPlayerMessageParser>(
            buildBallPlayerMessage(p.pos, p.vel, SayPlayer{false, 0, p.pos}));
        ASSERT_TRUE(bp.ballPlayer());
        expectNear(bp.ballPlayer()->info.ball_pos, p.pos_read);
        expectNear(bp.ballPlayer()->info.ball_vel, p.vel_read);
        EXPECT_FALSE(bp.ballPlayer()->info.player.opponent);
        EXPECT_EQ(bp.ballPlayer()->info.player.unum, 0);
    }
}

TEST(SayMessageRoundTripTest, PointsOfPassesRequestsDribblesAndGoalie) {
    for (const PointCase& p : POINTS) {
        const AudioMemory req = hear<PassRequestMessageParser>(buildPassRequestMessage(p.pos));
        ASSERT_TRUE(req.passRequest());
        expectNear(req.passRequest()->info.pos, p.pos_read);

        const AudioMemory goalie = hear<GoalieMessageParser>(buildGoalieMessage(p.pos, -90.0));
        ASSERT_TRUE(goalie.goalie());
        expectNear(goalie.goalie()->info.pos, p.pos_read);
        // -90 is a whole number of 5-degree steps, so it is compared exactly.
        EXPECT_EQ(goalie.goalie()->info.body, -90.0);
    }
    // The builder clamps the receiver to 1 .. 11: 0 and -4 become 1, and 12 becomes 11. What it
    // builds is thus accepted by a parser that refuses such numbers.
    const struct {
        int receiver, receiver_read;
    } receivers[] = {{1, 1}, {11, 11}, {0, 1}, {-4, 1}, {12, 11}};
    for (const auto& r : receivers) {
        const AudioMemory pass = hear<PassMessageParser>(buildPassMessage(r.receiver, {5, 5}));
        ASSERT_TRUE(pass.pass());
        EXPECT_EQ(pass.pass()->info.receiver, r.receiver_read);
        expectNear(pass.pass()->info.target, {5.0, 5.0});
    }
    // A count is one digit and 72 is the largest, so 73 is built as 72; a negative count becomes
    // 0.
    const struct { int cycles, cycles_read; } counts[] = {{0, 0}, {72, 72}, {73, 72}, {-1, 0}};
    for (const auto& c : counts) {
        const AudioMemory dribble =
            hear<DribbleMessageParser>(buildDribbleMessage({-1.0, 1.0}, c.cycles));
        ASSERT_TRUE(dribble.dribble());
        EXPECT_EQ(dribble.dribble()->info.cycles, c.cycles_read);
        expectNear(dribble.dribble()->info.target, {-1.0, 1.0});

        const AudioMemory icpt =
            hear<InterceptMessageParser>(buildInterceptMessage(false, 11, c.cycles));
        // The same counts go through the intercept message, which shares the count field with the
        // dribble.
        ASSERT_TRUE(icpt.intercept());
        EXPECT_EQ(icpt.intercept()->info.cycles, c.cycles_read);
    }
}

TEST(SayMessageRoundTripTest, PlayerReferencesKeepSideAndNumber) {
    // Unlike a pass receiver, a player may have number 0, so -3 is raised to 0 and not to 1; 20 is
    // lowered to 11. The side must survive the clamping.
    const struct {
        bool opponent;
        int unum, unum_read;
    } refs[] = {{false, 0, 0},  {false, 11, 11}, {true, 0, 0},
                {true, 11, 11}, {true, 20, 11},  {false, -3, 0}};
    for (const auto& r : refs) {
        SCOPED_TRACE(r.unum);
        const AudioMemory icpt =
            hear<InterceptMessageParser>(buildInterceptMessage(r.opponent, r.unum, 3));
        ASSERT_TRUE(icpt.intercept());
        EXPECT_EQ(icpt.intercept()->info.opponent, r.opponent);
        EXPECT_EQ(icpt.intercept()->info.unum, r.unum_read);

        // Neither coordinate lies on a step: (-20.33 + 58) / 0.2 = 188.35 gives 188 and so -20.4,
        // while (33.33 + 40) / 0.2 = 366.65 gives 367 and so 33.4.
        const SayPlayer player{r.opponent, r.unum, {-20.33, 33.33}};
        const AudioMemory one = hear<OnePlayerMessageParser>(buildOnePlayerMessage(player));
        ASSERT_TRUE(one.players());
        EXPECT_EQ(one.players()->info.size, 1);
        expectPlayer(one.players()->info.player[0], r.opponent, r.unum_read, {-20.4, 33.4});

        const AudioMemory gp =
            hear<GoalieAndPlayerMessageParser>(buildGoalieAndPlayerMessage({-50, 0}, player));
        ASSERT_TRUE(gp.goalieAndPlayer());
        expectNear(gp.goalieAndPlayer()->info.goalie_pos, {-50.0, 0.0});
        expectPlayer(gp.goalieAndPlayer()->info.player, r.opponent, r.unum_read, {-20.4, 33.4});
    }
}

TEST(SayMessageRoundTripTest, TwoAndThreePlayersKeepTheirOrder) {
    // The three players differ in number and place, so a swapped pair would be seen. The
    // coordinates near the corners read differently in the two formats: -57.83 comes back as -57.8
    // from the two-player message and as -58 from the coarse one.
    const SayPlayer a{false, 2, {-57.83, -39.83}};
    const SayPlayer b{true, 0, {57.83, 39.83}};
    const SayPlayer c{true, 11, {10.5, -3.5}};

    const AudioMemory two = hear<TwoPlayerMessageParser>(buildTwoPlayerMessage(a, b));
    ASSERT_TRUE(two.players());
    EXPECT_EQ(two.players()->info.size, 2);
    expectPlayer(two.players()->info.player[0], false, 2, {-57.8, -39.8});
    expectPlayer(two.players()->info.player[1], true, 0, {57.8, 39.8});

    // To the nearest metre; halves round up; beyond the range clamps.
    const AudioMemory three = hear<ThreePlayerMessageParser>(buildThreePlayerMessage(a, b, c));
    ASSERT_TRUE(three.players());
    EXPECT_EQ(three.players()->info.size, 3);
    expectPlayer(three.players()->info.player[0], false, 2, {-58.0, -40.0});
    expectPlayer(three.players()->info.player[1], true, 0, {58.0, 40.0});
    // Halves go towards the larger value, not away from zero: 10.5 becomes 11, and -3.5 becomes
    // -3.
    expectPlayer(three.players()->info.player[2], true, 11, {11.0, -3.0});

    const SayPlayer far{false, 5, {-1e6, 1e6}};
    const AudioMemory clamped =
        hear<ThreePlayerMessageParser>(buildThreePlayerMessage(far, far, far));
    // Looks at the last of the three, whose digits come right at the end of the message.
    expectPlayer(clamped.players()->info.player[2], false, 5, {-58.0, 40.0});
}

TEST(SayMessageRoundTripTest, LinesToFiveCentimetres) {
    // Steps of 0.05 counted from -58: (12.345 + 58) / 0.05 = 1406.9 gives 1407, which is 12.35.
    // -0.024 is less than half a step from 0 and reads as 0, while 70 and -1e9 are clamped to the
    // ends.
    const struct {
        double x, x_read;
    } lines[] = {{-58.0, -58.0},  {58.0, 58.0},  {70.0, 58.0}, {-1e9, -58.0},
                 {12.345, 12.35}, {-0.024, 0.0}, {33.3, 33.3}};
    for (const auto& l : lines) {
        const AudioMemory off = hear<OffsideLineMessageParser>(buildOffsideLineMessage(l.x));
        ASSERT_TRUE(off.offsideLine());
        EXPECT_NEAR(off.offsideLine()->info.x, l.x_read, EPS) << l.x;
        const AudioMemory def = hear<DefenseLineMessageParser>(buildDefenseLineMessage(l.x));
        ASSERT_TRUE(def.defenseLine());
        EXPECT_NEAR(def.defenseLine()->info.x, l.x_read, EPS) << l.x;
        // The two line messages carry the same field, so a parser given the wrong setter would
        // fail here.
        EXPECT_FALSE(def.offsideLine()) << "two kinds, two records";
    }
}

TEST(SayMessageRoundTripTest, TeammatesAndOpponents) {
    const AudioMemory mate = hear<TeammateMessageParser>(buildTeammateMessage(11, {1, 2}, 92.6));
    ASSERT_TRUE(mate.teammate());
    EXPECT_EQ(mate.teammate()->info.unum, 11);
    expectNear(mate.teammate()->info.pos, {1.0, 2.0});
    // 92.6 / 5 = 18.52, rounded to 19 steps, which is 95 degrees.
    EXPECT_EQ(mate.teammate()->info.body, 95.0);
    EXPECT_FALSE(mate.opponent());

    // A teammate always has a number; an opponent's may be unknown (0).
    EXPECT_EQ(hear<TeammateMessageParser>(buildTeammateMessage(0, {}, 0)).teammate()->info.unum, 1);
    EXPECT_EQ(hear<OpponentMessageParser>(buildOpponentMessage(0, {}, 0)).opponent()->info.unum, 0);
    // A number too high is clamped to 11 by the builder, not turned into the unknown 0.
    EXPECT_EQ(hear<OpponentMessageParser>(buildOpponentMessage(30, {}, 0)).opponent()->info.unum,
              11);
    const AudioMemory opp = hear<OpponentMessageParser>(buildOpponentMessage(3, {-60, 0}, -200));
    expectNear(opp.opponent()->info.pos, {-58.0, 0.0});
    // -200 is brought into the circle first: -200 + 360 = 160, already a whole step.
    EXPECT_EQ(opp.opponent()->info.body, 160.0);
}

TEST(SayMessageRoundTripTest, SelfStaminaAndRecovery) {
    const AudioMemory self =
        hear<SelfMessageParser>(buildSelfMessage({-52.5, 34.0}, 180.0, 2400.0, 8000.0));
    ASSERT_TRUE(self.self());
    // -52.5 lies halfway between -52.6 and -52.4, at 27.5 steps from -58, and goes up to 28, which
    // is -52.4.
    expectNear(self.self()->info.pos, {-52.4, 34.0});
    // 180 and -180 are the same direction. The 72 steps have one value for it, and it reads back
    // as -180.
    EXPECT_EQ(self.self()->info.body, -180.0);
    EXPECT_EQ(self.self()->info.stamina, 0.3);
    // The self message reports the sender's stamina too; it is no stamina message.
    ASSERT_TRUE(self.latestStamina(7));
    EXPECT_EQ(self.latestStamina(7)->value, 0.3);
    EXPECT_FALSE(self.stamina());

    // Values are clamped to 0 .. 1, and a maximum of zero or less gives 0 whatever the stamina.
    // 2400.1 of 8000 is 1500.06 steps of 0.0002 and reads as 0.3002, so a stamina just above a
    // step is taken up to the next one.
    const struct {
        double stamina, stamina_max, read;
    } staminas[] = {{8000, 8000, 1.0}, {0, 8000, 0.0},        {9000, 8000, 1.0},
                    {-5, 8000, 0.0},   {100, 0, 0.0},         {100, -8000, 0.0},
                    {4000, 8000, 0.5}, {2400.1, 8000, 0.3002}};
    for (const auto& s : staminas) {
        const AudioMemory m =
            hear<StaminaMessageParser>(buildStaminaMessage(s.stamina, s.stamina_max));
        ASSERT_TRUE(m.stamina());
        EXPECT_NEAR(m.stamina()->value, s.read, EPS) << s.stamina << " of " << s.stamina_max;
        ASSERT_TRUE(m.latestStamina(7));
        // Compared exactly with the stamina record and not with the expected literal: both must
        // hold the one value that was parsed.
        EXPECT_EQ(m.latestStamina(7)->value, m.stamina()->value);
    }

    // Clamped to 0 .. 1 as stamina is. 0.77777 / 0.0002 = 3888.85 becomes 3889 steps, which read
    // as 0.7778.
    const struct {
        double recovery, read;
    } recoveries[] = {{1.0, 1.0}, {0.5, 0.5},  {0.0, 0.0},
                      {1.2, 1.0}, {-0.1, 0.0}, {0.77777, 0.7778}};
    for (const auto& r : recoveries) {
        const AudioMemory m = hear<RecoveryMessageParser>(buildRecoveryMessage(r.recovery));
        ASSERT_TRUE(m.recovery());
        EXPECT_NEAR(m.recovery()->value, r.read, EPS) << r.recovery;
        // The latest recovery is kept per sender, so it is asked for under the number 7 and must
        // carry that sender and the time heard.
        ASSERT_TRUE(m.latestRecovery(7));
        EXPECT_EQ(m.latestRecovery(7)->sender, 7);
        EXPECT_EQ(m.latestRecovery(7)->time, GameTime(50, 1));
    }
}

}  // namespace
}  // namespace rcsc
