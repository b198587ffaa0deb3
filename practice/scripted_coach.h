// A coach played by a test script, talking to a PracticeServer in the same process.
#ifndef PRACTICE_SCRIPTED_COACH_H
#define PRACTICE_SCRIPTED_COACH_H

#include "practice/practice_server.h"

#include <functional>
#include <string>
#include <vector>

namespace practice {

// Drives a PracticeServer without sockets: what the coach sends goes to receive(), what
// the server sends to the coach's address is collected in order (without its NUL). The
// coach sits at 127.0.0.1:40000; other senders can be simulated with sendFrom(). There is
// no coach logic here: a test says what the coach sends (testsupport::ServerlessCoach runs
// the real one).
class ScriptedCoach {
  public:
    struct Received {
        ServerSocket socket;
        std::string text;
    };

    explicit ScriptedCoach(PracticeServer& server) : M_server(server) {}

    // A datagram to the coach's own socket (or the init port), NUL-terminated by default.
    void send(const std::string& text, bool nul = true) {
        sendFrom(M_self,
                 M_server.coachLink() == PracticeServer::CoachLink::Connected ? ServerSocket::Coach
                                                                              : ServerSocket::Init,
                 text, nul);
    }
    void sendToInitPort(const std::string& text) { sendFrom(M_self, ServerSocket::Init, text); }
    void sendFrom(const Endpoint& from, ServerSocket socket, const std::string& text,
                  bool nul = true) {
        std::string bytes = text;
        if (nul) {
            bytes += '\0';
        }
        M_server.receive(socket, from, bytes);
        collect();
    }

    // One cycle of the server; the (done) of synchronous mode is answered when `answer`.
    void runCycle(bool answer = true) {
        M_server.runCycle();
        collect();
        if (answer && M_server.waitingForDone()) {
            send("(done)");
        }
    }
    void runCycles(int n) {
        for (int i = 0; i < n; ++i) {
            runCycle();
        }
    }
    // Runs cycles until `stop` holds or `limit` cycles have run; true if it held.
    bool runUntil(const std::function<bool()>& stop, int limit = 100000) {
        for (int i = 0; i < limit; ++i) {
            if (stop()) {
                return true;
            }
            if (M_server.over()) {
                return false;
            }
            runCycle();
        }
        return stop();
    }

    // Everything received so far, and what came after position `from`.
    const std::vector<Received>& received() const { return M_received; }
    std::vector<std::string> textsSince(std::size_t from) const {
        std::vector<std::string> out;
        for (std::size_t i = from; i < M_received.size(); ++i) {
            out.push_back(M_received[i].text);
        }
        return out;
    }
    std::size_t mark() const { return M_received.size(); }
    // What a sender other than the coach was sent.
    const std::vector<OutDatagram>& others() const { return M_others; }

    static constexpr Endpoint kSelf{0x7f000001u, 40000};

  private:
    void collect() {
        for (OutDatagram& d : M_server.takeOutgoing()) {
            if (d.to == M_self) {
                M_received.push_back(Received{d.socket, std::move(d.text)});
            } else {
                M_others.push_back(std::move(d));
            }
        }
    }

    PracticeServer& M_server;
    Endpoint M_self = kSelf;
    std::vector<Received> M_received;
    std::vector<OutDatagram> M_others;
};

}  // namespace practice

#endif
