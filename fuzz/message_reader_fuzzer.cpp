// The reader of server messages on arbitrary bytes: the S-expression tokenizer and its
// helpers, the global view in both its forms, and the three parameter lists.
//
// Beyond "no crash, no sanitizer report", it checks what the reader promises its callers:
// every token is a view into the text, a failure is sticky, skipping always makes progress,
// a parsed view keeps its players within bounds, and a parameter table prints what it holds
// as a list that reads back to the same table (the entry names are those of the real
// protocol 19 lists of a capture).
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/protocol/sexp_reader.h>

#include "fuzz/fuzz_support.h"
#include "fuzz/number_mutator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using rcsc::SExpReader;
using Kind = SExpReader::Kind;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "message_reader_fuzzer: broken promise: %s\n", what);
        std::abort();
    }
}

bool isWithin(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

// Every token once, with the numeric helpers tried on each atom.
void walkTokens(std::string_view text) {
    SExpReader r(text);
    check(r.text().size() <= text.size(), "the reader's text grew");
    // Each token takes at least one byte, so there are never more tokens than bytes.
    for (std::size_t count = 0;; ++count) {
        check(count <= text.size() + 1, "more tokens than bytes");
        const SExpReader::Token peeked = r.peek();
        const SExpReader::Token t = r.next();
        check(peeked.kind == t.kind && peeked.text == t.text, "peek() and next() disagree");
        check(isWithin(t.text, r.text()), "a token outside the text");
        check(r.offset() <= r.text().size(), "the offset passed the end");
        if (t.kind == Kind::End) {
            check(r.atEnd(), "End but not atEnd()");
            break;
        }
        if (t.kind == Kind::Error) {
            check(r.failed(), "an Error token without failure");
            check(r.next().kind == Kind::Error && !r.skip() && !r.open(),
                  "the failure did not stick");
            break;
        }
        if (t.kind == Kind::Open || t.kind == Kind::Close) {
            check(t.text.size() == 1, "a parenthesis token of the wrong size");
        }
        if (t.kind == Kind::Atom) {
            check(!t.text.empty(), "an empty atom");
            double d = 0.0;
            if (rcsc::parseDouble(t.text, d)) {
                check(std::isfinite(d), "parseDouble gave a value that is not finite");
            }
            long l = 0;
            int i = 0;
            if (rcsc::parseInt(t.text, i)) {
                check(rcsc::parseInt(t.text, l) && l == i, "the int and long parses disagree");
            }
        }
    }
}

// The typed helpers and skip(), as the message parsers use them.
void walkElements(std::string_view text) {
    SExpReader r(text);
    for (std::size_t count = 0; count <= text.size() + 1; ++count) {
        const std::size_t before = r.offset();
        double d = 0.0;
        long l = 0;
        int i = 0;
        std::string_view s;
        bool moved = r.open() || r.close() || r.integer(i) || r.integer(l) || r.number(d) ||
                     r.symbol("p") || r.string(s) || r.atom(s);
        if (!moved) {
            moved = r.skip();
        }
        if (!moved) {
            if (!r.failed()) {
                check(r.atEnd(), "stuck before the end");
            }
            return;
        }
        check(r.offset() > before, "a helper consumed nothing");
    }
    check(false, "more elements than bytes");
}

void skipLists(std::string_view text) {
    SExpReader r(text);
    for (std::size_t count = 0; count <= text.size() + 1; ++count) {
        if (r.open()) {
            const bool closed = r.skipToClose();
            check(closed || r.atEnd() || r.failed(), "skipToClose() gave up inside the text");
        } else if (!r.skip() && !r.close()) {
            return;
        }
    }
    check(false, "more lists than bytes");
}

void readViews(std::string_view text) {
    for (bool look : {false, true}) {
        rcsc::SeeGlobalMessage view;
        if (rcsc::parseSeeGlobal(text, view, look)) {
            check(view.player_count <= rcsc::SeeGlobalMessage::kMaxPlayers, "too many players");
            for (std::size_t k = 0; k < view.player_count; ++k) {
                const rcsc::SeenPlayer& p = view.players[k];
                check(p.unum >= 1 && p.unum <= rcsc::MAX_PLAYER, "a uniform number off range");
                check(isWithin(p.team, text), "a team name outside the text");
                check(std::isfinite(p.pos.x) && std::isfinite(p.vel.y) && std::isfinite(p.body),
                      "a number that is not finite");
            }
        }
    }
}

// The entry names of the real lists, from the init burst of a protocol 19 capture.
struct EntryNames {
    std::vector<std::string> server;
    std::vector<std::string> player;
    std::vector<std::string> type;  // "id" first
};

std::vector<std::string> namesOf(const std::string& msg) {
    std::vector<std::string> names;
    SExpReader r(msg);
    std::string_view head;
    if (!r.open() || !r.atom(head)) {
        std::abort();
    }
    std::string_view name;
    while (r.open() && r.atom(name) && r.skipToClose()) {
        names.emplace_back(name);
    }
    return names;
}

const EntryNames& entryNames() {
    static const EntryNames names = [] {
        EntryNames n;
        for (const std::string& msg :
             fuzzsupport::readReceivedMessages("init-v19.coach.jsonl.gz", "(see_global ")) {
            if (msg.rfind("(server_param ", 0) == 0) {
                n.server = namesOf(msg);
            } else if (msg.rfind("(player_param ", 0) == 0) {
                n.player = namesOf(msg);
            } else if (msg.rfind("(player_type ", 0) == 0 && n.type.empty()) {
                n.type = namesOf(msg);
            }
        }
        if (n.server.empty() || n.player.empty() || n.type.empty()) {
            std::abort();
        }
        return n;
    }();
    return names;
}

template <typename Table>
std::string printList(const char* head, const std::vector<std::string>& names, const Table& table) {
    std::string out = std::string("(") + head + " ";
    for (const std::string& name : names) {
        out += "(" + name + " " + table.valueText(name) + ")";
    }
    return out + ")";
}

// What a table prints of itself reads back to the same table.
template <typename Table>
void checkRoundTrip(const char* head, const std::vector<std::string>& names, Table& table,
                    Table& fresh) {
    const std::string printed = printList(head, names, table);
    check(fresh.parse(printed), "a printed table does not read back");
    check(printList(head, names, fresh) == printed, "a printed table reads back different");
}

void readParams(std::string_view text) {
    // The tables are process-wide: each input starts from the defaults.
    rcsc::ServerParam& sp = rcsc::ServerParam::instance();
    sp.setDefaults();
    const bool server_list = sp.parse(text);
    (void)sp.actualHalfTime();
    (void)sp.actualExtraHalfTime();
    (void)sp.valueText("half_time");

    rcsc::PlayerParam& pp = rcsc::PlayerParam::instance();
    pp.setDefaults();
    const bool player_list = pp.parse(text);
    (void)pp.valueText("player_types");

    // A type is built from the server parameters just read: hostile ones included.
    rcsc::PlayerType type;
    const bool type_list = type.parse(text);
    if (type_list) {
        check(type.id() >= 0, "a negative type id");
        check(type.cyclesToReachMaxSpeed() >= 1 &&
                  type.cyclesToReachMaxSpeed() <= rcsc::PlayerType::MAX_CYCLES_TO_REACH_MAX_SPEED,
              "cyclesToReachMaxSpeed() off range");
        (void)type.getDashPowerToKeepMaxSpeed(type.effortMax());
        (void)type.getOneStepStaminaComsumption();
        (void)type.valueText("player_decay");
    }
    rcsc::PlayerTypeSet& types = rcsc::PlayerTypeSet::instance();
    types.clear();
    types.parse(text);

    // The tables are singletons: each reads back into itself, its text kept aside. A type
    // reads back into a copy of the default type. Only a table the input changed says
    // anything new.
    const EntryNames& names = entryNames();
    if (server_list) {
        const std::string printed = printList("server_param", names.server, sp);
        sp.setDefaults();
        check(sp.parse(printed) && printList("server_param", names.server, sp) == printed,
              "server_param: a printed table reads back different");
    }
    if (player_list) {
        const std::string printed = printList("player_param", names.player, pp);
        pp.setDefaults();
        check(pp.parse(printed) && printList("player_param", names.player, pp) == printed,
              "player_param: a printed table reads back different");
    }
    if (type_list) {
        rcsc::PlayerType fresh;
        checkRoundTrip("player_type", names.type, type, fresh);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    walkTokens(text);
    walkElements(text);
    skipLists(text);
    readViews(text);
    readParams(text);
    return 0;
}
