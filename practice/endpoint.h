// A UDP address.
#ifndef PRACTICE_ENDPOINT_H
#define PRACTICE_ENDPOINT_H

#include <cstdint>

namespace practice {

// An IPv4 address and port, both in host byte order.
struct Endpoint {
    std::uint32_t host = 0;
    std::uint16_t port = 0;
    bool operator==(const Endpoint& o) const { return host == o.host && port == o.port; }
    bool operator!=(const Endpoint& o) const { return !(*this == o); }
};

}  // namespace practice

#endif
