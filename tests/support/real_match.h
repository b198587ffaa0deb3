// One match on the real rcssserver, run from start to end: the server in free ports with
// its configuration and logs in a temporary folder, the sparring team Tavoraskel with our
// coach, the sparring team Sparring with its sparring coach. The real-server tests and
// scripts/real-match run matches through this; match_check.h checks what happened.
#ifndef TESTS_SUPPORT_REAL_MATCH_H
#define TESTS_SUPPORT_REAL_MATCH_H

#include <string>
#include <vector>

namespace testsupport {

struct RealMatchSetup {
    std::string server;            // the rcssserver binary
    bool synch = true;             // synchronous mode, else real time
    int half_time = 30;            // seconds as in server_param: cycles = 10 x half_time
    int coach_version = 19;        // the protocol version our coach speaks
    long server_seed = 8484;       // player::random_seed (the player types) and random_seed
    long sparring_seed = 1;        // the sparring teams' choices
    std::string our_say = "both";  // what our sparring players say: none, stamina, both
    // When our coach starts: before kick-off, once the first half runs, or once the second
    // half runs.
    enum class Start { BeforeKickOff, AfterKickOff, AfterHalfTime } start = Start::BeforeKickOff;
    // Faults between our coach and the server (both directions); none when all zero.
    double drop = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0;
    double garble = 0.0;
    std::string keep_dir;      // the folder for the logs; empty: a temporary one, removed after
    bool stamina_log = false;  // the coach writes DIR/Tavoraskel-coach.stamina too
    int timeout_seconds = 600;
};

struct RealMatchResult {
    bool ran = false;
    std::string why;  // what went wrong when !ran
    std::string dir;  // the logs: DIR/match.rcg, DIR/match.rcl, DIR/Tavoraskel-coach.ocl
    std::string coach_out;
    std::string coach_err;
    int coach_status = -1;
    double seconds = 0.0;  // wall time of the match
};

// Runs the match. The folder stays until the result's owner calls removeMatchDir().
RealMatchResult runRealMatch(const RealMatchSetup& setup);
void removeMatchDir(const RealMatchResult& result);

// The team our coach coaches, and the base name of the server's logs.
inline constexpr const char* kOurTeam = "Tavoraskel";
inline constexpr const char* kLogName = "match";

}  // namespace testsupport

#endif
