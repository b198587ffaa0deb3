#include <rcsc/world/global_player_object.h>

#include <rcsc/protocol/see_global.h>

namespace rcsc {

void GlobalPlayerObject::updateFrom(const SeenPlayer& seen) {
    M_unum = seen.unum;
    // The opponents' view does not always carry the goalie mark (a goalie designated later
    // keeps its old name there), so a mark once seen stays.
    M_goalie = M_goalie || seen.goalie;
    M_pos = seen.pos;
    M_vel = seen.vel;
    M_body = seen.body;
    M_neck = seen.neck;
}

}  // namespace rcsc
