// The command line on arbitrary words: CmdLineParser splits them, CoachConfig takes its
// options, and a team's own option (as its initImpl() would take it) goes last.
//
// The input is cut at NUL bytes into the arguments after the program's name, as a shell
// would hand them over. Checked: a config that parse() accepts holds only values the coach
// can run with, a refused one is left as it was, and words left over are reported.
#include <rcsc/param/cmd_line_parser.h>
#include <rcsc/param/coach_config.h>

#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// More words than any start script passes; a longer command line says nothing new.
constexpr std::size_t kMaxArgs = 256;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "cmd_line_fuzzer: broken promise: %s\n", what);
        std::abort();
    }
}

bool sameConfig(const rcsc::CoachConfig& a, const rcsc::CoachConfig& b) {
    return a.teamName() == b.teamName() && a.host() == b.host() && a.port() == b.port() &&
           a.version() == b.version() && a.useFreeform() == b.useFreeform() &&
           a.useTeamGraphic() == b.useTeamGraphic() && a.teamGraphicFile() == b.teamGraphicFile() &&
           a.serverWaitSeconds() == b.serverWaitSeconds() && a.logDir() == b.logDir() &&
           a.debug() == b.debug() && a.debugServerLogging() == b.debugServerLogging() &&
           a.offlineLogging() == b.offlineLogging() &&
           a.offlineClientMode() == b.offlineClientMode() && a.help() == b.help();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words;
    if (size > 0) {
        for (std::string_view w : fuzzsupport::splitInput(data, size, '\0', kMaxArgs)) {
            // The last piece holds the rest of the input, NULs and all; a C string ends at
            // the first.
            words.emplace_back(w.substr(0, w.find('\0')));
        }
    }
    std::vector<const char*> argv{"coach"};
    for (const std::string& w : words) {
        argv.push_back(w.c_str());
    }
    argv.push_back(nullptr);

    rcsc::CmdLineParser parser(static_cast<int>(argv.size() - 1), argv.data());
    const rcsc::CoachConfig defaults;
    rcsc::CoachConfig config;
    const bool accepted = config.parse(parser);
    if (accepted) {
        if (!config.help()) {
            check(rcsc::CoachConfig::isValidTeamName(config.teamName()), "a bad team name taken");
            check(config.port() >= 1 && config.port() <= 65535, "a port off range taken");
            check(config.version() >= 13.0 && config.version() <= 19.0, "a version off range");
            check(config.serverWaitSeconds() > 0.0, "a wait that is not positive");
        }
    } else {
        check(sameConfig(config, defaults), "a refused command line changed the config");
    }
    (void)parser.take("formation", "f");  // a team's own option

    std::ostringstream rest;
    parser.print(rest);
    check(parser.failed() || rest.str().empty(), "words left over but failed() is false");
    return 0;
}
