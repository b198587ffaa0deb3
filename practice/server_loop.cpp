/*
 * Puts a PracticeServer on the network and on a clock, all on the calling thread. run() alternates
 * one cycle with a wait in pumpUntil(), which polls the sockets and hands what arrives to the
 * server through readSocket(). What the server queues in return leaves through flush(), which also
 * opens and closes the coach's socket to follow the server's link state. open() has to succeed
 * before run(), because the wait polls the init and foreign descriptors without checking them.
 */
#include "practice/server_loop.h"

#include <poll.h>
#include <cerrno>
#include <iostream>

namespace practice {

// The server is held by reference and must outlive the loop; the configuration is copied.
ServerLoop::ServerLoop(PracticeServer& server, const PracticeConfig& config)
    : M_server(server), M_config(config) {}

bool ServerLoop::open(std::string& error) {
    if (!M_init.open(M_config.port, error)) {
        return false;
    }
    if (!M_foreign.open(0, error)) {
        return false;
    }
    M_server.setInitPort(M_init.localPort());
    return true;
}

// The order matters: the coach's socket is opened before the queue is sent and closed after it, so
// that a last reply can still leave from the coach's own port.
void ServerLoop::flush() {
    if (M_server.coachLink() == PracticeServer::CoachLink::Connected && !M_coach.isOpen()) {
        std::string error;
        if (!M_coach.open(0, error) || !M_coach.connect(M_server.coachEndpoint(), error)) {
            if (!M_config.quiet) {
                std::cerr << "practice_server: " << error << std::endl;
            }
            M_server.noteCoachUnreachable();
        }
    }
    for (const OutDatagram& d : M_server.takeOutgoing()) {
        int err = 0;
        switch (d.socket) {
            case ServerSocket::Init:
                M_init.sendTo(d.to, d.text, err);
                break;
            case ServerSocket::Foreign:
                M_foreign.sendTo(d.to, d.text, err);
                break;
            case ServerSocket::Coach:
                // Only ECONNREFUSED counts as the coach being gone; after another send error the
                // datagram is dropped and the match goes on.
                if (M_coach.isOpen() && !M_coach.send(d.text, err) && err == ECONNREFUSED) {
                    M_coach_refused = true;
                }
                break;
        }
    }
    // readSocket() calls flush() again for each datagram. The draining flag keeps those inner
    // calls from starting a second drain, and the refused flag is cleared before the last flush()
    // so that it does not come back here.
    if (M_coach_refused && !M_draining_coach && M_coach.isOpen()) {
        M_draining_coach = true;  // the replies to what is read now may be refused too
        readSocket(M_coach, ServerSocket::Coach);
        M_draining_coach = false;
        M_coach_refused = false;
        // A datagram read in the drain may have ended the link already.
        if (M_server.coachLink() == PracticeServer::CoachLink::Connected) {
            M_server.noteCoachUnreachable();
        }
        flush();
        return;
    }
    if (M_server.coachLink() == PracticeServer::CoachLink::Gone && M_coach.isOpen()) {
        M_coach.close();
    }
    for (const std::string& news : M_server.takeNews()) {
        if (!M_config.quiet) {
            std::cerr << "practice_server: " << news << std::endl;
        }
    }
}

void ServerLoop::readSocket(UdpSocket& socket, ServerSocket which) {
    // The kernel reports a refused send (the coach's process is gone) before the datagrams
    // still queued, among them perhaps its (bye): read those first, then drop the coach.
    bool unreachable = false;
    // A bounded number per wake-up, so that a flood cannot starve the clock.
    for (int i = 0; i < 256 && socket.isOpen(); ++i) {
        std::string data;
        Endpoint from;
        int err = 0;
        const UdpSocket::Receive r = socket.receive(data, from, err);
        if (r == UdpSocket::Receive::Empty) {
            break;
        }
        if (r == UdpSocket::Receive::Error) {
            if (which == ServerSocket::Coach && err == ECONNREFUSED) {
                unreachable = true;
                // Fetching the error clears it, so the next turn can reach the queued datagrams.
                continue;
            }
            break;
        }
        M_server.receive(which, from, data);
        // This can close the very socket being read, hence the isOpen() tests in the loop
        // condition and after the loop.
        flush();
    }
    if (unreachable && socket.isOpen()) {
        M_server.noteCoachUnreachable();
        flush();
    }
}

template <typename Done>
void ServerLoop::pumpUntil(Clock::time_point deadline, const volatile std::sig_atomic_t& stop,
                           Done done) {
    while (!stop && !done()) {
        connectPlayersWhenDue();
        const auto now = Clock::now();
        if (now >= deadline) {
            return;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (!M_players_connected) {
            const auto due = M_start + std::chrono::milliseconds(M_config.players_delay_ms);
            // Wakes up early for the players: with 100 ms to the deadline and the players due in
            // 30, the wait is 30.
            wait = std::min<long>(
                wait,
                std::max<long>(
                    0, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count()));
        }
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = pollfd{M_init.fd(), POLLIN, 0};
        fds[n++] = pollfd{M_foreign.fd(), POLLIN, 0};
        if (M_coach.isOpen()) {
            fds[n++] = pollfd{M_coach.fd(), POLLIN, 0};
        }
        const int ready = ::poll(fds, n, static_cast<int>(std::max<long>(wait, 0)));
        // Zero is a time-out, a negative result typically a signal cutting poll() short. Both go
        // back to the top, where stop, done() and the deadline are tested again.
        if (ready <= 0) {
            continue;
        }
        if (fds[0].revents != 0) {
            readSocket(M_init, ServerSocket::Init);
        }
        if (fds[1].revents != 0) {
            readSocket(M_foreign, ServerSocket::Foreign);
        }
        // If a read above closed the coach's socket, readSocket() returns without reading.
        if (n > 2 && fds[2].revents != 0) {
            readSocket(M_coach, ServerSocket::Coach);
        }
    }
}

void ServerLoop::connectPlayersWhenDue() {
    if (M_players_connected) {
        return;
    }
    if (Clock::now() - M_start >= std::chrono::milliseconds(M_config.players_delay_ms)) {
        M_players_connected = true;
        M_server.connectPlayers();
        flush();
    }
}

void ServerLoop::run(const volatile std::sig_atomic_t& stop) {
    M_start = Clock::now();
    const auto cycle = std::chrono::milliseconds(M_config.cycle_ms);
    auto next = M_start + cycle;
    connectPlayersWhenDue();
    while (!stop && !M_server.over()) {
        M_server.runCycle();
        flush();
        if (M_server.over()) {
            break;
        }
        const auto now = Clock::now();
        if (!M_config.synch) {
            // With a cycle of 100 ms, a lag of up to 1000 ms is made up by cycles with no wait
            // between them; beyond that the schedule restarts from now.
            if (now > next + 10 * cycle) {
                next = now;  // far behind (a stopped process, a slow machine): do not race
            }
            pumpUntil(next, stop, [] { return false; });
            next += cycle;
            continue;
        }
        // Synchronous: before kick-off every waiting phase lasts at least the sleep.
        const bool before_kick_off = M_server.match().time() == 0;
        const auto min_end =
            now + std::chrono::milliseconds(before_kick_off ? M_config.synch_bko_sleep_ms : 0);
        if (M_server.waitingForDone()) {
            const auto deadline = now + std::chrono::milliseconds(M_config.synch_timeout_ms);
            pumpUntil(deadline, stop, [this] { return !M_server.waitingForDone(); });
            if (M_server.waitingForDone()) {
                M_server.noteMissedDone();
                if (M_server.over() && !M_config.quiet) {
                    std::cerr << "Waiting too long for clients!" << std::endl;
                }
            }
            // Waits out the rest of the sleep if (done) came early; after kick-off min_end has
            // already passed and this returns at once.
            pumpUntil(min_end, stop, [] { return false; });
        } else {
            pumpUntil(std::max(min_end, now + cycle), stop, [] { return false; });
        }
    }
}

}  // namespace practice
