// The reader of server messages on arbitrary bytes. A message goes where the coach sends it
// by its head: a global view to parseSeeGlobal (a player's "(ok look ...)" as well), a
// parameter list to its table; any other text to the S-expression tokenizer and its helpers.
//
// Beyond "no crash, no sanitizer report", it checks what the reader promises its callers:
// every token is a view into the text, a failure is sticky, skipping always makes progress,
// a parsed view keeps its players within bounds, and a parameter table that read a list whole
// prints what it holds as a list that reads back to the same table.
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

// A view as the coach reads it ("(see_global ...)"), or as a player's "(ok look ...)" brings
// it.
void readView(std::string_view text, bool look) {
    rcsc::SeeGlobalMessage view;
    if (!rcsc::parseSeeGlobal(text, view, look)) {
        return;
    }
    check(view.player_count <= rcsc::SeeGlobalMessage::kMaxPlayers, "too many players");
    for (std::size_t k = 0; k < view.player_count; ++k) {
        const rcsc::SeenPlayer& p = view.players[k];
        check(p.unum >= 1 && p.unum <= rcsc::MAX_PLAYER, "a uniform number off range");
        check(isWithin(p.team, text), "a team name outside the text");
        check(std::isfinite(p.pos.x) && std::isfinite(p.vel.y) && std::isfinite(p.body),
              "a number that is not finite");
    }
}

// The tables are process-wide, and each input starts from their defaults: a table is reset
// only after an input that changed it.
bool S_server_param_changed = true;
bool S_player_param_changed = true;

void useDefaultServerParam() {
    if (S_server_param_changed) {
        rcsc::ServerParam::instance().setDefaults();
        S_server_param_changed = false;
    }
}

// The parameter lists as the coach reads them. What the coach keeps of a list is what read
// whole (a damaged one it does not trust): such a table, printed as the server prints its
// lists, must read back whole into itself (a value that did not fit, or a name the table
// does not know, would leave an entry as it was) and print the same text again.
void readServerParam(std::string_view text) {
    rcsc::ServerParam& sp = rcsc::ServerParam::instance();
    useDefaultServerParam();
    bool whole = false;
    S_server_param_changed = sp.parse(text, &whole);
    (void)sp.actualHalfTime();
    (void)sp.actualExtraHalfTime();
    if (whole) {
        const std::string printed = sp.formatList();
        check(sp.parse(printed, &whole) && whole && sp.formatList() == printed,
              "server_param: a printed table reads back different");
    }
}

void readPlayerParam(std::string_view text) {
    rcsc::PlayerParam& pp = rcsc::PlayerParam::instance();
    if (S_player_param_changed) {
        pp.setDefaults();
    }
    bool whole = false;
    S_player_param_changed = pp.parse(text, &whole);
    if (whole) {
        const std::string printed = pp.formatList();
        check(pp.parse(printed, &whole) && whole && pp.formatList() == printed,
              "player_param: a printed table reads back different");
    }
}

void readPlayerType(std::string_view text) {
    useDefaultServerParam();  // a type starts from the server parameters
    rcsc::PlayerType type;
    bool whole = false;
    if (!type.parse(text, &whole)) {
        return;
    }
    check(type.id() >= 0, "a negative type id");
    check(type.cyclesToReachMaxSpeed() >= 1 &&
              type.cyclesToReachMaxSpeed() <= rcsc::PlayerType::MAX_CYCLES_TO_REACH_MAX_SPEED,
          "cyclesToReachMaxSpeed() off range");
    (void)type.getDashPowerToKeepMaxSpeed(type.effortMax());
    (void)type.getOneStepStaminaComsumption();
    (void)type.valueText("player_decay");
    if (!whole) {
        return;
    }
    rcsc::PlayerTypeSet& types = rcsc::PlayerTypeSet::instance();
    types.clear();
    types.insert(type);
    check(types.get(type.id()) != nullptr, "player_type: the set did not take a type");
    const std::string printed = type.formatList();
    rcsc::PlayerType fresh;
    check(fresh.parse(printed, &whole) && whole && fresh.formatList() == printed,
          "player_type: a printed table reads back different");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceStandardStreams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A message goes to the parser the coach hands it to by its head, and only there: a
    // parser given a message of another kind gives up at its head, which says nothing new
    // at the price of a whole walk. Anything else tests the reader's own promises.
    SExpReader r(text);
    std::string_view head;
    if (r.open() && r.atom(head)) {
        if (head == "see_global") {
            readView(text, false);
            return 0;
        }
        if (head == "ok" && r.symbol("look")) {
            readView(text, true);
            return 0;
        }
        if (head == "server_param") {
            readServerParam(text);
            return 0;
        }
        if (head == "player_param") {
            readPlayerParam(text);
            return 0;
        }
        if (head == "player_type") {
            readPlayerType(text);
            return 0;
        }
    }
    walkTokens(text);
    walkElements(text);
    skipLists(text);
    return 0;
}
