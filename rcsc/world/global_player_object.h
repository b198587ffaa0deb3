// One player as the coach's global view shows it.
#ifndef RCSC_WORLD_GLOBAL_PLAYER_OBJECT_H
#define RCSC_WORLD_GLOBAL_PLAYER_OBJECT_H

#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>

namespace rcsc {

struct SeenPlayer;

// A player of either team: what the last see_global showed of it, its player type as the
// coach knows it, and, for teammates, its stamina and recovery as the players say them (an
// opponent's stamina and recovery are never known: they stay at their start values).
class GlobalPlayerObject {
  public:
    GlobalPlayerObject() = default;
    GlobalPlayerObject(SideID side, int unum) : M_side(side), M_unum(unum) {}

    SideID side() const { return M_side; }
    int unum() const { return M_unum; }
    bool goalie() const { return M_goalie; }

    const Vector2D& pos() const { return M_pos; }
    const Vector2D& vel() const { return M_vel; }
    double body() const { return M_body; }
    double neck() const { return M_neck; }
    bool isPointing() const { return M_pointing; }
    double pointDir() const { return M_point_dir; }

    bool isKicking() const { return M_kicking; }
    bool isTackling() const { return M_tackling; }
    bool isFouled() const { return M_fouled; }
    bool hasYellowCard() const { return M_yellow_card; }
    bool hasRedCard() const { return M_red_card; }

    // The player type id; Hetero_Unknown for an opponent not identified yet.
    int type() const { return M_type; }
    // Teammates: the latest the player said (or, for recovery, derived from its stamina
    // reports); the server's start values until then.
    double recovery() const { return M_recovery; }
    double stamina() const { return M_stamina; }

    void updateFrom(const SeenPlayer& seen);
    void setType(int type) { M_type = type; }
    void setRecovery(double recovery) { M_recovery = recovery; }
    void setStamina(double stamina) { M_stamina = stamina; }
    void setGoalie(bool goalie) { M_goalie = goalie; }

  private:
    SideID M_side = NEUTRAL;
    int M_unum = 0;
    bool M_goalie = false;
    Vector2D M_pos;
    Vector2D M_vel;
    double M_body = 0.0;
    double M_neck = 0.0;
    bool M_pointing = false;
    double M_point_dir = 0.0;
    bool M_kicking = false;
    bool M_tackling = false;
    bool M_fouled = false;
    bool M_yellow_card = false;
    bool M_red_card = false;
    int M_type = Hetero_Default;
    double M_recovery = 1.0;
    double M_stamina = 8000.0;
};

}  // namespace rcsc

#endif
