#include "sparring/fault_relay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

namespace sparring {
namespace {

using practice::Endpoint;
using practice::UdpSocket;

UdpSocket openSocket() {
    UdpSocket socket;
    std::string error;
    EXPECT_TRUE(socket.open(0, error)) << error;
    return socket;
}

Endpoint local(int port) {
    return Endpoint{INADDR_LOOPBACK, static_cast<std::uint16_t>(port)};
}

// Pumps the relay until `socket` has a datagram (or a few rounds pass); the datagram's bytes.
std::string receiveVia(FaultRelay& relay, UdpSocket& socket, Endpoint& from) {
    std::string data;
    int err = 0;
    for (int round = 0; round < 20; ++round) {
        relay.pump(20);
        if (socket.receive(data, from, err) == UdpSocket::Receive::Datagram) {
            return data;
        }
    }
    return "";
}

// The server's pattern, seen through the relay: errors from the init port come from the
// relay's init port; the reply from the client's dedicated port comes from a relay port
// standing for it, and what the client sends there reaches that dedicated port. Bytes
// pass as they are, the NUL included.
TEST(FaultRelay, MirrorsTheServersPorts) {
    UdpSocket server_init = openSocket();
    UdpSocket server_own = openSocket();
    UdpSocket client = openSocket();
    FaultRelay relay(local(server_init.localPort()), {}, {}, 1);
    std::string error;
    ASSERT_TRUE(relay.open(0, error)) << error;
    int err = 0;
    Endpoint from;

    client.sendTo(local(relay.port()), "(init Tavoraskel (version 19))", err);
    EXPECT_EQ(receiveVia(relay, server_init, from),
              std::string("(init Tavoraskel (version 19))\0", 31));
    const Endpoint relay_for_client = from;

    server_init.sendTo(relay_for_client, "(error no_such_team_or_already_have_coach)", err);
    Endpoint seen;
    EXPECT_EQ(receiveVia(relay, client, seen),
              std::string("(error no_such_team_or_already_have_coach)\0", 43));
    EXPECT_EQ(seen.port, relay.port());

    server_own.sendTo(relay_for_client, "(init l ok)", err);
    EXPECT_EQ(receiveVia(relay, client, seen), std::string("(init l ok)\0", 12));
    EXPECT_NE(seen.port, relay.port());
    const Endpoint stand_in = seen;

    client.sendTo(stand_in, "(eye on)", err);
    EXPECT_EQ(receiveVia(relay, server_own, from), std::string("(eye on)\0", 9));
    EXPECT_EQ(from, relay_for_client);
}

// Faults apply from the first datagram on: with everything lost towards the client, not
// even the init's reply arrives; the other direction is untouched.
TEST(FaultRelay, FaultsFromTheFirstDatagram) {
    UdpSocket server_init = openSocket();
    UdpSocket client = openSocket();
    RelayFaults lose_all;
    lose_all.drop = 1.0;
    FaultRelay relay(local(server_init.localPort()), lose_all, {}, 1);
    std::string error;
    ASSERT_TRUE(relay.open(0, error)) << error;
    int err = 0;
    Endpoint from;
    client.sendTo(local(relay.port()), "(init Tavoraskel (version 19))", err);
    ASSERT_FALSE(receiveVia(relay, server_init, from).empty());
    server_init.sendTo(from, "(init l ok)", err);
    Endpoint seen;
    EXPECT_EQ(receiveVia(relay, client, seen), "");
}

}  // namespace
}  // namespace sparring
