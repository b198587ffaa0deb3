// The whole coach on arbitrary server traffic.
//
// Each input is one session: a fresh SampleCoach, started with a fixed command line in
// process, takes the init burst of a real capture (init reply, server_param, player_param,
// the player types, the players' clang notices; the parameter lists are read once per
// process and their tables restored by copy), and then the input cut into datagrams at
// NUL bytes, in the order the input gives them: views, referee and player says of both teams,
// change_player_type notices, replies, parameter lists, anything. The first byte B chooses
// the capture (B % 3), so the coach plays on the left and on the right, under protocol 19 and
// 13, and the logo (B / 3 % 2): the built-in one, or a small file of four tiles, which makes
// the session's start-up some twenty times cheaper.
//
// Nothing is checked but that the coach survives: no crash, no sanitizer report, no hang.
#include "Tavoraskel_coach.h"

#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include "fuzz/fuzz_support.h"
#include "fuzz/number_mutator.h"
#include "tests/support/serverless_coach.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The coach's first substitution runs once in the life of a process, and a fuzzer process
// plays many sessions; this runs it for every session that ends before kick-off.
struct SampleCoachTestPeer {
    static void doFirstSubstitute(SampleCoach& coach) { coach.doFirstSubstitute(); }
};

namespace {

// The work per input is capped: a session of this many datagrams at most.
constexpr std::size_t kMaxDatagrams = 4096;

// The parameter tables as a session's init burst leaves them.
struct Tables {
    rcsc::ServerParam server;
    rcsc::PlayerParam player;
    rcsc::PlayerTypeSet types;
};

struct Session {
    std::string team_name;
    // What the server sent before the first view, but for its parameter lists: those are read
    // once per process, into `tables`, which each session gets back by copy. On a list the
    // coach does nothing but read it into the tables (its hooks are empty).
    std::vector<std::string> init_burst;
    Tables tables;
};

bool startsWith(const std::string& msg, std::string_view head) {
    return msg.compare(0, head.size(), head) == 0;
}

// The tables after the lists of `burst`, read as the coach reads them; the rest of the burst
// stays in it.
Tables readTables(std::vector<std::string>& burst) {
    testsupport::resetParams();
    std::vector<std::string> rest;
    for (std::string& msg : burst) {
        if (startsWith(msg, "(server_param ")) {
            rcsc::ServerParam::instance().parse(msg);
            rcsc::PlayerTypeSet::instance().resetDefaultType();
        } else if (startsWith(msg, "(player_param ")) {
            rcsc::PlayerParam::instance().parse(msg);
        } else if (startsWith(msg, "(player_type ")) {
            rcsc::PlayerTypeSet::instance().parse(msg);
        } else {
            rest.push_back(std::move(msg));
        }
    }
    burst = std::move(rest);
    return Tables{rcsc::ServerParam::i(), rcsc::PlayerParam::i(), rcsc::PlayerTypeSet::i()};
}

Session readSession(const std::string& capture, const std::string& team_name) {
    std::vector<std::string> burst = fuzzsupport::readReceivedMessages(capture, "(see_global ");
    Tables tables = readTables(burst);
    return Session{team_name, std::move(burst), std::move(tables)};
}

void restoreTables(const Tables& tables) {
    rcsc::ServerParam::instance() = tables.server;
    rcsc::PlayerParam::instance() = tables.player;
    rcsc::PlayerTypeSet::instance() = tables.types;
}

const std::string& smallLogoFile() {
    static const std::string path = std::string(TAVORASKEL_FUZZ_DIR) + "/small_logo.xpm";
    return path;
}

const std::vector<Session>& sessions() {
    static const std::vector<Session> s = {
        readSession("rcss19-ht200.coach.jsonl.gz", "RecLeft"),
        readSession("opp-s101.right.coach.jsonl.gz", "DumbRight"),
        readSession("init-v13.coach.jsonl.gz", "RecLeft"),
    };
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceStandardStreams();
    sessions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Session& session = sessions()[data[0] % sessions().size()];
    std::vector<std::string> args = {"--team_name", session.team_name};
    if (data[0] / sessions().size() % 2 == 1) {
        args.insert(args.end(), {"--team_graphic_file", smallLogoFile()});
    }

    restoreTables(session.tables);
    testsupport::ServerlessCoach<SampleCoach> coach;
    if (!coach.start(args)) {
        std::abort();  // the fixed command line is valid: the coach must start
    }
    for (const std::string& msg : session.init_burst) {
        coach.feed(msg);
    }
    coach.takeSent();

    for (std::string_view datagram :
         fuzzsupport::splitInput(data + 1, size - 1, '\0', kMaxDatagrams)) {
        coach.feed(datagram);
        coach.takeSent();  // what it sends is not kept: memory stays flat
    }
    if (coach.coach().world().time().cycle() == 0) {
        SampleCoachTestPeer::doFirstSubstitute(coach.coach());
    }
    coach.coach().finalize();
    return 0;
}
