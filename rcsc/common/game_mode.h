// The play mode, as the referee announces it.
#ifndef RCSC_COMMON_GAME_MODE_H
#define RCSC_COMMON_GAME_MODE_H

#include <rcsc/common/types.h>

#include <string>
#include <string_view>

namespace rcsc {

// The current play mode with the side it concerns and the score. The server never sends the
// play mode as such: a coach keeps it from the referee's messages, and update() takes one of
// them. A coach that joins at time 0 starts in BeforeKickOff.
class GameMode {
  public:
    // Mode types without a trailing underscore concern no side; those with one concern the
    // side given by side(): the side that kicks off, throws in, takes the free kick ... for
    // the set plays, and the side that committed the offence for OffSide_, FoulCharge_,
    // FoulPush_, BackPass_, FreeKickFault_, CatchFault_ and IllegalDefense_. AfterGoal_ is
    // the side that scored.
    enum Type {
        BeforeKickOff,
        TimeOver,
        PlayOn,
        KickOff_,
        KickIn_,
        FreeKick_,
        CornerKick_,
        GoalKick_,
        AfterGoal_,
        DropBall,
        OffSide_,
        PenaltyKick_,
        FirstHalfOver,
        Pause,
        Human,
        FoulCharge_,
        FoulPush_,
        FoulMultipleAttacker_,
        FoulBallOut_,
        BackPass_,
        FreeKickFault_,
        CatchFault_,
        IndFreeKick_,
        PenaltySetup_,
        PenaltyReady_,
        PenaltyTaken_,
        PenaltyMiss_,
        PenaltyScore_,
        IllegalDefense_,
        MODE_MAX
    };

    // What a referee message meant.
    enum class Event {
        ModeChange,  // a new play mode (goal_l_N included)
        Other,       // a known message that changes no mode (half_time, yellow_card_l_4 ...)
        Unknown,     // not a referee message we know; nothing changed
    };

    GameMode() = default;
    GameMode(Type type, SideID side) : M_type(type), M_side(side) {}

    Type type() const { return M_type; }
    SideID side() const { return M_side; }
    int scoreLeft() const { return M_score_left; }
    int scoreRight() const { return M_score_right; }

    // True in every mode of the penalty shoot-out.
    bool isPenaltyKickMode() const;

    // True in the modes in which the server keeps the clock still (goal, offside, fouls,
    // back pass, free-kick fault, catch fault, illegal defence), besides before_kick_off and
    // time_over.
    bool isFrozenMode() const;

    // False in the modes in which the server moves no object in a step: before_kick_off,
    // time_over, the half-time and pause stops, and the penalty shoot-out (MODE_MAX too).
    static bool movesObjects(Type type);

    // Takes one referee message (the text after "referee"). Known play modes change the mode;
    // goal_l_N / goal_r_N set the scorer's total to N and the mode to AfterGoal_.
    Event update(std::string_view message);

    // The server's name of the current mode, e.g. "kick_in_l", "goal_r".
    std::string toString() const;

    static const char* typeName(Type type);

  private:
    Type M_type = BeforeKickOff;
    SideID M_side = NEUTRAL;
    int M_score_left = 0;
    int M_score_right = 0;
};

}  // namespace rcsc

#endif
