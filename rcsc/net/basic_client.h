// The network side of an agent: one UDP socket to the server and the client loop.
#ifndef RCSC_NET_BASIC_CLIENT_H
#define RCSC_NET_BASIC_CLIENT_H

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rcsc {

class SoccerAgent;

// The client owns the socket and runs the loop that drives the agent: it waits with poll()
// for a datagram or the interval's end and hands each event to the agent (handleMessage() /
// handleTimeout()). It reads only what the server sends: a datagram from any other address
// or port is dropped and counted. It sends one command per datagram, NUL-terminated.
//
// Three modes:
// - Online: a real socket (openSocket()), the loop as above.
// - Offline: no socket; the loop asks the agent to replay a recorded file
//   (handleMessageOffline()) until it says the file is done.
// - InProcess: no socket and no loop; sent commands are kept in sentMessages(). Tests drive
//   the agent directly with server text.
//
// A termination signal is turned into an orderly end with interrupt(), which is
// async-signal-safe: it sets a flag and writes one byte to a self-pipe that every wait of the
// client watches, so the loop (and any wait of the agent through waitMessage()) returns
// within a few milliseconds. isInterrupted() then tells the caller why the loop ended.
class BasicClient {
  public:
    enum class Mode { Online, Offline, InProcess };

    BasicClient();
    ~BasicClient();
    BasicClient(const BasicClient&) = delete;
    BasicClient& operator=(const BasicClient&) = delete;

    // Runs the loop until the agent ends it (setServerAlive(false)), the replay ends, a
    // signal interrupts it, or waiting fails (failed(), with the reason in lastError()).
    // Returns at once in InProcess mode.
    void run(SoccerAgent* agent);
    // The loop ended because waiting for the server failed (poll() gave an error other than
    // an interruption, or the socket became invalid): nothing can be read any more.
    bool failed() const { return M_failed; }

    // Async-signal-safe: ends the loop of every client (there is one per process).
    static void interrupt();
    static bool isInterrupted();

    Mode mode() const { return M_mode; }
    void setMode(Mode mode) { M_mode = mode; }

    // Resolves `host` and opens an unbound UDP socket of the right family. Commands go to
    // `host`:`port` until setServerPort() moves them, and datagrams from any port of that
    // host are read (the init reply comes from a port of its own). False, with the reason in
    // lastError(), when the host cannot be resolved or the socket not opened.
    bool openSocket(const std::string& host, int port);
    // After the init reply: from now on only datagrams from this port of the server are
    // read, and every command goes there.
    void setServerPort(int port);
    int serverPort() const;

    // Sends `msg` plus a NUL. False (nothing sent) when it would exceed the server's limit,
    // or the send fails. InProcess: kept in sentMessages(); Offline: nothing is sent.
    bool sendMessage(std::string_view msg);
    const std::vector<std::string>& sentMessages() const { return M_sent; }
    void clearSentMessages() { M_sent.clear(); }

    // Waits up to `timeout_ms` for a datagram from the server. 1: a datagram is ready;
    // 0: the time passed; -1: interrupted, or an error (the reason in lastError()).
    int waitMessage(int timeout_ms);
    // Reads one waiting datagram without blocking. Returns its length (> 0), 0 when none is
    // waiting (datagrams from elsewhere are dropped on the way and counted), -1 on an error.
    // The text is in message() until the next call.
    int receiveMessage();
    // After receiveMessage(): the port the datagram came from.
    int messageSourcePort() const { return M_message_port; }
    std::string_view message() const { return std::string_view(M_buffer.data(), M_length); }

    // Datagrams dropped because they did not come from the server.
    std::uint64_t foreignCount() const { return M_foreign_count; }

    void setServerAlive(bool alive) { M_server_alive = alive; }
    bool isServerAlive() const { return M_server_alive; }

    const std::string& lastError() const { return M_last_error; }

  private:
    bool isFromServer(const sockaddr_storage& from, socklen_t len) const;

    Mode M_mode = Mode::Online;
    int M_socket = -1;
    sockaddr_storage M_server_addr{};
    socklen_t M_server_addr_len = 0;
    bool M_any_port = true;  // until the init reply names the server's port
    std::vector<char> M_buffer;
    std::size_t M_length = 0;
    int M_message_port = 0;
    std::uint64_t M_foreign_count = 0;
    bool M_server_alive = true;
    bool M_failed = false;
    std::vector<std::string> M_sent;
    std::string M_last_error;
};

}  // namespace rcsc

#endif
