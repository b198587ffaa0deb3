/*
 * Wraps one IPv4 datagram socket in a movable owner whose whole state is the descriptor M_fd, with
 * -1 meaning no socket. open() has to succeed before traffic can flow; sendTo() and receive() then
 * work with any peer, while send() also needs a prior connect(). Addresses are kept in host byte
 * order outside and converted at each system call. Failures come back as return values, with the
 * reason in an output argument.
 */
#include "practice/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace practice {

namespace {

// Port 6002 (0x1772) is stored as the bytes 17 72 whatever the machine's byte order.
sockaddr_in toSockaddr(const Endpoint& e) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(e.host);
    addr.sin_port = htons(e.port);
    return addr;
}

// "(done)" becomes 7 bytes; a text already ending in NUL would carry two.
std::string withNul(std::string_view text) {
    std::string bytes(text);
    bytes += '\0';
    return bytes;
}

}  // namespace

UdpSocket::~UdpSocket() {
    close();
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : M_fd(other.M_fd) {
    other.M_fd = -1;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // Without this test a self-move would close the descriptor and lose it.
    if (this != &other) {
        close();
        M_fd = other.M_fd;
        other.M_fd = -1;
    }
    return *this;
}

void UdpSocket::close() {
    if (M_fd >= 0) {
        ::close(M_fd);
        // Makes a second call harmless: the kernel may reuse the number for another file.
        M_fd = -1;
    }
}

bool UdpSocket::open(int port, std::string& error) {
    close();
    M_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (M_fd < 0) {
        error = std::string("cannot create a UDP socket: ") + std::strerror(errno);
        return false;
    }
    const int flags = ::fcntl(M_fd, F_GETFL, 0);
    ::fcntl(M_fd, F_SETFL, flags | O_NONBLOCK);
    int size = 1 << 20;  // room for a burst of tiles or a slow reader
    ::setsockopt(M_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    ::setsockopt(M_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    const sockaddr_in addr =
        toSockaddr(Endpoint{INADDR_LOOPBACK, static_cast<std::uint16_t>(port)});
    if (::bind(M_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // The text is built before close(), which may overwrite errno.
        error = "cannot bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close();
        return false;
    }
    return true;
}

bool UdpSocket::connect(const Endpoint& peer, std::string& error) {
    const sockaddr_in addr = toSockaddr(peer);
    if (::connect(M_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = std::string("cannot connect the coach's socket: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// After open() with port 0 this tells which port the kernel picked; -1 means there is none to
// report.
int UdpSocket::localPort() const {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (M_fd < 0 || ::getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        return -1;
    }
    return ntohs(addr.sin_port);
}

bool UdpSocket::sendTo(const Endpoint& to, std::string_view text, int& err) {
    const std::string bytes = withNul(text);
    const sockaddr_in addr = toSockaddr(to);
    if (::sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&addr),
                 sizeof addr) < 0) {
        err = errno;
        return false;
    }
    return true;
}

bool UdpSocket::send(std::string_view text, int& err) {
    const std::string bytes = withNul(text);
    if (::send(M_fd, bytes.data(), bytes.size(), 0) < 0) {
        err = errno;
        return false;
    }
    return true;
}

UdpSocket::Receive UdpSocket::receive(std::string& data, Endpoint& from, int& err) {
    // Larger than the biggest IPv4 UDP payload (65507 bytes), so no datagram is cut short.
    char buffer[65536];
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    const ssize_t n =
        ::recvfrom(M_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&addr), &len);
    if (n < 0) {
        // Nothing waiting, or a signal interrupting the call, is no failure: `data`, `from` and
        // `err` stay untouched.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            return Receive::Empty;
        }
        err = errno;
        return Receive::Error;
    }
    // The trailing NUL, if sent, stays in `data`; a zero-length datagram gives an empty string but
    // still counts as Datagram.
    data.assign(buffer, static_cast<std::size_t>(n));
    from.host = ntohl(addr.sin_addr.s_addr);
    from.port = ntohs(addr.sin_port);
    return Receive::Datagram;
}

}  // namespace practice
