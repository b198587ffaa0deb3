// Access to the real-server captures in tests/fixtures/ for tests and benchmarks.
#ifndef TESTS_SUPPORT_FIXTURES_H
#define TESTS_SUPPORT_FIXTURES_H

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace testsupport {

// One datagram of a capture: the last cycle seen in a timed message (-1 before the first),
// its direction, and its text without the trailing NUL.
struct CaptureRecord {
    long t = -1;
    bool in = true;  // received by the coach
    std::string msg;
};

// The full path of a file in tests/fixtures/.
std::string fixturePath(const std::string& name);

// The whole content of a file, gunzipped when its name ends in ".gz". Fails the calling test
// (and returns an empty string) when the file cannot be read.
std::string readFile(const std::string& path);

// A capture "NAME.coach.jsonl.gz" of tests/fixtures/, every line.
std::vector<CaptureRecord> readCapture(const std::string& name);

// A JSON file of tests/fixtures/ (gzipped or not), e.g. "opp-s101.truth.json.gz".
nlohmann::json readJson(const std::string& name);

// Just the received datagrams of a capture, in order.
std::vector<std::string> receivedMessages(const std::string& name);

}  // namespace testsupport

#endif
