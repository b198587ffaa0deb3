/*
 * Moves text datagrams between an agent and the server and drives the agent from one loop.
 * openSocket() must come first online, since it stores the address that sending and source
 * filtering both use; setServerPort() then narrows that address to one port. run() alternates
 * waitMessage() with a call into the agent, and receiveMessage() fetches the datagram that a wait
 * announced. The interrupt flag and wake pipe are shared by the whole process, whereas socket,
 * buffer and mode belong to one client.
 */
#include <rcsc/net/basic_client.h>

#include <rcsc/agent/soccer_agent.h>
#include <rcsc/common/types.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace rcsc {

namespace {

// The client loop's wait per turn, in milliseconds.
constexpr int kIntervalMSec = 10;

// The self-pipe of interrupt(): written by a signal handler, watched by every wait.
std::atomic<int> g_wake_read{-1};
std::atomic<int> g_wake_write{-1};
// Never reset here, so after one interrupt() every later wait returns -1 at once.
volatile std::sig_atomic_t g_interrupted = 0;

static_assert(std::atomic<int>::is_always_lock_free, "interrupt() must be signal-safe");

// Runs for each client constructed, but the first successful call creates the only pipe. The
// client destructor leaves it open, because other clients may still watch it.
void openWakePipe() {
    if (g_wake_read.load() >= 0) {
        return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return;  // the flag alone still ends the loop at its next turn
    }
    // Both ends must not block: drainWakePipe() reads until nothing is left, and interrupt() may
    // write to a full pipe inside a signal handler.
    for (int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_wake_read.store(fds[0]);
    g_wake_write.store(fds[1]);
}

int portOf(const sockaddr_storage& addr) {
    if (addr.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    }
    if (addr.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    }
    return 0;
}

// Ports are stored in network byte order. An address of another family, such as the zeroed one
// before openSocket(), stays unchanged.
void setPort(sockaddr_storage& addr, int port) {
    if (addr.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in&>(addr).sin_port = htons(static_cast<uint16_t>(port));
    } else if (addr.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6&>(addr).sin6_port = htons(static_cast<uint16_t>(port));
    }
}

// Compares the address alone and ignores the port, which isFromServer() checks separately.
// Different families never match.
bool sameHost(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) {
        return false;
    }
    if (a.ss_family == AF_INET) {
        return reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(b).sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                           &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr,
                           sizeof(in6_addr)) == 0;
    }
    return false;
}

void drainWakePipe() {
    int fd = g_wake_read.load();
    if (fd < 0) {
        return;
    }
    char buf[64];
    while (::read(fd, buf, sizeof(buf)) > 0) {
    }
}

}  // namespace

BasicClient::BasicClient() : M_buffer(MAX_MESSAGE_LENGTH + 1) {
    openWakePipe();
}

BasicClient::~BasicClient() {
    if (M_socket >= 0) {
        ::close(M_socket);
    }
}

void BasicClient::interrupt() {
    g_interrupted = 1;
    int fd = g_wake_write.load();
    if (fd >= 0) {
        const char c = 1;
        // Nothing to do if it fails: the pipe is full, so the waiter will wake anyway.
        [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
    }
}

bool BasicClient::isInterrupted() {
    return g_interrupted != 0;
}

bool BasicClient::openSocket(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    const std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    if (rc != 0 || !result) {
        M_last_error = "cannot resolve the host \"" + host + "\": " + ::gai_strerror(rc);
        return false;
    }
    // Prefer IPv4: the server listens on IPv4 only.
    const addrinfo* chosen = result;
    for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET) {
            chosen = ai;
            break;
        }
    }
    // Non-blocking mode lets receiveMessage() read until the queue is empty without stalling the
    // loop.
    int fd = ::socket(chosen->ai_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        M_last_error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        ::freeaddrinfo(result);
        return false;
    }
    // The address must be copied before freeaddrinfo() releases the list that holds it.
    std::memset(&M_server_addr, 0, sizeof(M_server_addr));
    std::memcpy(&M_server_addr, chosen->ai_addr, chosen->ai_addrlen);
    M_server_addr_len = chosen->ai_addrlen;
    ::freeaddrinfo(result);
    // The old socket is closed only now, so a failed call leaves the previous socket and address
    // usable.
    if (M_socket >= 0) {
        ::close(M_socket);
    }
    M_socket = fd;
    M_any_port = true;
    M_mode = Mode::Online;
    return true;
}

void BasicClient::setServerPort(int port) {
    setPort(M_server_addr, port);
    M_any_port = false;
}

int BasicClient::serverPort() const {
    return portOf(M_server_addr);
}

