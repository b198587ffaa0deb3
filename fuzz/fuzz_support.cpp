#include "fuzz/fuzz_support.h"

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace fuzzsupport {

void silenceStandardStreams() {
    // A stream without a buffer sets badbit and drops what it is given, at the cost of a
    // check per insertion.
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    // The C streams: the coach prints a few tables with fprintf.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::fprintf(stderr, "fuzz: cannot silence stdout\n");
    }
}

std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size, char separator,
                                         std::size_t max_pieces) {
    std::vector<std::string_view> pieces;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (pieces.size() + 1 < max_pieces) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::vector<std::string> readReceivedMessages(const std::string& name,
                                              std::string_view stop_prefix) {
    const std::string path = std::string(TAVORASKEL_FUZZ_FIXTURE_DIR) + "/" + name;
    gzFile f = gzopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "fuzz: cannot open %s\n", path.c_str());
        std::abort();
    }
    // Line by line: a caller that wants only the start of a match does not pay for all of it.
    std::vector<std::string> messages;
    std::string line;
    std::string pending;
    char buf[1 << 14];
    bool done = false;
    while (!done) {
        const int n = gzread(f, buf, sizeof(buf));
        if (n <= 0) {
            break;
        }
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t nl = pending.find('\n'); nl != std::string::npos && !done;
             nl = pending.find('\n', start)) {
            line.assign(pending, start, nl - start);
            start = nl + 1;
            if (line.empty()) {
                continue;
            }
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_discarded() || !record.contains("dir") || !record.contains("msg")) {
                std::fprintf(stderr, "fuzz: %s: unreadable line\n", path.c_str());
                std::abort();
            }
            if (record["dir"] == "in") {
                std::string msg = record["msg"].get<std::string>();
                if (!stop_prefix.empty() && msg.rfind(stop_prefix, 0) == 0) {
                    done = true;
                    break;
                }
                messages.push_back(std::move(msg));
            }
        }
        pending.erase(0, start);
    }
    gzclose(f);
    if (messages.empty()) {
        std::fprintf(stderr, "fuzz: %s: no received datagrams\n", path.c_str());
        std::abort();
    }
    return messages;
}

}  // namespace fuzzsupport
