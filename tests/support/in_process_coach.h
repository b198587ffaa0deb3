// Running a coach in-process, fed with server text, for tests and benchmarks.
#ifndef TESTS_SUPPORT_IN_PROCESS_COACH_H
#define TESTS_SUPPORT_IN_PROCESS_COACH_H

#include <rcsc/net/basic_client.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include "tests/support/fixtures.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The parameter tables are process-wide: every test starts from the server's defaults.
inline void resetParams() {
    rcsc::ServerParam::instance().setDefaults();
    rcsc::PlayerParam::instance().setDefaults();
    rcsc::PlayerTypeSet::instance().clear();
    rcsc::PlayerTypeSet::instance().resetDefaultType();
}

// A coach of class `Coach` (constructible without arguments, with a public
// processMessage()) whose client keeps the commands instead of sending them.
template <class Coach>
class InProcessCoach {
  public:
    InProcessCoach() : M_coach(new Coach) { M_client.setMode(rcsc::BasicClient::Mode::InProcess); }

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
