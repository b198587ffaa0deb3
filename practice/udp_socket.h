// A UDP socket on the loopback interface, as the practice server uses it.
#ifndef PRACTICE_UDP_SOCKET_H
#define PRACTICE_UDP_SOCKET_H

#include "practice/endpoint.h"

#include <string>
#include <string_view>

namespace practice {

// A non-blocking UDP socket bound to 127.0.0.1. Every datagram sent gets exactly one NUL
// appended, as every datagram of the simulation server ends with one. Owns its descriptor;
// movable, not copyable.
class UdpSocket {
  public:
    enum class Receive { Datagram, Empty, Error };

    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to 127.0.0.1:`port` (0: any free port). False with a one-line reason.
    bool open(int port, std::string& error);
    // Sends only to, and receives only from, `peer` from now on.
    bool connect(const Endpoint& peer, std::string& error);
    void close();

    bool isOpen() const { return M_fd >= 0; }
    int fd() const { return M_fd; }
    int localPort() const;

    // False on failure, with errno's value in `err` (ECONNREFUSED once the peer is gone).
    bool sendTo(const Endpoint& to, std::string_view text, int& err);
    bool send(std::string_view text, int& err);
    // One datagram into `data` (up to 65536 bytes) and its sender into `from`.
    Receive receive(std::string& data, Endpoint& from, int& err);

  private:
    int M_fd = -1;
};

}  // namespace practice

#endif
