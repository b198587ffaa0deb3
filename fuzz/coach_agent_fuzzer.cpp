// The whole coach on arbitrary server traffic.
//
// Each input is one session: a fresh SampleCoach, started with a fixed command line in
// process, takes the init burst of a real capture (init reply, server_param, player_param,
// the player types, the players' clang notices), and then the input cut into datagrams at NUL
// bytes, in the order the input gives them: views, referee and player says of both teams,
// change_player_type notices, replies, parameter lists, anything. The first byte B chooses the
// capture (B % 3), so the coach plays on the left and on the right, under protocol 19 and 13,
// and the logo (B / 3 % 2): the built-in one (the coach cuts it into tiles once per process),
// or a small file of four tiles, which each session reads.
//
// The init burst is the same in every session of a capture, and its lists are the dearest
// part of a start-up: they are read once per process. The player types' table comes back by
// copy at their place; the server and player parameters come back by copy just before the
// coach hears each list, as the first entry of the list alone (a whole list to the coach,
// which reads the value the table already holds): the tables end as the whole list leaves
// them, and the coach does all it does on a list but read the rest of it.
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
#include <cstdio>
#include <cstdlib>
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
    // What the server sent before the first view, cut where its 18 player types stood: those
    // are read once per process into `types`, which each session gets back by copy at their
    // place. The coach does nothing on a player type but put it into the table; all the rest
    // it hears, server_param and player_param as their first entry alone, at `server_param_at`
    // and `player_param_at` of `before_types`, where their tables are restored.
    std::vector<std::string> before_types;
    std::vector<std::string> after_types;
    rcsc::PlayerTypeSet types;
    std::size_t server_param_at = 0;
    std::size_t player_param_at = 0;
    rcsc::ParamValues server_values;
    rcsc::ParamValues player_values;
};

bool startsWith(const std::string& msg, std::string_view head) {
    return msg.compare(0, head.size(), head) == 0;
}

[[noreturn]] void failSetUp(const std::string& capture, const char* what) {
    std::fprintf(stderr, "coach_agent_fuzzer: %s: %s\n", capture.c_str(), what);
    std::abort();
}

// "(HEAD (NAME VALUE)...)" as "(HEAD (NAME VALUE))", its first entry alone.
std::string firstEntryAlone(const std::string& capture, const std::string& list) {
    const std::size_t end = list.find(')');
    if (end == std::string::npos || list.find('(', 1) > end) {
        failSetUp(capture, "a parameter list without entries");
    }
    return list.substr(0, end + 1) + ")";
}

// The list `msg` read whole by a table restored to `values`, which must leave it as it was:
// what the coach does with the list's first entry alone in a session.
template <class Table>
void checkFirstEntryAlone(const std::string& capture, Table& table, const std::string& msg,
                          const rcsc::ParamValues& values) {
    bool whole = false;
    if (!table.restoreValues(values) || !table.parse(msg, &whole) || !whole ||
        table.saveValues() != values) {
        failSetUp(capture, "a list's first entry does not leave its table as the list did");
    }
}

Session readSession(const std::string& capture, const std::string& team_name) {
    testsupport::resetParams();
    Session s{team_name, {}, {}, rcsc::PlayerTypeSet::i(), 0, 0, {}, {}};
    bool types_seen = false;
    bool server_param_seen = false;
    bool player_param_seen = false;
    for (std::string& msg : fuzzsupport::readReceivedMessages(capture, "(see_global ")) {
        // The lists as the coach reads them: the types depend on the server parameters.
        rcsc::ServerParam& sp = rcsc::ServerParam::instance();
        rcsc::PlayerParam& pp = rcsc::PlayerParam::instance();
        bool whole = false;
        if (startsWith(msg, "(server_param ")) {
            if (server_param_seen || types_seen || !sp.parse(msg, &whole) || !whole) {
                failSetUp(capture, "not one whole server_param before the types");
            }
            server_param_seen = true;
            rcsc::PlayerTypeSet::instance().resetDefaultType();
            s.server_values = sp.saveValues();
            s.server_param_at = s.before_types.size();
            msg = firstEntryAlone(capture, msg);
            checkFirstEntryAlone(capture, sp, msg, s.server_values);
        } else if (startsWith(msg, "(player_param ")) {
            if (player_param_seen || types_seen || !pp.parse(msg, &whole) || !whole) {
                failSetUp(capture, "not one whole player_param before the types");
            }
            player_param_seen = true;
            s.player_values = pp.saveValues();
            s.player_param_at = s.before_types.size();
            msg = firstEntryAlone(capture, msg);
            checkFirstEntryAlone(capture, pp, msg, s.player_values);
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
    if (!server_param_seen || !player_param_seen) {
        failSetUp(capture, "no server_param or no player_param");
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
    for (std::size_t i = 0; i < session.before_types.size(); ++i) {
        if (i == session.server_param_at) {
            rcsc::ServerParam::instance().restoreValues(session.server_values);
        } else if (i == session.player_param_at) {
            rcsc::PlayerParam::instance().restoreValues(session.player_values);
        }
        coach.feed(session.before_types[i]);
    }
    rcsc::PlayerTypeSet::instance() = session.types;
    for (const std::string& msg : session.after_types) {
        coach.feed(msg);
    }
    coach.client().clearSentMessages();

    for (std::string_view datagram :
         fuzzsupport::splitInput(data + 1, size - 1, '\0', kMaxDatagrams)) {
        coach.feed(datagram);
        coach.client().clearSentMessages();  // what it sends is not kept: memory stays flat
    }
    if (coach.coach().world().time().cycle() == 0) {
        SampleCoachTestPeer::doFirstSubstitute(coach.coach());
    }
    coach.coach().finalize();
    return 0;
}