bool BasicClient::sendMessage(std::string_view msg) {
    // Checked before the mode, so replay and in-process runs refuse the same commands as a real
    // connection. A text of 8190 bytes makes 8191 with the NUL and passes; 8191 bytes are refused.
    // This also guarantees that the copy below fits its buffer.
    if (msg.size() + 1 > static_cast<std::size_t>(MAX_COMMAND_LENGTH)) {
        M_last_error = "command too long for the server: " + std::to_string(msg.size() + 1) +
                       " bytes with the NUL";
        return false;
    }
    switch (M_mode) {
        case Mode::InProcess:
            M_sent.emplace_back(msg);
            return true;
        case Mode::Offline:
            return true;
        case Mode::Online:
            break;
    }
    if (M_socket < 0) {
        return false;
    }
    char buf[MAX_COMMAND_LENGTH];
    std::memcpy(buf, msg.data(), msg.size());
    buf[msg.size()] = '\0';
    ssize_t n = ::sendto(M_socket, buf, msg.size() + 1, 0,
                         reinterpret_cast<const sockaddr*>(&M_server_addr), M_server_addr_len);
    if (n < 0) {
        M_last_error = std::string("send failed: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int BasicClient::waitMessage(int timeout_ms) {
    // An earlier wait may already have emptied the pipe, so the flag has to be tested before
    // poll() could sleep.
    if (isInterrupted()) {
        return -1;
    }
    pollfd fds[2];
    nfds_t n = 0;
    if (M_socket >= 0) {
        fds[n++] = {M_socket, POLLIN, 0};
    }
    const int wake = g_wake_read.load();
    if (wake >= 0) {
        fds[n++] = {wake, POLLIN, 0};
    }
    // A signal arriving after the test above still ends this wait, because its byte makes the pipe
    // readable.
    int rc = ::poll(fds, n, timeout_ms);
    // Tested before rc, since a signal can also make poll() fail with EINTR, which would otherwise
    // be reported as an ordinary timeout.
    if (isInterrupted()) {
        drainWakePipe();
        return -1;
    }
    if (rc < 0) {
        if (errno == EINTR) {
            return 0;
        }
        M_last_error = std::string("poll failed: ") + std::strerror(errno);
        return -1;
    }
    if (rc == 0) {
        return 0;
    }
    // Slot 0 belongs to the socket only when there is one; without it the pipe takes that slot.
    if (M_socket >= 0 && (fds[0].revents & POLLNVAL)) {
        M_last_error = "poll failed: the socket is no longer open";
        return -1;
    }
    // A pending socket error counts as ready so that receiveMessage() collects it. Left pending,
    // it would make every following poll() return immediately.
    if (M_socket >= 0 && (fds[0].revents & (POLLIN | POLLERR))) {
        return 1;
    }
    drainWakePipe();
    return 0;
}

bool BasicClient::isFromServer(const sockaddr_storage& from, socklen_t len) const {
    if (len == 0 || !sameHost(from, M_server_addr)) {
        return false;
    }
    return M_any_port || portOf(from) == portOf(M_server_addr);
}

int BasicClient::receiveMessage() {
    // Cleared first, so message() is empty whenever this call returns 0 or -1.
    M_length = 0;
    if (M_socket < 0) {
        return -1;
    }
    for (;;) {
        sockaddr_storage from{};
        socklen_t from_len = sizeof(from);
        // The buffer has one byte more than the 8192 read at most, which leaves room for the NUL
        // even after a full read.
        ssize_t n = ::recvfrom(M_socket, M_buffer.data(), MAX_MESSAGE_LENGTH, 0,
                               reinterpret_cast<sockaddr*>(&from), &from_len);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                return 0;
            }
            // ECONNREFUSED and friends: nobody is listening (yet); not fatal here.
            M_last_error = std::string("receive failed: ") + std::strerror(errno);
            return errno == ECONNREFUSED ? 0 : -1;
        }
        if (!isFromServer(from, from_len)) {
            ++M_foreign_count;
            // Keeps reading, so a foreign datagram cannot hide a server message queued behind it.
            continue;
        }
        // An empty datagram is skipped because returning its length, 0, would tell the caller that
        // nothing is waiting.
        if (n == 0) {
            continue;
        }
        M_length = static_cast<std::size_t>(n);
        M_buffer[M_length] = '\0';
        M_message_port = portOf(from);
        return static_cast<int>(n);
    }
}

// The agent's handlers run inside this call, and the alive flag is tested between turns, so a
// handler that clears it still finishes first. handleExit() follows the online and offline loops
// however they end, but not the early return.
void BasicClient::run(SoccerAgent* agent) {
    if (!agent || M_mode == Mode::InProcess) {
        return;
    }
    if (M_mode == Mode::Offline) {
        while (M_server_alive && !isInterrupted() && agent->handleMessageOffline()) {
        }
        agent->handleExit();
        return;
    }
    int timeout_count = 0;
    int waited_msec = 0;
    while (M_server_alive) {
        const int rc = waitMessage(kIntervalMSec);
        if (rc < 0) {
            // Interrupted, or waiting itself failed: going round again would only fail again
            // at once, for ever.
            M_failed = !isInterrupted();
            break;
        }
        if (rc > 0) {
            // Both counters measure the current silence and restart with each ready datagram.
            // After three quiet turns in a row the agent gets 3 and 30.
            timeout_count = 0;
            waited_msec = 0;
            agent->handleMessage();
        } else {
            ++timeout_count;
            waited_msec += kIntervalMSec;
            agent->handleTimeout(timeout_count, waited_msec);
        }
    }
    agent->handleExit();
}

}  // namespace rcsc
