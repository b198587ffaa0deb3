/*
 * Plays one match between the practice server and the coach as child processes, then answers
 * questions about it from the server's record. The run passes the port the server started on to
 * the coach, waits for the coach first and the server second, and parses the record as one JSON
 * value per line before the work folder goes. The event queries read just that parsed record, so
 * they find nothing until a run has filled it.
 */
#include "tests/support/practice_match.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testsupport {

void PracticeMatchRun::run() {
    char dir[] = "/tmp/coach-match-XXXXXX";
    const std::string work = ::mkdtemp(dir);
    const std::string record_path = work + "/match.jsonl";
    std::vector<std::string> args = {"--port", "0", "--quiet", "--record", record_path};
    args.insert(args.end(), server_args.begin(), server_args.end());
    ChildProcess server;
    const int port = startPracticeServer(server, args);
    ASSERT_NE(port, 0) << server.err();
    std::vector<std::string> coach_line = {
        "--host", "127.0.0.1", "--port", std::to_string(port), "--server_wait_seconds",
        "2",      "--log_dir", work};
    coach_line.insert(coach_line.end(), coach_args.begin(), coach_args.end());
    ChildProcess coach;
    ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, coach_line));
    coach_status = coach.wait(120000);
    server_status = server.wait(30000);
    coach_out = coach.out();
    coach_err = coach.err();
    std::ifstream in(record_path);
    for (std::string line; std::getline(in, line);) {
        record.push_back(nlohmann::json::parse(line));
    }
    std::system(("rm -rf " + work).c_str());
}

std::vector<nlohmann::json> PracticeMatchRun::events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& j : record) {
        if (j.value("event", "") == name) {
            out.push_back(j);
        }
    }
    return out;
}

long PracticeMatchRun::kickOff() const {
    for (const nlohmann::json& e : events("playmode")) {
        if (e["mode"] != "before_kick_off") {
            return e["t"].get<long>();
        }
    }
    return -1;
}

bool parseChangeText(const std::string& msg, int& unum, int& type) {
    // The %c makes the closing bracket count: "(change_player_type 7 3)" converts 7, 3 and ')',
    // three items, while the same text cut before the bracket converts two and is refused.
    char tail = 0;
    return std::sscanf(msg.c_str(), "(change_player_type %d %d%c", &unum, &type, &tail) == 3 &&
           tail == ')';
}

}  // namespace testsupport
