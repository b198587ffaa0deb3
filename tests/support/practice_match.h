// A practice match in tests: the practice server, then the real coach against it, over UDP
// on loopback; the server's record read back once both have ended.
#ifndef TESTS_SUPPORT_PRACTICE_MATCH_H
#define TESTS_SUPPORT_PRACTICE_MATCH_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testsupport {

struct PracticeMatchRun {
    std::vector<std::string> server_args;  // after --port 0 --quiet --record FILE
    std::vector<std::string> coach_args;   // after --host, --port, --server_wait_seconds 2
    std::vector<nlohmann::json> record;    // practice/README.md says what its lines hold
    std::string coach_out;
    std::string coach_err;
    int coach_status = -2;
    int server_status = -2;

    // Plays the match; a test failure (and an empty record) when a process cannot start.
    void run();

    // The events of a kind, in order.
    std::vector<nlohmann::json> events(const std::string& name) const;
    // The first cycle at which the play mode left before_kick_off; -1 if it never did.
    long kickOff() const;
};

// "(change_player_type U T)" with two integers: true and the numbers.
bool parseChangeText(const std::string& msg, int& unum, int& type);

}  // namespace testsupport

#endif
