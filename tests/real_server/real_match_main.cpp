// real_match: one match on the real rcssserver, the sparring teams and our coach, then the
// summary of what the coach did, checked against the server's logs. scripts/real-match
// builds and runs it; `real_match --help` lists the options. Exit status 0 when every
// check holds, 1 when one fails, 2 when the match could not run.
#include "tests/support/match_check.h"
#include "tests/support/real_match.h"

#include <rcsc/protocol/sexp_reader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The ranges and fault percentages here are written by hand and repeat what parse() accepts and
// sets, so a change to one has to be made in the other too.
const char* const kUsage =
    "usage: real_match --server RCSSSERVER [options]\n"
    "  --synch on|off      synchronous mode (on) or real time\n"
    "  --half_time S       seconds of a half as in server_param; cycles = 10 x S (30)\n"
    "  --version V         the protocol version of our coach, 13 to 19 (19)\n"
    "  --seed N            the server's seed: player types and match (8484)\n"
    "  --sparring_seed N   the sparring teams' seed (1)\n"
    "  --say none|stamina|both   what our sparring players say (both)\n"
    "  --start before|kick_off|half_time   when our coach starts (before kick-off)\n"
    "  --faults            5 % loss, 5 % duplicates, 5 % reordering, 2 % corruption\n"
    "                      between our coach and the server, both directions\n"
    "  --log_dir DIR       keep the logs in DIR (default: a temporary folder, removed),\n"
    "                      the coach's stamina log DIR/Tavoraskel-coach.stamina among them\n";

// Walks the arguments left to right, so an option given twice keeps its last value. It stops at
// the first bad option or value with a message and returns false; s may then be partly filled, and
// main gives up without using it. Whether a server was named at all is left to main.
bool parse(int argc, char** argv, testsupport::RealMatchSetup& s) {
    using Start = testsupport::RealMatchSetup::Start;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--faults") {
            s.drop = 0.05;
            s.duplicate = 0.05;
            s.reorder = 0.05;
            s.garble = 0.02;
            // The one option without a value: it has to leave before the next argument is consumed
            // below, so that in "--faults --seed 7" the word --seed is still read as an option.
            continue;
        }
        // Takes the value and moves i past it. An option that ends the command line gets an empty
        // value, which the fixed choices of --synch, --say and --start refuse.
        const std::string value = i + 1 < argc ? argv[++i] : "";
        long n = 0;
        bool ok = true;
        if (name == "--server") {
            s.server = value;
        } else if (name == "--synch") {
            ok = value == "on" || value == "off";
            // Stored before ok is looked at, here and in the branches below: a refused value does
            // reach s, but the false return keeps it from being used.
            s.synch = value == "on";
        } else if (name == "--half_time") {
            ok = rcsc::parseInt(value, 5, 300, n);
            // The accepted range, 5 to 300, makes the narrowing from long lose nothing.
            s.half_time = static_cast<int>(n);
        } else if (name == "--version") {
            ok = rcsc::parseInt(value, 13, 19, n);
            s.coach_version = static_cast<int>(n);
        } else if (name == "--seed") {
            // The seeds are parsed straight into their fields, without n; the upper limit is the
            // largest signed 32-bit integer.
            ok = rcsc::parseInt(value, 0, 2147483647L, s.server_seed);
        } else if (name == "--sparring_seed") {
            ok = rcsc::parseInt(value, 0, 2147483647L, s.sparring_seed);
        } else if (name == "--say") {
            ok = value == "none" || value == "stamina" || value == "both";
            s.our_say = value;
        } else if (name == "--start") {
            ok = value == "before" || value == "kick_off" || value == "half_time";
            // Anything but the two late starts maps to BeforeKickOff, a misspelt word included,
            // but ok is already false for that one.
            s.start = value == "kick_off"    ? Start::AfterKickOff
                      : value == "half_time" ? Start::AfterHalfTime
                                             : Start::BeforeKickOff;
        } else if (name == "--log_dir") {
            s.keep_dir = value;
            // The stamina log is asked for only along with a folder to keep, since a temporary one
            // is removed at the end of main.
            s.stamina_log = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "real_match: bad option or value: %s %s (see --help)\n",
                         name.c_str(), value.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Looked at before parse(), which knows no --help and would refuse it; only the first argument
    // counts.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    testsupport::RealMatchSetup setup;
    if (!parse(argc, argv, setup)) {
        return 2;
    }
    if (setup.server.empty()) {
        std::fputs("real_match: --server RCSSSERVER is needed (see --help)\n", stderr);
        return 2;
    }
    const testsupport::RealMatchResult result = testsupport::runRealMatch(setup);
    if (!result.ran) {
        std::fprintf(stderr, "real_match: %s\n", result.why.c_str());
        return 2;
    }
    testsupport::MatchLogs logs;
    std::string why;
    const std::string ocl = result.dir + "/" + testsupport::kOurTeam + "-coach.ocl";
    if (!testsupport::readMatchLogs(result.dir, testsupport::kLogName, ocl, logs, why)) {
        std::fprintf(stderr, "real_match: %s\n", why.c_str());
        return 2;
    }
    // Only "both" selects kKnownWhenSaid; "stamina" is judged by kKnownWhenSilent, just as "none"
    // is.
    const testsupport::MatchSummary summary = testsupport::checkMatch(
        logs, testsupport::kOurTeam, testsupport::builtInLogo(),
        setup.our_say == "both" ? testsupport::kKnownWhenSaid : testsupport::kKnownWhenSilent);
    std::printf("match of %.1f s; logs in %s\n", result.seconds,
                setup.keep_dir.empty() ? "a temporary folder (removed)" : result.dir.c_str());
    std::fputs(testsupport::formatSummary(summary, testsupport::kOurTeam).c_str(), stdout);
    // The folder may go only now: the logs were read from it above, and the summary is already
    // printed. With --log_dir it stays.
    if (setup.keep_dir.empty()) {
        testsupport::removeMatchDir(result);
    }
    // A failed check gives 1, apart from the 2 of the early returns, so a calling script can tell
    // a bad match from one that gave nothing to check.
    return testsupport::summaryHolds(summary) ? 0 : 1;
}
