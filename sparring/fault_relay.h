// A UDP relay between a client (our coach) and the real server, with seeded network
// faults in both directions: loss, duplicates, reordering and corruption, from the very
// first datagram (the init and its burst included).
//
// It mirrors the server's ports: the client sends its init to the relay's own port, which
// stands for the server's init port; when the server answers from the client's dedicated
// port P, the relay answers from a port of its own that stands for P, and what the client
// sends there goes on to P. So the client sees exactly the server's port pattern.
#ifndef SPARRING_FAULT_RELAY_H
#define SPARRING_FAULT_RELAY_H

#include "practice/endpoint.h"
#include "practice/fault_injector.h"
#include "practice/udp_socket.h"

#include <memory>
#include <string>
#include <vector>

namespace sparring {

struct RelayFaults {
    double drop = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0;
    double garble = 0.0;
};

class FaultRelay {
  public:
    // `server` is the server's init port (on 127.0.0.1). Each direction has its own
    // generator, seeded from `seed`.
    FaultRelay(const practice::Endpoint& server, const RelayFaults& to_client,
               const RelayFaults& to_server, unsigned seed);

    // Binds the relay's init port (0: any free port). False with a one-line reason.
    bool open(int port, std::string& error);
    int port() const { return M_listen.localPort(); }
    // Waits up to `timeout_ms` for traffic and forwards it; true if anything came.
    bool pump(int timeout_ms);

  private:
    struct Link {  // one client: where it is, and our socket towards the server for it
        practice::Endpoint client;
        practice::UdpSocket upstream;
    };
    struct Mirror {  // our socket standing for the server's port `server_port`
        std::uint16_t server_port = 0;
        std::size_t link = 0;
        practice::UdpSocket socket;
    };
    struct Outgoing {  // a batch: what one socket sends to one address in one round
        practice::UdpSocket* socket;
        practice::Endpoint to;
        bool to_client;
        std::vector<std::string> datagrams;
    };

    std::size_t linkFor(const practice::Endpoint& client);
    practice::UdpSocket& mirrorFor(std::uint16_t server_port, std::size_t link);
    void queue(std::vector<Outgoing>& out, practice::UdpSocket& socket,
               const practice::Endpoint& to, bool to_client, const std::string& bytes);
    void flush(std::vector<Outgoing>& out);
    void readListen(std::vector<Outgoing>& out);
    void readUpstream(std::size_t link, std::vector<Outgoing>& out);
    void readMirror(Mirror& mirror, std::vector<Outgoing>& out);

    practice::Endpoint M_server;
    practice::FaultInjector M_to_client;
    practice::FaultInjector M_to_server;
    practice::UdpSocket M_listen;
    std::vector<std::unique_ptr<Link>> M_links;
    std::vector<std::unique_ptr<Mirror>> M_mirrors;
};

}  // namespace sparring

#endif
