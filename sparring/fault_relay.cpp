/*
 * Relays UDP datagrams between clients and one server, putting seeded faults on both directions.
 * Each call to pump is one round: wait for input, drain the sockets into batches held by socket
 * and destination, then pass each batch through its direction's injector and send what comes out.
 * Links and mirrors are created when first needed and never removed, so link indices and the
 * socket pointers in a batch stay valid.
 */
#include "sparring/fault_relay.h"

#include <algorithm>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

namespace sparring {

namespace {

// The order matters: drop, duplicate, reorder and garble are all doubles, so a swapped pair would
// still compile.
practice::FaultInjector makeInjector(const RelayFaults& f, unsigned seed) {
    return practice::FaultInjector(f.drop, f.duplicate, f.reorder, f.garble, seed);
}

// Sends exactly `bytes`: the relay passes datagrams on as they came, NUL or not.
void sendRaw(const practice::UdpSocket& socket, const practice::Endpoint& to,
             const std::string& bytes) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The endpoint holds host and port in host byte order; sockaddr_in needs network order.
    addr.sin_addr.s_addr = htonl(to.host);
    addr.sin_port = htons(to.port);
    ::sendto(socket.fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&addr),
             sizeof addr);
}

}  // namespace

// The multiplier is odd and 1 is added, so the second seed always differs in parity from the
// first, even after unsigned wraparound: seed 0 gives 0 and 1. The two directions therefore never
// start from the same seed.
FaultRelay::FaultRelay(const practice::Endpoint& server, const RelayFaults& to_client,
                       const RelayFaults& to_server, unsigned seed)
    : M_server(server),
      M_to_client(makeInjector(to_client, seed)),
      M_to_server(makeInjector(to_server, seed * 2654435761u + 1)) {}

bool FaultRelay::open(int port, std::string& error) {
    return M_listen.open(port, error);
}

std::size_t FaultRelay::linkFor(const practice::Endpoint& client) {
    for (std::size_t i = 0; i < M_links.size(); ++i) {
        if (M_links[i]->client == client) {
            return i;
        }
    }
    auto link = std::make_unique<Link>();
    link->client = client;
    std::string error;
    link->upstream.open(0, error);  // a socket that fails to open just loses its traffic
    M_links.push_back(std::move(link));
    return M_links.size() - 1;
}

// The key is port and link together, so two clients answered from the same server port get
// separate sockets, and readMirror knows which client a socket belongs to.
practice::UdpSocket& FaultRelay::mirrorFor(std::uint16_t server_port, std::size_t link) {
    for (auto& mirror : M_mirrors) {
        if (mirror->server_port == server_port && mirror->link == link) {
            return mirror->socket;
        }
    }
    auto mirror = std::make_unique<Mirror>();
    mirror->server_port = server_port;
    mirror->link = link;
    std::string error;
    mirror->socket.open(0, error);
    M_mirrors.push_back(std::move(mirror));
    return M_mirrors.back()->socket;
}

void FaultRelay::queue(std::vector<Outgoing>& out, practice::UdpSocket& socket,
                       const practice::Endpoint& to, bool to_client, const std::string& bytes) {
    for (Outgoing& batch : out) {
        // The direction needs no comparison: upstream sockets send only to the server, the
        // listening socket and mirrors only to clients.
        if (batch.socket == &socket && batch.to == to) {
            batch.datagrams.push_back(bytes);
            return;
        }
    }
    out.push_back(Outgoing{&socket, to, to_client, {bytes}});
}

// The faults work on the text; a NUL that ended the datagram ends it again afterwards.
void FaultRelay::flush(std::vector<Outgoing>& out) {
    for (Outgoing& batch : out) {
        std::vector<std::string> texts;
        std::vector<bool> nul;
        for (std::string& bytes : batch.datagrams) {
            nul.push_back(!bytes.empty() && bytes.back() == '\0');
            texts.push_back(nul.back() ? bytes.substr(0, bytes.size() - 1) : bytes);
        }
        // One decision covers the whole batch, because the injector's results are not matched back
        // to their inputs. Inputs "a\0" and "b\0" go in as "a" and "b", and each text sent gets
        // its NUL back; a single input without one means none is added.
        const bool all_nul = std::find(nul.begin(), nul.end(), false) == nul.end();
        practice::FaultInjector& faults = batch.to_client ? M_to_client : M_to_server;
        for (const practice::FaultedDatagram& d : faults.apply(texts)) {
            if (d.sent) {
                sendRaw(*batch.socket, batch.to, all_nul ? d.text + '\0' : d.text);
            }
        }
    }
    out.clear();
}

void FaultRelay::readListen(std::vector<Outgoing>& out) {
    std::string data;
    practice::Endpoint from;
    int err = 0;
    while (M_listen.receive(data, from, err) == practice::UdpSocket::Receive::Datagram) {
        Link& link = *M_links[linkFor(from)];
        queue(out, link.upstream, M_server, false, data);
    }
}

void FaultRelay::readUpstream(std::size_t index, std::vector<Outgoing>& out) {
    std::string data;
    practice::Endpoint from;
    int err = 0;
    Link& link = *M_links[index];
    while (link.upstream.receive(data, from, err) == practice::UdpSocket::Receive::Datagram) {
        if (from.host != M_server.host) {
            continue;
        }
        // With a server init port of 6000, an answer from 6000 leaves through the listening
        // socket, while one from 6001 leaves through this link's mirror for 6001.
        practice::UdpSocket& socket =
            from.port == M_server.port ? M_listen : mirrorFor(from.port, index);
        queue(out, socket, link.client, true, data);
    }
}

void FaultRelay::readMirror(Mirror& mirror, std::vector<Outgoing>& out) {
    std::string data;
    practice::Endpoint from;
    int err = 0;
    Link& link = *M_links[mirror.link];
    while (mirror.socket.receive(data, from, err) == practice::UdpSocket::Receive::Datagram) {
        if (from == link.client) {
            // Using the link's upstream socket again keeps the source address the server saw on
            // the client's first datagram.
            queue(out, link.upstream, practice::Endpoint{M_server.host, mirror.server_port}, false,
                  data);
        }
    }
}

bool FaultRelay::pump(int timeout_ms) {
    std::vector<pollfd> fds{pollfd{M_listen.fd(), POLLIN, 0}};
    for (const auto& link : M_links) {
        fds.push_back(pollfd{link->upstream.fd(), POLLIN, 0});
    }
    for (const auto& mirror : M_mirrors) {
        fds.push_back(pollfd{mirror->socket.fd(), POLLIN, 0});
    }
    // A timeout and a poll error both give false; a negative timeout waits without limit.
    if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) {
        return false;
    }
    std::vector<Outgoing> out;
    // Every socket is drained whatever poll reported for it, so receive must return at once when
    // nothing is waiting. Mirrors are added only while looping over links, which keeps the loop
    // over M_mirrors valid.
    readListen(out);
    for (std::size_t i = 0; i < M_links.size(); ++i) {
        readUpstream(i, out);
    }
    for (auto& mirror : M_mirrors) {
        readMirror(*mirror, out);
    }
    flush(out);
    return true;
}

}  // namespace sparring
