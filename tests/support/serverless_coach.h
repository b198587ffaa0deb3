// A real coach without a server: run in process, fed with server text, for tests and
// benchmarks.
#ifndef TESTS_SUPPORT_SERVERLESS_COACH_H
#define TESTS_SUPPORT_SERVERLESS_COACH_H

#include <rcsc/net/basic_client.h>

#include "tests/support/capture_messages.h"
#include "tests/support/fixtures.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A coach of class `Coach` (constructible without arguments, with a public
// processMessage()) whose client keeps the commands instead of sending them. Not to be
// confused with practice::ScriptedCoach, a script that plays a coach to the practice server.
template <class Coach>
class ServerlessCoach {
  public:
    ServerlessCoach() : M_coach(new Coach) { M_client.setMode(rcsc::BasicClient::Mode::InProcess); }

    // init() with the program name and `args`; the init command is among sent() after it.
    bool start(const std::vector<std::string>& args = {}) {
        M_args = args;
        std::vector<const char*> argv{"coach"};
        for (const std::string& a : M_args) {
            argv.push_back(a.c_str());
        }
        return M_coach->init(&M_client, static_cast<int>(argv.size()), argv.data());
    }

    void feed(std::string_view message) { M_coach->processMessage(message); }

    // The commands sent since the last call.
    std::vector<std::string> takeSent() {
        std::vector<std::string> out = M_client.sentMessages();
        M_client.clearSentMessages();
        return out;
    }

    Coach& coach() { return *M_coach; }
    rcsc::BasicClient& client() { return M_client; }

  private:
    rcsc::BasicClient M_client;
    std::unique_ptr<Coach> M_coach;
    std::vector<std::string> M_args;
};

// "(change_player_type U T)" with two integers: true and the numbers.
inline bool parseChangeCommand(const std::string& msg, int& unum, int& type) {
    char tail = 0;
    return std::sscanf(msg.c_str(), "(change_player_type %d %d%c", &unum, &type, &tail) == 3 &&
           tail == ')';
}

}  // namespace testsupport

#endif
