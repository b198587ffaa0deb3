#include <rcsc/protocol/see_global.h>

#include <rcsc/protocol/sexp_reader.h>

namespace rcsc {

namespace {

// The part of a player element after its name list: X Y VX VY BODY NECK [DIR] [FLAGS] ")".
bool readPlayerBody(SExpReader& r, SeenPlayer& p) {
    if (!r.numbers({&p.pos.x, &p.pos.y, &p.vel.x, &p.vel.y, &p.body, &p.neck})) {
        return false;
    }
    p.pointing = false;
    p.point_dir = 0.0;
    p.kicking = p.tackling = p.fouled = p.yellow_card = p.red_card = false;
    bool flag_seen = false;
    std::string_view flag;
    for (;;) {
        if (r.close()) {
            return true;
        }
        if (!flag_seen && !p.pointing && r.number(p.point_dir)) {
            p.pointing = true;
            continue;
        }
        if (!r.atom(flag)) {
            return false;
        }
        flag_seen = true;
        if (flag == "k") {
            p.kicking = true;
        } else if (flag == "t") {
            p.tackling = true;
        } else if (flag == "f") {
            p.fouled = true;
        } else if (flag == "y") {
            p.yellow_card = true;
        } else if (flag == "r") {
            p.red_card = true;
        }
        // Flags of later protocol versions are passed over.
    }
}

// "(p "TEAM" UNUM[ goalie])" without its '(' and 'p', then the body. Every member of `p` is
// written: members assigned one by one cost less than a copy of a blank SeenPlayer, whose
// wide loads would wait for the narrow stores that built it.
bool readPlayer(SExpReader& r, SeenPlayer& p) {
    if (!r.string(p.team) || !r.integer(p.unum) || p.unum < 1 || p.unum > MAX_PLAYER) {
        return false;
    }
    // Most players are not goalies: their list ends here.
    p.goalie = false;
    if (!r.close()) {
        p.goalie = r.symbol("goalie");
        if (!p.goalie || !r.close()) {
            return false;
        }
    }
    return readPlayerBody(r, p);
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
    return parseSeeGlobalBody(r, out);
}

bool parseSeeGlobalBody(SExpReader& r, SeeGlobalMessage& out) {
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
            if (!readPlayer(r, out.players[out.player_count])) {
                return false;
            }
            ++out.player_count;
        } else if (name == "b") {
            if (!r.close() ||
                !r.numbers({&out.ball_pos.x, &out.ball_pos.y, &out.ball_vel.x, &out.ball_vel.y}) ||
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
