// What the coach knows of the match.
#ifndef RCSC_WORLD_GLOBAL_WORLD_MODEL_H
#define RCSC_WORLD_GLOBAL_WORLD_MODEL_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/game_time.h>
#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/world/global_player_object.h>
#include <rcsc/world/opponent_type_analyzer.h>
#include <rcsc/world/stamina_model.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace rcsc {

class AudioMemory;
struct SeeGlobalMessage;

// The coach's world model: the clock, the play mode and score, both teams' players and the
// ball from the global view, the player types of both teams, the substitutions, and what the
// server will accept now (player types, freeform messages).
//
// The agent feeds it the server's messages, already parsed, in the order they arrive. Where
// the coach's decisions depend on the server's rules the model follows them exactly:
// - the clock: the cycle of the last see_global, and the stopped count, which grows while
//   successive see_globals carry the same cycle and restarts when it moves (a look reply does
//   not count); a see_global older than the current cycle (a reordered datagram) is dropped;
// - the play mode from the referee only; before the first referee message the match is
//   before kick-off;
// - player type changes: before the first kick-off (cycle 0) a change is free and limited only
//   by pt_max on the field; from the first kick-off on each change counts as a substitution
//   and uses its type up for the match (pt_max times); the server's automatic typing at the
//   first kick-off types every player;
// - freeform messages: always outside play_on; in play_on only in the windows after
//   freeform_wait_period cycles; within the match's quota, which grows once per normal time.
//
// Our own change requests are applied at once (notePlayerTypeRequest()) so that the next
// decision in the same cycle sees them, confirmed by the server's notice or reply, and undone
// if the server refuses (notePlayerTypeRefused()).
class GlobalWorldModel {
  public:
    GlobalWorldModel();

    // Configuration, before the connection.
    void setTeamName(const std::string& name) { M_our_team_name = name; }
    void setAudioMemory(const boost::shared_ptr<AudioMemory>& memory);
    const boost::shared_ptr<AudioMemory>& audioMemory() const { return M_audio_memory; }

    // ---- input from the server ----

    // The init reply.
    void setOurSide(SideID side) {
        M_our_side = side;
        M_stamina.setOurSide(side);
    }
    // One see_global. False (nothing changed) when it is older than the current cycle.
    bool updateSeeGlobal(const SeeGlobalMessage& view);
    // A referee message (the text after "referee") stamped with `cycle`.
    void updateRefereeMessage(std::string_view message, long cycle);
    // "(change_player_type U T)": our player U is now of type T.
    void updateOurPlayerType(int unum, int type);
    // "(change_player_type U)": opponent U has a new, unknown type.
    void updateTheirPlayerType(int unum);
    // Opponent U's type as known from elsewhere than the view (a trainer's word, a replay's
    // truth); the next change notice for U forgets it.
    void setTheirPlayerTypeId(int unum, int type);
    // "(change_player_type l|r U goalie)": U is now its team's goalie.
    void updateGoalie(SideID side, int unum);
    // Our change request, sent now (one the server refuses by its form keeps its place in
    // the queue of unanswered requests); and the server's refusal of the oldest one.
    void notePlayerTypeRequest(int unum, int type);
    void notePlayerTypeRefused();
    // "(ok say)" and "(error said_too_many_freeform_messages)".
    void noteFreeformAccepted();
    void noteFreeformQuotaSpent();
    // A new say of a teammate was recorded in the audio memory: refresh stamina/recovery.
    void updatePlayerStates();

    // ---- what the coach reads ----

    const GameTime& time() const { return M_time; }
    const GameMode& gameMode() const { return M_game_mode; }
    SideID ourSide() const { return M_our_side; }
    SideID theirSide() const { return static_cast<SideID>(-M_our_side); }
    const std::string& ourTeamName() const { return M_our_team_name; }
    const std::string& theirTeamName() const { return M_their_team_name; }
    // Views taken in so far.
    long seeGlobalCount() const { return M_see_global_count; }

    const Vector2D& ballPos() const { return M_ball_pos; }
    const Vector2D& ballVel() const { return M_ball_vel; }

