// The reader of server messages on arbitrary bytes: the S-expression tokenizer and its
// helpers, the global view in both its forms, and the three parameter lists.
//
// Beyond "no crash, no sanitizer report", it checks what the reader promises its callers:
// every token is a view into the text, a failure is sticky, skipping always makes progress,
// a parsed view keeps its players within bounds, and a parameter table prints what it holds
// as a list that reads back to the same table.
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
        // The same view, not only the same text (and no memcmp for the fuzzer to trace).
        check(peeked.kind == t.kind && peeked.text.data() == t.text.data() &&
                  peeked.text.size() == t.text.size(),
              "peek() and next() disagree");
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

// Whether an earlier input left a table other than its defaults. Only a list that reads
// changes a table: then the next input starts with setDefaults(), any other goes without.
bool S_server_param_changed = true;
bool S_player_param_changed = true;

void readParams(std::string_view text) {
    // The tables are process-wide: each input starts from the defaults.
    rcsc::ServerParam& sp = rcsc::ServerParam::instance();
    if (S_server_param_changed) {
        sp.setDefaults();
    }
    const bool server_list = sp.parse(text);
    S_server_param_changed = server_list;
    (void)sp.actualHalfTime();
    (void)sp.actualExtraHalfTime();
    (void)sp.valueText("half_time");

    rcsc::PlayerParam& pp = rcsc::PlayerParam::instance();
    if (S_player_param_changed) {
        pp.setDefaults();
    }
    const bool player_list = pp.parse(text);
    S_player_param_changed = player_list;
    (void)pp.valueText("player_types");

    // A type is built from the server parameters just read: hostile ones included.
    rcsc::PlayerType type;
    const bool type_list = type.parse(text);
    rcsc::PlayerTypeSet& types = rcsc::PlayerTypeSet::instance();
    types.clear();
    if (type_list) {
        check(type.id() >= 0, "a negative type id");
        check(type.cyclesToReachMaxSpeed() >= 1 &&
                  type.cyclesToReachMaxSpeed() <= rcsc::PlayerType::MAX_CYCLES_TO_REACH_MAX_SPEED,
              "cyclesToReachMaxSpeed() off range");
        (void)type.getDashPowerToKeepMaxSpeed(type.effortMax());
        (void)type.getOneStepStaminaComsumption();
        (void)type.valueText("player_decay");
        // The set reads a type as the type does (a text that is no type it does not read
        // either, so that one is not tried again).
        check(types.parse(text) && types.get(type.id()) != nullptr,
              "player_type: the set did not take a type");
    }

    // The tables are singletons: each reads back into itself, its text kept aside. Every
    // entry of a printed table must read whole (a value that did not fit, or a name the
    // table does not know, would leave an entry as it was), and the table then prints the
    // same text again. A type reads back into a fresh one. Only a table the input changed
    // says anything new.
    bool whole = false;
    if (server_list) {
        const std::string printed = sp.formatList();
        check(sp.parse(printed, &whole) && whole && sp.formatList() == printed,
              "server_param: a printed table reads back different");
    }
    if (player_list) {
        const std::string printed = pp.formatList();
        check(pp.parse(printed, &whole) && whole && pp.formatList() == printed,
              "player_param: a printed table reads back different");
    }
    if (type_list) {
        const std::string printed = type.formatList();
        rcsc::PlayerType fresh;
        check(fresh.parse(printed, &whole) && whole && fresh.formatList() == printed,
              "player_type: a printed table reads back different");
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
