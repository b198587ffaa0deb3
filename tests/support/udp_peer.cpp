/*
 * Keeps one loopback datagram socket open for the life of the object and does all sending and
 * receiving through it. Each datagram that arrives overwrites the stored sender address, so a test
 * must receive once before it can reply to that address.
 */
#include "tests/support/udp_peer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

UdpPeer::UdpPeer() {
    M_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The braces leave sin_port at zero, which makes bind pick a free port; port() therefore has
    // to ask the socket for the number.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
}

UdpPeer::~UdpPeer() {
    ::close(M_fd);
}

int UdpPeer::port() const {
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    ::getsockname(M_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

std::string UdpPeer::receive(int ms) {
    pollfd p{M_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) {
        return {};
    }
    char buf[8192];
    socklen_t len = sizeof(M_peer);
    ssize_t n = ::recvfrom(M_fd, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&M_peer), &len);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

void UdpPeer::sendTo(const sockaddr_in& to, const std::string& text) {
    sendRaw(to, text + '\0');
}

void UdpPeer::sendRaw(const sockaddr_in& to, const std::string& bytes) {
    ::sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof(to));
}

}  // namespace testsupport
