// The Tavoraskel team's online coach.
#ifndef TAVORASKEL_COACH_H
#define TAVORASKEL_COACH_H

#include <rcsc/agent/coach_agent.h>
#include <rcsc/common/team_graphic.h>
#include <rcsc/common/types.h>

#include <vector>

namespace rcsc {
class CmdLineParser;
class PlayerType;
}  // namespace rcsc

// The coach: it gives its players heterogeneous player types before kick-off and
// substitutes tired players late in the match, reports the opponents' player types to its
// players in a freeform message, and uploads the team logo tile by tile. The framework
// calls actionImpl() once per cycle; each task decides by itself whether it acts.
class SampleCoach : public rcsc::CoachAgent {
  private:
    // A pool of candidate player types: an entry for each player who may still be given
    // that type, so entries repeat. The records belong to rcsc::PlayerTypeSet.
    typedef std::vector<const rcsc::PlayerType*> PlayerTypePtrCont;

    // The type last seen for each opponent; index: uniform number - 1.
    int M_opponent_player_types[rcsc::MAX_PLAYER];
    rcsc::TeamGraphic M_team_graphic;

    friend struct SampleCoachTestPeer;

  public:
    SampleCoach();
    virtual ~SampleCoach();

  protected:
    virtual bool initImpl(rcsc::CmdLineParser& cmd_parser) override;
    virtual void actionImpl() override;
    virtual void handleServerParam() override;
    virtual void handlePlayerParam() override;
    virtual void handlePlayerType() override;

  private:
    void doSubstitute();
    void doFirstSubstitute();
    void doSubstituteTiredPlayers();
    void substituteTo(const int unum, const int type);
    int getFastestType(PlayerTypePtrCont& candidates);
    void sayPlayerTypes();
    void sendTeamGraphic();
};

#endif
