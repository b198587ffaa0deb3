#include <rcsc/protocol/see_global.h>

#include <rcsc/protocol/sexp_reader.h>

namespace rcsc {

namespace {

bool readPair(SExpReader& r, Vector2D& v) {
    return r.number(v.x) && r.number(v.y);
}

// The part of a player element after its name list: X Y VX VY BODY NECK [DIR] [FLAGS] ")".
bool readPlayerBody(SExpReader& r, SeenPlayer& p) {
    if (!readPair(r, p.pos) || !readPair(r, p.vel) || !r.number(p.body) || !r.number(p.neck)) {
        return false;
    }
    bool flag_seen = false;
    for (;;) {
        SExpReader::Token t = r.next();
        if (t.kind == SExpReader::Kind::Close) {
            return true;
        }
        if (t.kind != SExpReader::Kind::Atom) {
            return false;
        }
        double dir = 0.0;
        if (!flag_seen && !p.pointing && parseDouble(t.text, dir)) {
            p.pointing = true;
            p.point_dir = dir;
            continue;
        }
        flag_seen = true;
        if (t.text == "k") {
            p.kicking = true;
        } else if (t.text == "t") {
            p.tackling = true;
        } else if (t.text == "f") {
            p.fouled = true;
        } else if (t.text == "y") {
            p.yellow_card = true;
        } else if (t.text == "r") {
            p.red_card = true;
        }
        // Flags of later protocol versions are passed over.
    }
}

}  // namespace

bool parseSeeGlobal(std::string_view text, SeeGlobalMessage& out, bool look) {
    SExpReader r(text);
    if (!r.open()) {
        return false;
    }
    if (look ? !(r.symbol("ok") && r.symbol("look")) : !r.symbol("see_global")) {
        return false;
    }
    if (!r.integer(out.time)) {
        return false;
    }
    out.player_count = 0;
    out.ball_pos = Vector2D();
    out.ball_vel = Vector2D();
    for (;;) {
        if (r.close()) {
            return r.atEnd();
        }
        // "((NAME ...) values...)"
        if (!r.open() || !r.open()) {
            return false;
        }
        std::string_view name;
        if (!r.atom(name)) {
            return false;
        }
        if (name == "p") {
            if (out.player_count >= SeeGlobalMessage::kMaxPlayers) {
                return false;
            }
            SeenPlayer& p = out.players[out.player_count];
            p = SeenPlayer();
            if (!r.string(p.team) || !r.integer(p.unum) || p.unum < 1 || p.unum > MAX_PLAYER) {
                return false;
            }
            p.goalie = r.symbol("goalie");
            if (!r.close() || !readPlayerBody(r, p)) {
                return false;
            }
            ++out.player_count;
        } else if (name == "b") {
            if (!r.close() || !readPair(r, out.ball_pos) || !readPair(r, out.ball_vel) ||
                !r.close()) {
                return false;
            }
        } else {
            // Goals, and objects of later protocol versions.
            if (!r.skipToClose() || !r.skipToClose()) {
                return false;
            }
        }
    }
}

}  // namespace rcsc
