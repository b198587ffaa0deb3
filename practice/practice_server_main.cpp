// practice_server: a stand-in for the simulation server's online-coach side, for tests and
// the demo. It plays a match of 22 simulated players and serves the left team's coach over
// UDP on 127.0.0.1.
//
// Output: the first line on stdout is "port N" (the init port, also for --port 0); with
// --summary a summary follows at the end. Exit status 0 at the end of a match (time over,
// SIGINT/SIGTERM, a coach that stopped answering), 1 if a socket cannot be bound, 2 for a
// bad option or value (one line on stderr).
//
// Options: `practice_server --help` lists them with their defaults; practice/README.md
// describes them, and the record that --record writes (JSON lines: every datagram, the truth
// of every step, the type changes, tiles, freeform messages and the final score).
#include "practice/practice_config.h"
#include "practice/practice_server.h"
#include "practice/server_loop.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stop_requested = 0;

void requestStop(int) {
    stop_requested = 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    practice::PracticeConfig config;
    std::string error;
    if (!practice::parsePracticeOptions(args, config, error)) {
        std::cerr << "practice_server: " << error << std::endl;
        return 2;
    }
    if (config.help) {
        std::cout << practice::practiceUsage();
        return 0;
    }

    std::ofstream record_file;
    if (!config.record.empty()) {
        record_file.open(config.record, std::ios::out | std::ios::trunc);
        if (!record_file) {
            std::cerr << "practice_server: cannot write the record file " << config.record
                      << std::endl;
            return 2;
        }
    }

    practice::PracticeServer server(config, record_file.is_open() ? &record_file : nullptr);
    practice::ServerLoop loop(server, config);
    if (!loop.open(error)) {
        std::cerr << "practice_server: " << error << std::endl;
        return 1;
    }
    // Before the port is announced: whoever reads it may signal us at once.
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The first line is the port, so that a test that asked for --port 0 can find us.
    std::cout << "port " << loop.port() << std::endl;

    loop.run(stop_requested);
    server.finish(stop_requested ? "signal"
                                 : (server.match().over() ? "time_over" : "waiting_too_long"));
    if (!config.quiet) {
        const practice::Match& m = server.match();
        std::cerr << "practice_server: match over at cycle " << m.time() << ", "
                  << m.teamName(rcsc::LEFT) << " " << m.score(rcsc::LEFT) << " - "
                  << m.score(rcsc::RIGHT) << " " << m.teamName(rcsc::RIGHT) << std::endl;
    }
    if (config.summary) {
        std::cout << server.summary() << std::flush;
    }
    return 0;
}
