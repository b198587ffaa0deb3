// The process around the Tavoraskel coach.

#include "Tavoraskel_coach.h"

#include <rcsc/net/basic_client.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

SampleCoach agent;

// Runs on whatever the signal interrupted, so it only marks the client as interrupted
// (async-signal-safe); the main thread ends the process once the client's loop returns.
void sigExitHandle(int) {
    rcsc::BasicClient::interrupt();
}

[[noreturn]] void exitKilled() {
    std::cerr << "Killed. Exiting..." << std::endl;
    agent.finalize();
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction sig_action;
    std::memset(&sig_action, 0, sizeof(sig_action));
    sig_action.sa_handler = &sigExitHandle;
    sig_action.sa_flags = 0;
    sigemptyset(&sig_action.sa_mask);

    if (sigaction(SIGINT, &sig_action, nullptr) != 0 ||
        sigaction(SIGTERM, &sig_action, nullptr) != 0 ||
        sigaction(SIGHUP, &sig_action, nullptr) != 0) {
        std::cerr << "main_coach.cpp"
                  << ": " << __LINE__ << ": could not set signal handler: " << std::strerror(errno)
                  << std::endl;
        std::exit(1);
    }

    rcsc::BasicClient client;

    if (!agent.init(&client, argc, argv)) {
        if (rcsc::BasicClient::isInterrupted()) {
            exitKilled();
        }
        return 1;
    }

    std::cout << "*****************************************************************\n"
                 " This program is the online coach of the Tavoraskel team, for the\n"
                 " RoboCup Soccer Simulation 2D server, built on its own framework.\n"
                 " Copyright (C) 2026 the Tavoraskel developers.\n"
                 "*****************************************************************\n"
              << std::flush;

    client.run(&agent);

    if (rcsc::BasicClient::isInterrupted()) {
        exitKilled();
    }

    // Waiting for the server failed: the framework has said why.
    return client.failed() ? 1 : 0;
}
