/*
 * Tests the injector first alone, one fault at a time on a large batch, then inside whole scripted
 * matches. The isolated tests compare output with input by text and position and hold the fault
 * counts to a range around the expected value. The match test plays once with faults and once
 * without, compares the results, and then reads the faults back from the record of the first run.
 */
#include "practice/fault_injector.h"

#include "practice/scripted_coach.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace practice {
namespace {

// The number makes each text unique, so a swapped or doubled datagram can be recognised by its
// text alone.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        out.push_back("(m " + std::to_string(i) + ")");
    }
    return out;
}

TEST(FaultInjector, EachFaultDoesWhatItSays) {
    const std::vector<std::string> batch = numbered(2000);
    {
        FaultInjector none(0, 0, 0, 0, 1);
        const auto out = none.apply(batch);
        ASSERT_EQ(out.size(), batch.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].text, batch[i]);
            EXPECT_TRUE(out[i].sent);
            EXPECT_EQ(out[i].fault, nullptr);
        }
    }
    {
        FaultInjector drop(0.25, 0, 0, 0, 1);
        int dropped = 0;
        for (const auto& d : drop.apply(batch)) {
            dropped += d.sent ? 0 : 1;
            EXPECT_EQ(d.sent, d.fault == nullptr);
        }
        // 2000 x 0.25 gives 500, with a standard deviation near 19. The range is wide because the
        // standard leaves the algorithm of the distributions to each library, so one seed can give
        // other counts elsewhere.
        EXPECT_NEAR(dropped, 500, 100);
    }
    {
        FaultInjector dup(0, 0.1, 0, 0, 1);
        const auto out = dup.apply(batch);
        EXPECT_NEAR(static_cast<double>(out.size()), 2200.0, 60.0);
        for (std::size_t i = 1; i < out.size(); ++i) {
            if (out[i].fault != nullptr) {
                EXPECT_STREQ(out[i].fault, "duplicate");
                EXPECT_EQ(out[i].text, out[i - 1].text);  // the copy follows its original
            }
        }
    }
    {
        FaultInjector reorder(0, 0, 0.2, 0, 1);
        const auto out = reorder.apply(batch);
        ASSERT_EQ(out.size(), batch.size());
        int swapped = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].fault != nullptr) {
                ++swapped;
                // Only the later datagram of a swapped pair is marked, so a mark at 0 would be an
                // error, and i - 1 below would wrap around.
                ASSERT_GT(i, 0u);
                EXPECT_EQ(out[i].text, batch[i - 1]);  // the late one
                EXPECT_EQ(out[i - 1].text, batch[i]);
            }
        }
        // A swap uses up two places, so about 2000 / 1.2 x 0.2 = 333 are expected.
        EXPECT_GT(swapped, 200);
    }
    {
        FaultInjector garble(0, 0, 0, 0.3, 1);
        int garbled = 0;
        for (const auto& d : garble.apply(batch)) {
            if (d.fault != nullptr) {
                ++garbled;
                EXPECT_NE(d.text, d.original);
                // Flipped bytes keep the length and a cut shortens it, so the text never grows.
                EXPECT_LE(d.text.size(), d.original.size());
                EXPECT_EQ(d.text.find('\0'), std::string::npos);
            }
        }
        EXPECT_NEAR(garbled, 600, 100);
    }
}

TEST(FaultInjector, IsDeterministicForASeed) {
    const std::vector<std::string> batch = numbered(300);
    FaultInjector a(0.1, 0.1, 0.1, 0.1, 42);
    FaultInjector b(0.1, 0.1, 0.1, 0.1, 42);
    const auto x = a.apply(batch);
    const auto y = b.apply(batch);
    // Stops the test on a mismatch, because the loop indexes y by the size of x.
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(x[i].text, y[i].text);
        EXPECT_EQ(x[i].sent, y[i].sent);
    }
}

// On the server: the init burst arrives whole, the faults come after it and show in the
// record, foreign datagrams come from the third socket, and the match is the same as
// without faults.
TEST(FaultInjection, LeavesTheInitBurstAndTheMatchAlone) {
    // Plays one match and returns both scores packed in one number, with the final time: 2 to 1
    // becomes 201. The count of foreign datagrams goes out through the reference, apart from the
    // compared result, because it differs between the runs.
    auto play = [](double p, int foreign, std::ostringstream* record, int& from_foreign) {
        PracticeConfig config;
        config.kick_off_wait = 5;
        config.half_time = 20;
        config.drop = config.duplicate = config.reorder = config.garble = p;
        config.foreign = foreign;
        PracticeServer server(config, record);
        server.connectPlayers();
        ScriptedCoach coach(server);
        coach.send("(init Tavoraskel (version 19))");
        const auto burst = coach.textsSince(0);
        // The same 32 texts are expected with and without faults, so a single drop or duplicate in
        // the burst would change the count.
        EXPECT_EQ(burst.size(), 1u + 2u + 18u + 11u);
        EXPECT_EQ(burst.front(), "(init l ok)");
        coach.send("(eye on)");
        coach.runUntil([&] { return server.over(); });
        from_foreign = 0;
        for (const auto& r : coach.received()) {
            from_foreign += r.socket == ServerSocket::Foreign ? 1 : 0;
        }
        return std::make_pair(
            server.match().score(rcsc::LEFT) * 100 + server.match().score(rcsc::RIGHT),
            server.match().time());
    };
    std::ostringstream record;
    int foreign = 0;
    const auto faulty = play(0.05, 7, &record, foreign);
    int clean_foreign = 0;
    EXPECT_EQ(play(0.0, 0, nullptr, clean_foreign), faulty);
    EXPECT_EQ(clean_foreign, 0);
    EXPECT_GT(foreign, 20);

    std::istringstream lines(record.str());
    std::string line;
    std::map<std::string, int> faults;
    while (std::getline(lines, line)) {
        // Each line of the record must be a JSON document of its own; a malformed one throws and
        // fails the test.
        const nlohmann::json j = nlohmann::json::parse(line);
        if (j.contains("fault")) {
            faults[j["fault"].get<std::string>()] += 1;
            if (j["fault"] == "garble") {
                EXPECT_TRUE(j.contains("orig"));
            }
        }
    }
    for (const char* kind : {"drop", "duplicate", "reorder", "garble", "foreign"}) {
        // A kind that never occurred is created here with count 0, so it fails the check under its
        // name.
        EXPECT_GT(faults[kind], 0) << kind;
    }
    EXPECT_EQ(faults["foreign"], foreign);
}

}  // namespace
}  // namespace practice
