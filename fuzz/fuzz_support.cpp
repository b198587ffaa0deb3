/*
 * Gives the fuzz targets their inputs and their quiet: it cuts raw bytes into pieces, mutates a
 * number in place, and loads recorded messages from a gzip file of JSON lines. The functions are
 * independent of each other and keep no state between calls, apart from the process-wide streams
 * that one of them silences. A fixture that cannot be used ends the process, while a mutation that
 * cannot be made is reported as 0.
 */
#include "fuzz/fuzz_support.h"

#include <zlib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

namespace fuzzsupport {

void silenceStandardStreams() {
    // A stream without a buffer sets badbit and drops what it is given, at the cost of a
    // check per insertion.
    std::cout.rdbuf(nullptr);
    // Only the C++ stream loses its buffer. The C stream stderr stays open, so what is printed
    // there before an abort still shows.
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
    // One place is kept for the remainder: "a,b,c" cut at ',' with max_pieces 2 gives "a" and
    // "b,c". There is always at least one piece, an empty one for empty input, and a separator at
    // the very end adds an empty last piece.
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

std::size_t replaceANumber(std::uint8_t* data, std::size_t size, std::size_t max_size,
                           unsigned seed) {
    static const char* const kValues[] = {
        "0",
        "-0",
        "-1",
        "1",
        "2147483647",
        "-2147483648",
        "2147483648",
        "-2147483649",
        "4294967296",
        "9223372036854775807",
        "-9223372036854775808",
        "9223372036854775808",
        "1e308",
        "-1e308",
        "1e-320",
        "1e-05",
        "0.5",
        "100000000",
    };
    const auto is_number_char = [](std::uint8_t c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    };
    const auto is_digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    // Reservoir sampling: one of the numbers, each as likely, in one pass.
    std::minstd_rand rng(seed);
    std::size_t chosen_begin = 0;
    std::size_t chosen_end = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // A digit inside a word, as in "l1", does not start a number, so names keep their digits.
        const bool after_delimiter = i == 0 || data[i - 1] == ' ' || data[i - 1] == '(';
        const bool starts =
            is_digit(data[i]) || (data[i] == '-' && i + 1 < size && is_digit(data[i + 1]));
        if (!after_delimiter || !starts) {
            continue;
        }
        std::size_t end = i + 1;
        while (end < size && is_number_char(data[end])) {
            ++end;
        }
        ++count;
        // The k-th number replaces the choice with chance 1/k, and the first is always taken. With
        // three numbers the first survives with 1/2 * 2/3 = 1/3, the same as the others.
        if (rng() % count == 0) {
            chosen_begin = i;
            chosen_end = end;
        }
        // The loop's own step then passes the byte at `end`, which cannot start a number since it
        // is no number character. In "5 7" the scan goes on at the 7, which still sees the blank
        // before it.
        i = end;
    }
    if (count == 0) {
        return 0;
    }
    const std::string old_text(reinterpret_cast<const char*>(data) + chosen_begin,
                               chosen_end - chosen_begin);
    std::string text;
    switch (rng() % 4) {
        case 0:  // the sign flipped
            text = old_text[0] == '-' ? old_text.substr(1) : "-" + old_text;
            break;
        case 1:  // scaled up by a power of ten
            text = old_text + std::string(1 + rng() % 12, '0');
            break;
        default:
            // Two of the four draws land here, so about half of the mutations use the table.
            text = kValues[rng() % (sizeof(kValues) / sizeof(kValues[0]))];
            break;
    }
    // Replacing "7" by "2147483648" in 10 bytes gives 10 - 1 + 10 = 19. The size is checked before
    // anything is written, so a return of 0 leaves the data untouched.
    const std::size_t new_size = size - old_text.size() + text.size();
    if (new_size > max_size) {
        return 0;
    }
    // The tail moves first, because a longer replacement would overwrite its beginning; source and
    // destination can overlap, hence memmove.
    std::memmove(data + chosen_begin + text.size(), data + chosen_end, size - chosen_end);
    std::memcpy(data + chosen_begin, text.data(), text.size());
    return new_size;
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
    // Holds the bytes not yet used as lines, since a line may run across two or more reads.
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
            // With exceptions off, bad JSON comes back as a discarded value. The keys are checked
            // before use because operator[] on a const object requires the key to exist.
            const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_discarded() || !record.contains("dir") || !record.contains("msg")) {
                std::fprintf(stderr, "fuzz: %s: unreadable line\n", path.c_str());
                std::abort();
            }
            if (record["dir"] == "in") {
                std::string msg = record["msg"].get<std::string>();
                if (!stop_prefix.empty() && msg.rfind(stop_prefix, 0) == 0) {
                    // The break leaves only the loop over lines; the flag also stops the reading,
                    // so the rest of the file is not decompressed.
                    done = true;
                    break;
                }
                messages.push_back(std::move(msg));
            }
        }
        // Drops the finished lines in one go per read and keeps the unfinished tail for the next
        // chunk.
        pending.erase(0, start);
    }
    gzclose(f);
    // Also reached when the very first received message starts with the stop prefix.
    if (messages.empty()) {
        std::fprintf(stderr, "fuzz: %s: no received datagrams\n", path.c_str());
        std::abort();
    }
    return messages;
}

}  // namespace fuzzsupport
