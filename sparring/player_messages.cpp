/*
 * Turns single server datagrams into plain values by walking them with an SExpReader from left to
 * right. The message parsers check the opening name first, collect fields in locals and assign the
 * caller's outputs only after the last check, so a refused datagram leaves earlier results intact.
 * The visual parser hands its objects one by one to a helper that skips what it has no use for.
 * The parameter lookup differs: it searches the text for one entry and reads from there, without
 * parsing the whole message.
 */
#include "sparring/player_messages.h"

#include <rcsc/protocol/sexp_reader.h>

#include <string>

namespace sparring {

namespace {

// Reads "(" NAME and leaves the reader after NAME.
bool openMessage(rcsc::SExpReader& reader, std::string_view name) {
    return reader.open() && reader.symbol(name);
}

// One object of a visual sense, "((b) 12.2 -30 ...)", the reader on its outer '('.
// Returns false once the text is broken.
bool readSeenObject(rcsc::SExpReader& reader, VisualSense& out) {
    if (!reader.open()) {
        return false;
    }
    // An object that does not start with a name list is skipped, not treated as an error.
    if (!reader.open()) {  // the object's name
        return reader.skipToClose();
    }
    std::string_view kind;
    std::string_view which;
    if (!reader.atom(kind)) {
        // Two lists are open at this point, the name and the object around it, so both must be
        // closed.
        return reader.skipToClose() && reader.skipToClose();
    }
    // The result is ignored because "(b)" has no second atom; which then stays empty.
    reader.atom(which);
    if (!reader.skipToClose()) {
        return false;
    }
    Sighting* target = nullptr;
    // Only the first two atoms of the name count: "(g r)" is the right goal, while "(f g r b)" has
    // the kind "f" and is passed over.
    if (kind == "b" || kind == "B") {
        target = &out.ball;
    } else if ((kind == "g" || kind == "G") && which == "l") {
        target = &out.goal_l;
    } else if ((kind == "g" || kind == "G") && which == "r") {
        target = &out.goal_r;
    }
    double dist = 0.0;
    double dir = 0.0;
    // An object seen from far away has a direction only: no distance, no use here. Values
    // no server sends are not taken either.
    if (target != nullptr && reader.number(dist) && reader.number(dir) && dist >= 0.0 &&
        dist < 1000.0 && dir >= -180.0 && dir <= 180.0) {
        *target = Sighting{true, dist, dir};
    }
    // Drops whatever follows the direction, such as the last two numbers of "((b) 10 -3 0 0)".
    return reader.skipToClose();
}

}  // namespace

bool parseInitReply(std::string_view text, InitReply& out) {
    rcsc::SExpReader reader(text);
    std::string_view side;
    int unum = 0;
    std::string_view mode;
    if (!openMessage(reader, "init") || !reader.atom(side) || !reader.integer(unum) ||
        !reader.atom(mode) || !reader.close()) {
        return false;
    }
    // Once this check has passed, side is exactly one character, so side[0] below is valid.
    if ((side != "l" && side != "r") || unum < 1 || unum > 11) {
        return false;
    }
    out = InitReply{side[0], unum, std::string(mode)};
    return true;
}

bool parseBodySense(std::string_view text, BodySense& out) {
    rcsc::SExpReader reader(text);
    BodySense body;
    bool stamina = false;
    if (!openMessage(reader, "sense_body") || !reader.integer(body.time)) {
        return false;
    }
    // Entries may come in any order; those other than stamina are skipped whole. The loop ends at
    // the first thing that is not a list, which must then be the closing parenthesis.
    while (reader.open()) {
        if (reader.symbol("stamina")) {
            stamina = reader.number(body.stamina) && reader.number(body.effort) &&
                      reader.number(body.capacity);
            if (!stamina) {
                return false;
            }
        }
        if (!reader.skipToClose()) {
            return false;
        }
    }
    // A body sense without a stamina entry is refused, so a caller does not mistake the zero
    // defaults for readings.
    if (!stamina || !reader.close()) {
        return false;
    }
    out = body;
    return true;
}

bool parseVisualSense(std::string_view text, VisualSense& out) {
    rcsc::SExpReader reader(text);
    VisualSense seen;
    if (!openMessage(reader, "see") || !reader.integer(seen.time)) {
        return false;
    }
    // Peeks instead of opening, because readSeenObject() consumes the object's parenthesis itself.
    // A message without objects is valid and leaves all three sightings unseen.
    while (reader.peek().kind == rcsc::SExpReader::Kind::Open) {
        if (!readSeenObject(reader, seen)) {
            return false;
        }
    }
    if (!reader.close()) {
        return false;
    }
    out = seen;
    return true;
}

bool parseRefereeHear(std::string_view text, long& time, std::string& mode) {
    rcsc::SExpReader reader(text);
    long t = 0;
    std::string_view m;
    // Requiring the symbol "referee" keeps messages heard from other senders from being taken for
    // a play mode.
    if (!openMessage(reader, "hear") || !reader.integer(t) || !reader.symbol("referee") ||
        !reader.atom(m) || !reader.close()) {
        return false;
    }
    time = t;
    mode = std::string(m);
    return true;
}

bool parseTypeChange(std::string_view text, int& unum, int& type) {
    rcsc::SExpReader reader(text);
    int u = 0;
    int t = -1;
    if (!openMessage(reader, "change_player_type") || !reader.integer(u)) {
        return false;
    }
    // If the list closes right after the number, t keeps its -1. Negative types are refused, so -1
    // can only mean that none was given.
    if (!reader.close()) {
        if (!reader.integer(t) || !reader.close() || t < 0) {
            return false;
        }
    }
    if (u < 1 || u > 11) {
        return false;
    }
    unum = u;
    type = t;
    return true;
}

bool readParamValue(std::string_view message, std::string_view name, double& value) {
    // The parenthesis and the trailing space make the whole name match: "half_time" finds
    // "(half_time 30)" but not a longer name that begins or ends with it.
    const std::string key = "(" + std::string(name) + " ";
    const std::size_t at = message.find(key);
    if (at == std::string_view::npos) {
        return false;
    }
    rcsc::SExpReader reader(message.substr(at));
    return reader.open() && reader.symbol(name) && reader.number(value);
}

}  // namespace sparring
