// The sparring team's player and coach on arbitrary datagrams: the input, cut at NUL bytes,
// is what a server sends them, one datagram a piece, each followed by a cycle's action.
// Checked: whatever they hear, every command they send is one well-formed list or a run of
// them, of a length the server takes.
#include "sparring/sparring_coach.h"
#include "sparring/sparring_player.h"

#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kMaxDatagrams = 64;

// One or more "(...)" lists with balanced parentheses, nothing between them.
void checkCommands(const std::string& text) {
    int depth = 0;
    bool in_string = false;
    for (char c : text) {
        if (c == '"') {
            in_string = !in_string;
        } else if (!in_string && c == '(') {
            ++depth;
        } else if (!in_string && c == ')') {
            --depth;
        } else if (!in_string && depth == 0) {
            depth = -1;
        }
        if (depth < 0) {
            break;
        }
    }
    if (depth != 0 || in_string || text.size() > 200 || (!text.empty() && text[0] != '(')) {
        std::fprintf(stderr, "sparring_fuzzer: broken command: %s\n", text.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sparring::SparringPlayer player(sparring::Role::AnyDash, 4, 1, sparring::SayMode::Both);
    sparring::SparringPlayer goalie(sparring::Role::Goalie, 1, 1, sparring::SayMode::Stamina);
    sparring::SparringCoach coach(1);
    player.hear("(init l 4 before_kick_off)");
    goalie.hear("(init r 1 before_kick_off)");
    coach.hear("(init l ok)");
    for (std::string_view datagram : fuzzsupport::splitInput(data, size, '\0', kMaxDatagrams)) {
        player.hear(datagram);
        goalie.hear(datagram);
        coach.hear(datagram);
        checkCommands(player.act());
        checkCommands(goalie.act());
        for (const std::string& command : coach.act()) {
            checkCommands(command);
        }
    }
    return 0;
}
