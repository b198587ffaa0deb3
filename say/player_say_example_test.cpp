// The worked example of say-messages.md (example/player_say.cpp) as a player would run it: fed
// the body senses that real players heard in a real match, every say it makes is read whole by
// the coach's own parsers and tells the recovery the server held in that step, and a stamina
// at most one step of 1.6 above the truth, never below it.
#include "tests/support/body_sense.h"
#include "tests/support/child_process.h"
#include "tests/support/fixtures.h"
#include "tests/support/game_log.h"

#include <rcsc/audio/say_message_dispatcher.h>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const MATCH = "rcss19-ht200";

// The example's output lines for what `log`'s player heard.
std::vector<std::string> runExample(const testsupport::PlayerBodyLog& log, int half_cycles) {
    char path[] = "/tmp/player-say-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::ofstream(path) << log.heard;
    testsupport::ChildProcess example;
    EXPECT_TRUE(example.start(
        "/bin/sh", {"-c", "exec \"$0\" \"$1\" \"$2\" < \"$3\"", TAVORASKEL_PLAYER_SAY_BIN,
                    std::to_string(log.stamina_inc_max), std::to_string(half_cycles), path}));
    EXPECT_EQ(example.wait(60000), 0) << example.err();
    std::remove(path);
    std::vector<std::string> lines;
    std::istringstream out(example.out());
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(PlayerSayExample, TellsTheCoachTheRecoveryTheServerHeld) {
    const int half_cycles =
        testsupport::readJson(std::string(MATCH) + ".truth.json.gz")["server"]["half_time_cycles"];
    const auto memory = boost::make_shared<rcsc::AudioMemory>();
    rcsc::SayMessageDispatcher dispatcher;
    dispatcher.add(boost::make_shared<rcsc::StaminaMessageParser>(memory));
    dispatcher.add(boost::make_shared<rcsc::RecoveryMessageParser>(memory));
    const testsupport::GameLog game_log = testsupport::readGameLog(std::string(MATCH) + ".rcg.gz");
    int players = 0;
    int tired_steps = 0;
    for (std::size_t index = 0; index < 22; ++index) {
        const testsupport::PlayerBodyLog log = testsupport::readPlayerBodyLog(game_log, index);
        if (log.types.size() != 1) {
            continue;  // the example does not follow a change of type
        }
        ++players;
        const int unum = static_cast<int>(index % 11) + 1;
        const std::vector<std::string> says = runExample(log, half_cycles);
        ASSERT_EQ(says.size(), log.steps.size()) << index;
        for (std::size_t i = 0; i < says.size(); ++i) {
            const testsupport::LogPlayer& step = *log.steps[i];
            const std::string where = "player " + std::to_string(index) + " at " +
                                      std::to_string(log.times[i]) + ": " + says[i];
            ASSERT_EQ(says[i].rfind("(say ", 0), 0u) << where;
            const std::string text = says[i].substr(5, says[i].size() - 6);
            ASSERT_TRUE(dispatcher.dispatch(unum, text, rcsc::GameTime(log.times[i], 0))) << where;
            ASSERT_NEAR(memory->latestRecovery(unum)->value, step.recovery, 1e-6) << where;
            const double stamina = memory->latestStamina(unum)->value * 8000.0;
            ASSERT_GE(stamina, step.stamina - 1e-6) << where;
            ASSERT_LE(stamina, step.stamina + 1.6 + 1e-6) << where;
            tired_steps += step.recovery < 0.998;
        }
    }
    EXPECT_GE(players, 15);
    EXPECT_GE(tired_steps, 10000);  // the players who ran themselves out
}

// say-messages.md quotes the example whole, as it is built and tested here.
TEST(PlayerSayExample, IsQuotedWholeInTheDocs) {
    const std::string source = TAVORASKEL_SOURCE_DIR;
    const std::string docs = testsupport::readFile(source + "/docs/say-messages.md");
    const std::string example = testsupport::readFile(source + "/say/example/player_say.cpp");
    EXPECT_NE(docs.find("```cpp\n" + example + "```\n"), std::string::npos);
}

}  // namespace