    // The players of the last view, in uniform-number order.
    const std::vector<const GlobalPlayerObject*>& teammates() const { return M_teammates; }
    const std::vector<const GlobalPlayerObject*>& opponents() const { return M_opponents; }
    // Null when that player was not in the last view.
    const GlobalPlayerObject* teammate(int unum) const;
    const GlobalPlayerObject* opponent(int unum) const;

    // Our player's type, as the server last told (or as we asked, while unanswered).
    int ourPlayerTypeId(int unum) const;
    // An opponent's type: 0 until the server says it changed (or its movement shows that a
    // notice was lost), then Hetero_Unknown until the movement analysis identifies it.
    int theirPlayerTypeId(int unum) const;

    // The type ids the server would accept now for one of our players (its rules on types
    // used up and on the number of players of a type on the field, and none from the end of
    // normal and extra time on), ascending. The limit on substitutions is not applied here:
    // see ourSubstituteCount(); nor the rule against changes in play_on.
    std::vector<int> availablePlayerTypeId() const;
    int ourSubstituteCount() const { return M_our_substitute_count; }
    int theirSubstituteCount() const { return M_their_substitute_count; }

    // Whether a freeform message would be accepted now.
    bool canSendFreeform() const;
    int freeformSendCount() const { return M_freeform_send_count; }

    // True once the first kick-off has happened.
    bool isKickedOff() const { return M_kicked_off; }

    // Every player's stamina, effort and recovery as the global view shows them (team 0:
    // ours, 1: theirs); the players' objects carry the same estimates.
    const StaminaModel& staminaModel() const { return M_stamina; }

  private:
    struct OurPlayerState {
        int type = Hetero_Default;
        bool typed = false;  // given a type by a change or by the kick-off typing
        // Stamina reports heard since the last refresh of this player.
        GameTime last_stamina_report{-1, 0};
        int low_stamina_reports = 0;
        GameTime reset_time{-1, 0};
    };
    struct PendingChange {
        int unum;  // 0: a request the server refuses by its form
        int type;
        int old_type;
        bool old_typed;
        bool counted;  // as a substitution, and as a use of its type
        long cycle;
    };

    void handleFirstKickOff();
    void updateStaminaModel(const OpponentTypeAnalyzer::Snapshot& snapshot);
    void resetPlayerState(int unum);
    void applyOurChange(int unum, int type, bool count);
    void refreshTeammate(GlobalPlayerObject& p, OurPlayerState& s);
    int onFieldCount(int type) const;
    bool isExempt(int type) const;

    std::string M_our_team_name;
    std::string M_their_team_name;
    SideID M_our_side = LEFT;
    boost::shared_ptr<AudioMemory> M_audio_memory;

    GameTime M_time;
    bool M_seen_view = false;
    long M_see_global_count = 0;
    GameMode M_game_mode;
    bool M_kicked_off = false;
    long M_last_play_on_start = 0;

    Vector2D M_ball_pos;
    Vector2D M_ball_vel;
    std::array<GlobalPlayerObject, MAX_PLAYER> M_our_players;
    std::array<GlobalPlayerObject, MAX_PLAYER> M_their_players;
    std::array<bool, MAX_PLAYER> M_our_present{};
    std::array<bool, MAX_PLAYER> M_their_present{};
    std::vector<const GlobalPlayerObject*> M_teammates;
    std::vector<const GlobalPlayerObject*> M_opponents;

    std::array<OurPlayerState, MAX_PLAYER> M_our_state;
    std::vector<int> M_used;  // per type id: times given out since the first kick-off
    std::deque<PendingChange> M_pending;
    int M_our_substitute_count = 0;
    std::array<int, MAX_PLAYER> M_their_known;  // Hetero_Unknown: nothing known but the view
    int M_their_substitute_count = 0;
    OpponentTypeAnalyzer M_analyzer;
    StaminaModel M_stamina;

    int M_freeform_send_count = 0;
    int M_freeform_extensions = 0;
    long M_last_extension_cycle = 0;
};

}  // namespace rcsc

#endif
