// One player as the coach's global view shows it.
#ifndef RCSC_WORLD_GLOBAL_PLAYER_OBJECT_H
#define RCSC_WORLD_GLOBAL_PLAYER_OBJECT_H

#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/world/stamina_model.h>

#include <algorithm>

namespace rcsc {

struct SeenPlayer;

// A player of either team: what the last see_global showed of it, its player type as the
// coach knows it, and its stamina, effort and recovery: as a teammate said them (exact), or
// else as the stamina model estimates them from its movement.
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

    // The player type id; Hetero_Unknown for an opponent not identified yet.
    int type() const { return M_type; }

    // True when the values below are what the player said since it was last refreshed (its
    // recovery, or its stamina, from which the recovery's losses are counted); false when
    // they come from the stamina model.
    bool isStateReported() const { return M_reported; }
    // Reported: the latest the player said, or for a player that says only its stamina what
    // its reports count (each at or below recover_dec_thr x stamina_max one loss) or the
    // model's upper bound where that is lower. Estimated: the model's upper bound. Either
    // way a recovery the player surely does not exceed, so that a value below recover_init
    // - recover_dec means its recovery has surely fallen.
    double recovery() const {
        return !M_reported       ? M_estimate.recovery.hi
               : M_recovery_said ? M_recovery
                                 : std::min(M_recovery, M_estimate.recovery.hi);
    }
    // Reported: the latest the player said. Estimated: the model's best guess.
    double stamina() const { return M_reported ? M_stamina : M_estimate.stamina.value; }
    // The stamina model's estimate, with its bounds, whether or not the player reports.
    const StaminaModel::Estimate& staminaEstimate() const { return M_estimate; }

    void updateFrom(const SeenPlayer& seen);
    void setType(int type) { M_type = type; }
    // What the player said; `reported` false goes back to the estimate. `recovery_said`
    // false: the recovery was counted from its stamina reports.
    void setReportedState(bool reported, double stamina, double recovery,
                          bool recovery_said = true) {
        M_reported = reported;
        M_stamina = stamina;
        M_recovery = recovery;
        M_recovery_said = recovery_said;
    }
    void setStaminaEstimate(const StaminaModel::Estimate& estimate) { M_estimate = estimate; }
    void setGoalie(bool goalie) { M_goalie = goalie; }

  private:
    SideID M_side = NEUTRAL;
    int M_unum = 0;
    bool M_goalie = false;
    Vector2D M_pos;
    Vector2D M_vel;
    double M_body = 0.0;
    double M_neck = 0.0;
    int M_type = Hetero_Default;
    bool M_reported = false;
    bool M_recovery_said = true;
    double M_recovery = 1.0;
    double M_stamina = 8000.0;
    StaminaModel::Estimate M_estimate{
        true, {8000.0, 8000.0, 8000.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}};
};

}  // namespace rcsc

#endif
