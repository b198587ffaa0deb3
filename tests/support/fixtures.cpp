/*
 * Loads test fixtures by name from the fixture directory. Everything goes through readFile(),
 * which unpacks gzip as it reads; the captures are then parsed one JSON object a line, and
 * receivedMessages() filters them down to incoming text.
 */
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sstream>

namespace testsupport {

std::string fixturePath(const std::string& name) {
    return std::string(TAVORASKEL_FIXTURE_DIR) + "/" + name;
}

std::string readFile(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");  // reads plain files too
    if (!f) {
        ADD_FAILURE() << "cannot open " << path;
        return {};
    }
    std::string out;
    char buf[1 << 16];
    int n = 0;
    // gzread() gives 0 at the end and -1 on an error; either stops the loop, and what was read so
    // far is returned.
    while ((n = gzread(f, buf, sizeof(buf))) > 0) {
        out.append(buf, static_cast<std::size_t>(n));
    }
    gzclose(f);
    return out;
}

std::vector<CaptureRecord> readCapture(const std::string& name) {
    std::vector<CaptureRecord> records;
    std::istringstream in(readFile(fixturePath(name)));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        nlohmann::json j = nlohmann::json::parse(line);
        CaptureRecord r;
        // A null time marks a message before the first timed one.
        r.t = j["t"].is_null() ? -1 : j["t"].get<long>();
        r.in = j["dir"] == "in";
        r.msg = j["msg"].get<std::string>();
        records.push_back(std::move(r));
    }
    return records;
}

nlohmann::json readJson(const std::string& name) {
    return nlohmann::json::parse(readFile(fixturePath(name)));
}

std::vector<std::string> receivedMessages(const std::string& name) {
    std::vector<std::string> out;
    for (CaptureRecord& r : readCapture(name)) {
        if (r.in) {
            // The records are a temporary of this call, so their text can be moved out.
            out.push_back(std::move(r.msg));
        }
    }
    return out;
}

}  // namespace testsupport
