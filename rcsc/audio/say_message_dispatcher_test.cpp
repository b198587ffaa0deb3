// Splitting heard says into messages: registration, several messages in one say, and the
// all-or-nothing rule, which must hold for any bytes at all.
#include <rcsc/audio/say_message_dispatcher.h>

#include <rcsc/audio/say_message_builder.h>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <cstdio>
#include <random>
#include <string>

namespace rcsc {
namespace {

using MemoryPtr = boost::shared_ptr<AudioMemory>;

// The twenty parsers in the order the coach registers them.
void addAllParsers(SayMessageDispatcher* dispatcher, const MemoryPtr& memory) {
    // All parsers share one memory, so a test can look in a single place for whatever a say
    // recorded.
    dispatcher->add(boost::make_shared<BallMessageParser>(memory));
    dispatcher->add(boost::make_shared<PassMessageParser>(memory));
    dispatcher->add(boost::make_shared<InterceptMessageParser>(memory));
    dispatcher->add(boost::make_shared<GoalieMessageParser>(memory));
    dispatcher->add(boost::make_shared<GoalieAndPlayerMessageParser>(memory));
    dispatcher->add(boost::make_shared<OffsideLineMessageParser>(memory));
    dispatcher->add(boost::make_shared<DefenseLineMessageParser>(memory));
    dispatcher->add(boost::make_shared<WaitRequestMessageParser>(memory));
    dispatcher->add(boost::make_shared<PassRequestMessageParser>(memory));
    dispatcher->add(boost::make_shared<DribbleMessageParser>(memory));
    dispatcher->add(boost::make_shared<BallGoalieMessageParser>(memory));
    dispatcher->add(boost::make_shared<OnePlayerMessageParser>(memory));
    dispatcher->add(boost::make_shared<TwoPlayerMessageParser>(memory));
    dispatcher->add(boost::make_shared<ThreePlayerMessageParser>(memory));
    dispatcher->add(boost::make_shared<SelfMessageParser>(memory));
    dispatcher->add(boost::make_shared<TeammateMessageParser>(memory));
    dispatcher->add(boost::make_shared<OpponentMessageParser>(memory));
    dispatcher->add(boost::make_shared<BallPlayerMessageParser>(memory));
    dispatcher->add(boost::make_shared<StaminaMessageParser>(memory));
    dispatcher->add(boost::make_shared<RecoveryMessageParser>(memory));
}

// Adds sender and time of one record, and nothing for a null pointer. The payload is left out, so
// a record that repeats sender and time would not show; the tests that compare descriptions
// therefore dispatch the say under test with a new time.
template <typename Heard>
void describeHeard(std::string* text, const char* name, const Heard* heard) {
    if (heard) {
        *text += std::string(" ") + name + ":" + std::to_string(heard->sender) + "@" +
                 heard->time.toString();
    }
}

// Everything the memory holds that a stray record would change, as text.
std::string describe(const AudioMemory& m) {
    std::string text = m.time().toString();
    // The accessors return pointers to different record types, so the lambda is generic and leaves
    // the type to describeHeard().
    const auto add = [&text](const char* name, const auto* heard) {
        describeHeard(&text, name, heard);
    };
    add("ball", m.ball());
    add("pass", m.pass());
    add("intercept", m.intercept());
    add("goalie", m.goalie());
    add("goalie+player", m.goalieAndPlayer());
    add("offside", m.offsideLine());
    add("defense", m.defenseLine());
    add("wait", m.waitRequest());
    add("pass request", m.passRequest());
    add("dribble", m.dribble());
    add("ball+goalie", m.ballGoalie());
    add("players", m.players());
    add("self", m.self());
    add("teammate", m.teammate());
    add("opponent", m.opponent());
    add("ball+player", m.ballPlayer());
    add("stamina", m.stamina());
    add("recovery", m.recovery());
    // The latest values are kept per uniform number, apart from the records above, so a stray
    // write for any player has to be looked for here.
    for (int unum = 1; unum <= 11; ++unum) {
        for (const auto* v : {m.latestStamina(unum), m.latestRecovery(unum)}) {
            if (v) {
                char buf[64];
                // 17 significant digits tell any two different doubles apart, so even the smallest
                // change of a value alters the text.
                std::snprintf(buf, sizeof(buf), " %d:%.17g@", unum, v->value);
                text += buf + v->time.toString();
            }
        }
    }
    return text;
}

// Two memories make it visible which parser got a message: the replaced one writes to first, its
// successor to second.
TEST(SayMessageDispatcherTest, KeepsRegistrationOrderAndALaterHeaderReplaces) {
    const MemoryPtr first = boost::make_shared<AudioMemory>();
    const MemoryPtr second = boost::make_shared<AudioMemory>();
    SayMessageDispatcher dispatcher;
    const auto ball = boost::make_shared<BallMessageParser>(first);
    const auto stamina = boost::make_shared<StaminaMessageParser>(first);
    const auto recovery = boost::make_shared<RecoveryMessageParser>(first);
    dispatcher.add(ball);
    dispatcher.add(stamina);
    dispatcher.add(recovery);
    dispatcher.add(boost::shared_ptr<SayMessageParser>());  // ignored
    ASSERT_EQ(dispatcher.parsers().size(), 3u);
    // Comparing the shared pointers checks identity: the list holds the very parsers that were
    // added, not equivalents.
    EXPECT_EQ(dispatcher.parsers()[0], ball);
    EXPECT_EQ(dispatcher.parsers()[1], stamina);
    EXPECT_EQ(dispatcher.parsers()[2], recovery);

    // The stamina parser of the second memory replaces the first; it joins at the end.
    const auto stamina2 = boost::make_shared<StaminaMessageParser>(second);
    dispatcher.add(stamina2);
    ASSERT_EQ(dispatcher.parsers().size(), 3u);
    EXPECT_EQ(dispatcher.parsers()[0], ball);
    // Recovery moved from position 2 to 1 when the old stamina parser left. The header table must
    // follow that move, or later says would reach the wrong parser.
    EXPECT_EQ(dispatcher.parsers()[1], recovery);
    EXPECT_EQ(dispatcher.parsers()[2], stamina2);

    ASSERT_TRUE(dispatcher.dispatch(3, buildStaminaMessage(800, 8000), GameTime(7, 0)));
    // The replaced parser must no longer be reached, so its memory stays without a stamina for
    // player 3.
    EXPECT_FALSE(first->latestStamina(3));
    ASSERT_TRUE(second->latestStamina(3));
    EXPECT_NEAR(second->latestStamina(3)->value, 0.1, 1e-12);
    // Re-registering the same parser is a replacement too, not a second entry.
    dispatcher.add(ball);
    ASSERT_EQ(dispatcher.parsers().size(), 3u);
    // The order is now recovery, stamina2, ball: even the same object leaves its place and joins
    // at the end.
    EXPECT_EQ(dispatcher.parsers()[2], ball);
}

// Builder and dispatcher together: four kinds with lengths 3 + 3 + 3 + 1 fill the 10 characters,
// and the split has to find each header without separators.
TEST(SayMessageDispatcherTest, SplitsAFullSayIntoItsMessages) {
    const MemoryPtr memory = boost::make_shared<AudioMemory>();
    SayMessageDispatcher dispatcher;
    addAllParsers(&dispatcher, memory);
    ASSERT_EQ(dispatcher.parsers().size(), 20u);

    SayMessageBuilder say;
    ASSERT_TRUE(say.append(buildStaminaMessage(2000, 8000)));
    ASSERT_TRUE(say.append(buildRecoveryMessage(0.996)));
    ASSERT_TRUE(say.append(buildInterceptMessage(false, 9, 4)));
    ASSERT_TRUE(say.append(buildWaitRequestMessage()));
    ASSERT_EQ(say.length(), 10u);

    ASSERT_TRUE(dispatcher.dispatch(9, say.str(), GameTime(1234, 2)));
    ASSERT_TRUE(memory->latestStamina(9));
    // 0.25 is index 1250 of 5000, a whole step, so rounding up adds nothing and the tight
    // tolerance holds. The 0.996 below is index 4980.
    EXPECT_NEAR(memory->latestStamina(9)->value, 0.25, 1e-12);
    ASSERT_TRUE(memory->latestRecovery(9));
    EXPECT_NEAR(memory->latestRecovery(9)->value, 0.996, 1e-12);
    ASSERT_TRUE(memory->intercept());
    EXPECT_EQ(memory->intercept()->info.unum, 9);
    EXPECT_EQ(memory->intercept()->info.cycles, 4);
    ASSERT_TRUE(memory->waitRequest());
    // Every message of the say must carry the one sender that was passed to dispatch().
    for (const int sender : {memory->stamina()->sender, memory->recovery()->sender,
                             memory->intercept()->sender, memory->waitRequest()->sender}) {
        EXPECT_EQ(sender, 9);
    }
    EXPECT_EQ(memory->waitRequest()->time, GameTime(1234, 2));
    EXPECT_EQ(memory->time(), GameTime(1234, 2));
    // Values are filed under the sender only; a neighbouring number stays without one.
    EXPECT_FALSE(memory->latestStamina(8));
}

// The second pass of dispatch() records from left to right, so for a repeated kind the later
// message overwrites the earlier.
TEST(SayMessageDispatcherTest, RepeatedKindInOneSayKeepsTheLast) {
    const MemoryPtr memory = boost::make_shared<AudioMemory>();
    SayMessageDispatcher dispatcher;
    addAllParsers(&dispatcher, memory);
    const std::string say = buildRecoveryMessage(0.9) + buildRecoveryMessage(0.8) +
                            buildSelfMessage({}, 0.0, 1000, 8000) + buildStaminaMessage(4000, 8000);
    ASSERT_EQ(say.size(), 3u + 3u + 7u + 3u);  // longer than a say: the dispatcher allows it
    ASSERT_TRUE(dispatcher.dispatch(2, say, GameTime(5, 0)));
    // 0.9 was recorded first and then replaced by 0.8.
    EXPECT_NEAR(memory->latestRecovery(2)->value, 0.8, 1e-12);
    EXPECT_NEAR(memory->latestStamina(2)->value, 0.5, 1e-12);  // the stamina came after self
    // The later stamina message changes the latest stamina but not the self record, which keeps
    // its own 1000 / 8000.
    EXPECT_NEAR(memory->self()->info.stamina, 0.125, 1e-12);
}

// Most of these says begin with a well-formed message, so a dispatcher that recorded while it was
// still checking would be caught by the changed description.
TEST(SayMessageDispatcherTest, DropsABadSayWholeAndLeavesTheMemoryAsItWas) {
    const MemoryPtr memory = boost::make_shared<AudioMemory>();
    SayMessageDispatcher dispatcher;
    addAllParsers(&dispatcher, memory);
    // The memory starts with real records, so that overwriting them would show as well as adding
    // new ones.
    ASSERT_TRUE(dispatcher.dispatch(4, buildStaminaMessage(5000, 8000) + buildRecoveryMessage(1.0),
                                    GameTime(10, 0)));
    const std::string before = describe(*memory);

    // Differs from the says recorded above in both values, so a partial record of it cannot pass
    // unnoticed.
    const std::string good = buildStaminaMessage(100, 8000) + buildRecoveryMessage(0.6);
    // The literal after \xe9 is split because a hex escape would otherwise swallow the following
    // 0. "r__" is 72 * 73 + 72 = 5328, beyond the last ratio index 5000. "hello" gets past its
    // first letter: h heads a pass request of four characters, but the o left over heads an
    // offside line, which needs three.
    const struct {
        const char* why;
        std::string say;
    } bad[] = {
        {"empty", ""},
        {"unknown header after a good message", good + "x"},
        {"unknown header first", "x" + good},
        {"truncated last message", good + buildBallMessage({}, {}).substr(0, 6)},
        {"truncated first message", good.substr(0, 2)},
        {"foreign byte in a payload", buildStaminaMessage(1, 8000) + "r\xe9"
                                                                     "0"},
        {"NUL in a payload", buildStaminaMessage(1, 8000) + std::string("r0\0", 3)},
        {"blank in a payload", buildStaminaMessage(1, 8000) + "r0 "},
        {"blank between messages", buildStaminaMessage(1, 8000) + " " + buildRecoveryMessage(0.5)},
        {"trailing blank", good + " "},
        {"trailing digit", good + "0"},
        {"field beyond its range", buildStaminaMessage(1, 8000) + "r__"},
        {"what our test players said", "u11t39s5"},
        {"free text", "hello"},
        {"an S-expression", "(p 3 4)"},
    };
    // Sender 4 already has records at time 10; the new time 11 makes even a rewrite of the same
    // kind visible.
    for (const auto& c : bad) {
        EXPECT_FALSE(dispatcher.dispatch(4, c.say, GameTime(11, 0))) << c.why;
        EXPECT_EQ(describe(*memory), before) << c.why;
    }
    // A good say from someone who is no teammate number.
    for (const int sender : {0, 12, -7}) {
        EXPECT_FALSE(dispatcher.dispatch(sender, good, GameTime(11, 0)));
        EXPECT_EQ(describe(*memory), before);
    }
    // A kind nobody registered is an unknown header.
    SayMessageDispatcher stamina_only;
    stamina_only.add(boost::make_shared<StaminaMessageParser>(memory));
    // The stamina message at the front passes its check and only the r after it is unknown, so
    // this too tests that nothing is recorded early.
    EXPECT_FALSE(stamina_only.dispatch(4, good, GameTime(12, 0)));
    EXPECT_EQ(describe(*memory), before);
    // A dispatcher without parsers knows no header and refuses every say.
    EXPECT_FALSE(SayMessageDispatcher().dispatch(4, good, GameTime(12, 0)));
}

// Feeds damaged and random says to one long-lived memory and checks after each that it either took
// the say's time or did not change at all.
TEST(SayMessageDispatcherTest, AnyBytesEitherRecordWholeOrLeaveNoTrace) {
    const MemoryPtr memory = boost::make_shared<AudioMemory>();
    SayMessageDispatcher dispatcher;
    addAllParsers(&dispatcher, memory);
    // Starting from valid says gets the damaged ones past the first header, often deep into a
    // later message, where purely random text seldom arrives.
    const std::string valid[] = {
        buildBallMessage({1, 1}, {1, 1}) + buildStaminaMessage(1, 8000),
        buildThreePlayerMessage({}, {}, {}),
        buildPassMessage(3, {}) + buildRecoveryMessage(0.7) + buildOffsideLineMessage(2),
        buildSelfMessage({}, 0, 0, 8000) + buildStaminaMessage(0, 8000),
    };
    // The fixed seed makes a failing round repeatable with the same standard library; the
    // distributions may yield other numbers in another one.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> digit(0, SAY_DIGIT_BASE - 1);
    int accepted = 0;
    for (int round = 0; round < 15000; ++round) {
        std::string say;
        if (round % 2 == 0) {
            // A valid say with one or two characters changed, dropped or added.
            say = valid[round / 2 % 4];
            // Both ends are inclusive, so size() - 1 is the last character, and an insertion below
            // always lands before an existing one.
            std::uniform_int_distribution<std::size_t> place(0, say.size() - 1);
            // round / 2 picks the say and round / 8 the kind of damage, so any 32 consecutive
            // rounds pair each of the four says with each of the four changes.
            switch (round / 8 % 4) {
                case 0:
                    say[place(random)] = static_cast<char>(byte(random));
                    break;
                case 1:
                    // A character from the alphabet often leaves the payload valid, which is where
                    // many of the accepted says come from.
                    say[place(random)] = SAY_DIGITS[digit(random)];
                    break;
                case 2:
                    // Removing or inserting a character shifts all that follows, so payload digits
                    // get read as headers.
                    say.erase(place(random), 1);
                    break;
                default:
                    say.insert(place(random), 1, SAY_DIGITS[digit(random)]);
                    break;
            }
        } else {
            // round is odd here, so the lengths are 2, 4, .. 12, on both sides of the 10 a real
            // say may have.
            const int length = 1 + round % 12;
            for (int i = 0; i < length; ++i) {
                say +=
                    (round % 3 == 0) ? static_cast<char>(byte(random)) : SAY_DIGITS[digit(random)];
            }
        }
        const std::string before = describe(*memory);
        // A time no earlier round used: finding it in the memory proves that this very say was
        // recorded.
        const GameTime now(round + 1, 0);
        if (dispatcher.dispatch(1 + round % 11, say, now)) {
            ++accepted;
            ASSERT_EQ(memory->time(), now) << say;
        } else {
            // The description begins with the memory's time, so a refused say must not even have
            // moved the clock.
            ASSERT_EQ(describe(*memory), before) << say;
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(accepted, 150);
    // The bounds are wide on purpose of the check: they only show that neither branch above was
    // left nearly untested, whatever numbers the library draws.
    EXPECT_LT(accepted, 10000);
}

}  // namespace
}  // namespace rcsc
