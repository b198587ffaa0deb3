// fault_relay: a UDP relay with seeded faults between a client and a server's init port
// on 127.0.0.1. Prints "port N" (the relay's init port) first, then relays until the
// traffic has stopped for --idle_seconds, or a signal. See sparring/README.md.
#include "sparring/fault_relay.h"

#include <rcsc/protocol/sexp_reader.h>

#include <arpa/inet.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A signal handler may portably do little more than write a volatile sig_atomic_t. The loop in
// main reads the flag between pumps, so a stop takes effect when the current pump() returns.
volatile std::sig_atomic_t stop_requested = 0;

void requestStop(int) {
    stop_requested = 1;
}

const char* const kUsage =
    "usage: fault_relay --server_port N [options]\n"
    "  --server_port N   the server's init port on 127.0.0.1 (for a coach: olcoach_port)\n"
    "  --port N          the relay's own init port (0: any free port; the default)\n"
    "  --seed N          the faults' seed (1)\n"
    "  --drop P --duplicate P --reorder P\n"
    "                    fractions 0..1 of the datagrams lost, sent twice, swapped with the\n"
    "                    next one, in both directions\n"
    "  --garble P        the fraction corrupted on the way to the client\n"
    "  --garble_both     corrupt on the way to the server too (the server then answers\n"
    "                    errors that the client did not cause)\n"
    "  --to_client_only  no faults at all on the way to the server\n"
    "  --idle_seconds N  end after N seconds without traffic, once there was some (10)\n";

// Accepts the text only if strtod consumes all of it: "0.25" passes, "0.25x" stops before the end,
// and "" leaves end at the start. The range test is negated so that NaN, for which both
// comparisons are false, is refused too. On false, value keeps what it had.
bool readFraction(const char* text, double& value) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= 0.0 && v <= 1.0)) {
        return false;
    }
    value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long server_port = 0;
    long port = 0;
    long seed = 1;
    long idle = 10;
    bool both = true;
    bool garble_both = false;
    sparring::RelayFaults faults;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The two flags without a value are handled before argv is advanced. The conditional picks
        // the variable and the comparison gives its new value: --garble_both becomes true, while
        // --to_client_only sets both to false.
        if (name == "--to_client_only" || name == "--garble_both") {
            (name == "--garble_both" ? garble_both : both) = name == "--garble_both";
            continue;
        }
        // A name at the end of the line gets "" as its value, which readFraction() refuses. An
        // unknown name matches no branch below, so ok stays false and it ends in the same message.
        const char* value = i + 1 < argc ? argv[++i] : "";
        bool ok = false;
        if (name == "--server_port") {
            ok = rcsc::parseInt(value, 1, 65535, server_port);
        } else if (name == "--port") {
            ok = rcsc::parseInt(value, 0, 65535, port);
        } else if (name == "--seed") {
            ok = rcsc::parseInt(value, 0, 4294967295L, seed);
        } else if (name == "--idle_seconds") {
            ok = rcsc::parseInt(value, 1, 3600, idle);
        } else if (name == "--drop") {
            ok = readFraction(value, faults.drop);
        } else if (name == "--duplicate") {
            ok = readFraction(value, faults.duplicate);
        } else if (name == "--reorder") {
            ok = readFraction(value, faults.reorder);
        } else if (name == "--garble") {
            ok = readFraction(value, faults.garble);
        }
        if (!ok) {
            std::fprintf(stderr, "fault_relay: bad option or value: %s %s\n", name.c_str(), value);
            return 2;
        }
    }
    if (server_port == 0) {
        std::fputs("fault_relay: --server_port is needed (see --help)\n", stderr);
        return 2;
    }
    // With --drop 0.1 --garble 0.05 the client's direction gets both faults, but the server's gets
    // only the drop unless --garble_both is given. With --to_client_only it starts from a default
    // RelayFaults instead.
    sparring::RelayFaults to_server = both ? faults : sparring::RelayFaults{};
    if (!garble_both) {
        to_server.garble = 0.0;
    }
    sparring::FaultRelay relay(
        practice::Endpoint{INADDR_LOOPBACK, static_cast<std::uint16_t>(server_port)}, faults,
        to_server, static_cast<unsigned>(seed));
    std::string error;
    if (!relay.open(static_cast<int>(port), error)) {
        std::fprintf(stderr, "fault_relay: %s\n", error.c_str());
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The handlers are already installed here, so a script may send a signal as soon as it has
    // read this line. The flush matters when stdout is a pipe: the line would otherwise sit in the
    // buffer while the reader waits for it.
    std::printf("port %d\n", relay.port());
    std::fflush(stdout);
    using Clock = std::chrono::steady_clock;
    // The idle limit counts only after the first traffic, so a relay started well before its
    // client keeps waiting.
    bool any = false;
    auto last = Clock::now();
    while (stop_requested == 0) {
        if (relay.pump(100)) {
            any = true;
            last = Clock::now();
        } else if (any && Clock::now() - last > std::chrono::seconds(idle)) {
            break;
        }
    }
    return 0;
}
