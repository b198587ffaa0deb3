// Helpers shared by the fuzz targets: quiet standard streams, splitting an input into pieces,
// and the received datagrams of a real-server capture.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// Sends std::cout and std::cerr (and stdout / stderr) nowhere. The code under test reports
// every bad value on standard error, and at the rate of a fuzzer that writing would cost more
// than the parsing; sanitizer reports and libFuzzer's own output still reach the terminal.
void silenceStandardStreams();

// The input cut at every `separator` byte; the pieces are views into it, empty ones included.
// At most `max_pieces` pieces: the rest of the input goes into the last one.
std::vector<std::string_view> splitInput(const std::uint8_t* data, std::size_t size, char separator,
                                         std::size_t max_pieces);

// A mutation for libFuzzer's custom mutator: one number of the text (a run of digits, '.',
// 'e', '+', '-' that starts with a digit, or '-' and a digit, after a blank or '(') is
// replaced by a value that breaks assumptions: 0, -1, the ends of int and long, one past
// them, 1e308, a subnormal, or the number with its sign flipped or scaled by a power of ten.
// Returns the new size, or 0 when the input holds no number or the result would not fit
// `max_size` (the caller then mutates otherwise). Deterministic for a given `seed`.
std::size_t replaceANumber(std::uint8_t* data, std::size_t size, std::size_t max_size,
                           unsigned seed);

// The datagrams the coach received in the capture tests/fixtures/NAME (a .coach.jsonl.gz
// file), in order, up to the first one that starts with `stop_prefix` (not included; an
// empty prefix reads them all). Aborts when the file cannot be read: a fuzz target without
// its fixture would fuzz nothing.
std::vector<std::string> readReceivedMessages(const std::string& name,
                                              std::string_view stop_prefix = {});

}  // namespace fuzzsupport

#endif
