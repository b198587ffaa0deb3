// A UDP socket on loopback that plays the server's side in tests.
#ifndef TESTS_SUPPORT_UDP_PEER_H
#define TESTS_SUPPORT_UDP_PEER_H

#include <netinet/in.h>

#include <string>

namespace testsupport {

// Bound to 127.0.0.1 on an ephemeral port. receive() remembers the sender, so that a reply
// can go back with sendTo(peer()).
class UdpPeer {
  public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    int port() const;
    // Waits up to `ms` for a datagram; empty on timeout. The text keeps its NUL.
    std::string receive(int ms);
    // Sends `text` and the NUL the server puts after every message.
    void sendTo(const sockaddr_in& to, const std::string& text);
    // Sends exactly these bytes.
    void sendRaw(const sockaddr_in& to, const std::string& bytes);
    const sockaddr_in& peer() const { return M_peer; }

  private:
    int M_fd = -1;
    sockaddr_in M_peer{};
};

}  // namespace testsupport

#endif
