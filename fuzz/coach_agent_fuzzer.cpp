// The whole coach on arbitrary server traffic.
//
// Each input is one session: a fresh SampleCoach, started with a fixed command line in
// process, takes the init burst of a real capture (init reply, server_param, player_param,
// the player types, the players' clang notices; the player types read once per process and
// their table restored by copy), and then the input cut into datagrams at NUL bytes, in the order
// the input gives them: views, referee and player says of both teams, change_player_type notices,
// replies, parameter lists, anything. The first byte B chooses the capture (B % 3), so the coach
// plays on the left and on the right, under protocol 19 and 13, and the logo (B / 3 % 2): the
// built-in one (the coach cuts it into tiles once per process), or a small file of four tiles,
// which each session reads.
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

struct Session {
    std::string team_name;
    // What the server sent before the first view, cut where its 18 player types stood: those,
    // the dearest part of a start-up, are read once per process into `types`, which each
    // session gets back by copy at their place. The coach does nothing on a player type but
    // put it into the table; all the rest, server_param and player_param among it, it hears.
    std::vector<std::string> before_types;
    std::vector<std::string> after_types;
    rcsc::PlayerTypeSet types;
};

bool startsWith(const std::string& msg, std::string_view head) {
    return msg.compare(0, head.size(), head) == 0;
}

Session readSession(const std::string& capture, const std::string& team_name) {
    testsupport::resetParams();
    Session s{team_name, {}, {}, rcsc::PlayerTypeSet::i()};
    bool types_seen = false;
    for (std::string& msg : fuzzsupport::readReceivedMessages(capture, "(see_global ")) {
        // The lists as the coach reads them: the types depend on the server parameters.
        if (startsWith(msg, "(server_param ")) {
            rcsc::ServerParam::instance().parse(msg);
            rcsc::PlayerTypeSet::instance().resetDefaultType();
        } else if (startsWith(msg, "(player_param ")) {
            rcsc::PlayerParam::instance().parse(msg);
        } else if (startsWith(msg, "(player_type ")) {
            rcsc::PlayerType type;
            bool whole = false;
            if (!type.parse(msg, &whole) || !whole) {
                std::abort();  // a real capture's type reads whole
            }
            rcsc::PlayerTypeSet::instance().insert(type);
            types_seen = true;
            continue;
        }
        (types_seen ? s.after_types : s.before_types).push_back(std::move(msg));
    }
    s.types = rcsc::PlayerTypeSet::i();
    return s;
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

    testsupport::resetParams();
    testsupport::ServerlessCoach<SampleCoach> coach;
    if (!coach.start(args)) {
        std::abort();  // the fixed command line is valid: the coach must start
    }
    for (const std::string& msg : session.before_types) {
        coach.feed(msg);
    }
    rcsc::PlayerTypeSet::instance() = session.types;
    for (const std::string& msg : session.after_types) {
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
