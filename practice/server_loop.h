// The practice server's sockets and clock around its logic.
#ifndef PRACTICE_SERVER_LOOP_H
#define PRACTICE_SERVER_LOOP_H

#include "practice/practice_server.h"
#include "practice/udp_socket.h"

#include <chrono>
#include <csignal>
#include <string>

namespace practice {

// Runs a PracticeServer over UDP on 127.0.0.1: the init socket (the configured port), the
// coach's own socket (opened and connected on a successful init, closed on bye), and the
// socket false datagrams come from. It drives the cycles in real time (--cycle_ms) or
// synchronously (the next cycle as soon as the coach's (done) is in, after at most
// --synch_timeout_ms; --cycle_ms while no coach is waited for), lets the players connect
// after --players_delay, and stops when the match is over or `stop` becomes non-zero.
class ServerLoop {
  public:
    ServerLoop(PracticeServer& server, const PracticeConfig& config);

    // Binds the sockets. False with a one-line reason.
    bool open(std::string& error);
    // The init socket's port (the ephemeral one for --port 0).
    int port() const { return M_init.localPort(); }

    // Runs the match; returns when it is over or when `stop` is set.
    void run(const volatile std::sig_atomic_t& stop);

  private:
    using Clock = std::chrono::steady_clock;

    // Handles datagrams until `deadline`, or earlier once `done()` holds.
    template <typename Done>
    void pumpUntil(Clock::time_point deadline, const volatile std::sig_atomic_t& stop, Done done);
    void readSocket(UdpSocket& socket, ServerSocket which);
    void flush();
    void connectPlayersWhenDue();

    PracticeServer& M_server;
    PracticeConfig M_config;
    UdpSocket M_init;
    UdpSocket M_coach;
    UdpSocket M_foreign;
    Clock::time_point M_start;
    bool M_players_connected = false;
    // A send to the coach was refused (its process is gone): what it sent before going, its
    // (bye) among it, is still to be read before it is dropped.
    bool M_coach_refused = false;
    bool M_draining_coach = false;
};

}  // namespace practice

#endif
