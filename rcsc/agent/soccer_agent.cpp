/*
 * Starts an agent in stages, where the first failure ends the start with false.
 */
#include <rcsc/agent/soccer_agent.h>

#include <rcsc/net/basic_client.h>
#include <rcsc/param/cmd_line_parser.h>

namespace rcsc {

bool SoccerAgent::init(BasicClient* client, int argc, const char* const* argv) {
    if (!client) {
        return false;
    }
    // Stored first, so initImpl() and the start handlers can use it.
    M_client = client;
    CmdLineParser cmd_parser(argc, argv);
    if (!initImpl(cmd_parser)) {
        return false;
    }
    if (M_offline_client) {
        return handleStartOffline();
    }
    return handleStart();
}

}  // namespace rcsc
