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
// server will accept now (player types, freeform messages). The agent feeds it the server's
// messages, already parsed, in the order they arrive; where the coach's decisions depend on
// the server's rules (the clock, the play mode, player type changes, freeform messages) the
// model follows them exactly, as each reader below says.
//
// Our own change requests are applied at once (notePlayerTypeRequest()) so that the next
// decision in the same cycle sees them, confirmed by the server's notice or reply, undone
// with all they changed if the server refuses (notePlayerTypeRefused(), settled at the next
// view: takeRefusedRequests()), and sent again when no answer comes and a copy is harmless
// (takeRequestsToResend()).
class GlobalWorldModel {
  public:
    struct TypeChange {
        int unum;  // 0: a request the server refuses by its form
        int type;
    };
    struct Refusal {
        TypeChange change;
        std::string reply;  // "(warning no_subs_left)"
    };

    GlobalWorldModel();

    // Configuration, before the connection.
    void setTeamName(const std::string& name) { M_our_team_name = name; }
    void setAudioMemory(const boost::shared_ptr<AudioMemory>& memory);

    // ---- input from the server ----

    // The init reply.
    void setOurSide(SideID side) {
        M_our_side = side;
        M_stamina.setOurSide(side);
    }
    // The coach is connected: from now on the parameter tables hold only defaults until
    // server_param and player_param arrive (noteServerParam(), notePlayerParam()). The
    // opponents are not analysed on defaults: nothing at all without server_param, nothing
    // by the server's limits on types without player_param. Without this call both count
    // as received.
    void noteConnected();
    void noteServerParam();
    void notePlayerParam();
    // One see_global. False (nothing changed) when it is older than the current cycle, or a
    // copy of the last one (the same cycle and numbers, something in motion).
    bool updateSeeGlobal(const SeeGlobalMessage& view);
    // A referee message (the text after "referee") stamped with `cycle`.
    void updateRefereeMessage(std::string_view message, long cycle);
    // "(change_player_type U T)": our player U is now of type T.
    void updateOurPlayerType(int unum, int type);
    // "(change_player_type U)": opponent U has a new, unknown type.
    void updateTheirPlayerType(int unum);
    // "(change_player_type l|r U goalie)": U is now its team's goalie.
    void updateGoalie(SideID side, int unum);
    // Our change request, sent now (one the server refuses by its form keeps its place in
    // the queue of unanswered requests).
    void notePlayerTypeRequest(int unum, int type);
    // The server refused a change, saying `reason` ("no_subs_left", ...) in `reply`. Replies
    // are not numbered: it is taken for the oldest request without an answer, unless that
    // request's notice or reply still comes before the next view (then the refusal was of a
    // copy of an earlier command the network doubled). At the next view the refused request
    // is undone with all it changed (the player's type and refresh, the counts), and what
    // the reason tells corrects the beliefs behind it (the play mode, the types used up or
    // on the field, the substitutions left); a refusal of a copy that shows the first one
    // applied leaves the request standing.
    void notePlayerTypeRefused(std::string_view reason, std::string_view reply);
    // The requests the last view settled as refused, once each.
    std::vector<Refusal> takeRefusedRequests();
    // The requests that have had no answer for a few views and that it is still right and
    // harmless to send again now; each is counted as sent once more.
    std::vector<TypeChange> takeRequestsToResend();
    // "(ok say)" and "(error said_too_many_freeform_messages)".
    void noteFreeformAccepted();
    void noteFreeformQuotaSpent();
    // What a reply tells of the play mode: a refusal because play goes on
    // (cannot_sub_while_playon, cannot_say_freeform_while_playon), a tile accepted (so it
    // is before_kick_off), a tile refused with only_before_kick_off.
    void notePlayOn();
    void noteTileAccepted();
    void noteTileRefused();
    // A new say of a teammate was recorded in the audio memory: refresh stamina/recovery.
    void updatePlayerStates();

    // ---- what the coach reads ----

    // The cycle of the last see_global, and the stopped count, which grows while successive
    // see_globals carry the same cycle and restarts when it moves (a look reply does not
    // count; a see_global older than the current cycle, a reordered datagram, is dropped).
    const GameTime& time() const { return M_time; }
    // The play mode as last announced (or told by a reply); before_kick_off before any.
    const GameMode& gameMode() const { return M_game_mode; }
    // Whether gameMode() is known to hold. The server announces only changes of the play
    // mode, so it is unknown before the first referee message (a coach may join at any
    // time), except that a clock standing at 0 is before_kick_off; and it is unknown again
    // when the clock contradicts it (moving in a mode that stops it, standing with the
    // players moving while play is on: a referee message was lost), until the next referee
    // message or a reply that tells.
    bool gameModeKnown() const { return M_mode_known; }
    SideID ourSide() const { return M_our_side; }
    SideID theirSide() const { return static_cast<SideID>(-M_our_side); }
    const std::string& ourTeamName() const { return M_our_team_name; }
    const std::string& theirTeamName() const { return M_their_team_name; }
    // Views taken in so far.
    long seeGlobalCount() const { return M_see_global_count; }

    // The players of the last view, in uniform-number order.
    const std::vector<const GlobalPlayerObject*>& teammates() const { return M_teammates; }
    const std::vector<const GlobalPlayerObject*>& opponents() const { return M_opponents; }
    // Null when that player was not in the last view.
    const GlobalPlayerObject* teammate(int unum) const;
    const GlobalPlayerObject* opponent(int unum) const;

    // Our player's type, as the server last told (or as we asked, while unanswered).
    int ourPlayerTypeId(int unum) const;
    // An opponent's type: 0 until the server says it changed (or its movement shows that a
    // notice was lost, or more opponents than pt_max are without a notice after the
    // kick-off), then Hetero_Unknown until the movement analysis identifies it.
    int theirPlayerTypeId(int unum) const;

    // The type ids the server would accept now for one of our players, ascending: before the
    // first kick-off (cycle 0) a change is free and limited only by pt_max on the field; from
    // the first kick-off on each change counts as a substitution and uses its type up for the
    // match (pt_max times; the server's automatic typing at the first kick-off types every
    // player); what its refusals told counts, and none is offered from the end of normal and
    // extra time on. The limit on substitutions is not applied here: see
    // ourSubstituteCount(); nor the rule against changes in play_on, except that none is
    // offered after the first kick-off while the play mode is unknown and the clock gives no
    // sign of a stoppage.
    std::vector<int> availablePlayerTypeId() const;
    int ourSubstituteCount() const { return M_our_substitute_count; }
    int theirSubstituteCount() const { return M_their_substitute_count; }

    // Whether a freeform message would be accepted now: always outside play_on; in play_on
    // only in the windows after freeform_wait_period cycles; within the match's quota, which
    // grows once per normal time. While the play mode is unknown: at cycle 0, or when the
    // clock shows a stoppage.
    bool canSendFreeform() const;
    // Whether tiles of the team graphic would be accepted now: the mode is known to be
    // before_kick_off. While the mode is unknown, one tile may tell (canProbeTeamGraphic()):
    // at cycle 0, or while the clock stands, until a tile is refused.
    bool canSendTeamGraphic() const;
    bool canProbeTeamGraphic() const;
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
        TypeChange change{0, 0};
        // What the request changed, to be put back if it is refused.
        OurPlayerState old_state;
        bool counted = false;  // as a substitution, and as a use of its type
        long cycle = 0;        // when it was first sent
        int views = 0;         // views since it was last sent
        int attempts = 1;      // times sent
        std::string refusal;   // the reason of a refusal taken for it, until the next view
        std::string reply;
        long mode_changes = 0;  // the referee's mode changes taken when the refusal came
    };

    // The steps of a view: whether it is news (not older than the clock, not a copy of the
    // last view); the clock and the mode it shows; what the clock's new reading settles (the
    // first kick-off, the freeform quota, the unanswered requests' ages); the ball and the
    // players, and the analyzer's snapshot of them.
    bool isViewToTake(const SeeGlobalMessage& view) const;
    void advanceClock(const SeeGlobalMessage& view);
    void followClock();
    void takePlayers(const SeeGlobalMessage& view, OpponentTypeAnalyzer::Snapshot& snapshot);
    void handleFirstKickOff();
    void updateStaminaModel(const OpponentTypeAnalyzer::Snapshot& snapshot);
    void resetPlayerState(int unum);
    void applyOurChange(int unum, int type, bool count);
    void settleRefusals();
    bool refusalConfirms(const PendingChange& c) const;
    void undoChange(const PendingChange& c);
    void learnFromRefusal(const PendingChange& c);
    void updateModeFromClock(const SeeGlobalMessage& view, bool same_cycle);
    // The mode in force is known, since `since`; or not any more.
    void setModeKnown(long since);
    void setModeUnknown();
    bool isSameScene(const SeeGlobalMessage& view) const;
    bool isCopyOfLastView(const SeeGlobalMessage& view) const;
    bool isChangeAcceptedNow() const;
    bool isHarmlessToResend(const PendingChange& c) const;
    void refreshTeammate(GlobalPlayerObject& p, OurPlayerState& s);
    bool isChangePending(int unum) const;
    int onFieldCount(int type) const;
    bool isExempt(int type) const;
    bool isBlocked(int type) const;

    std::string M_our_team_name;
    std::string M_their_team_name;
    SideID M_our_side = LEFT;
    boost::shared_ptr<AudioMemory> M_audio_memory;

    GameTime M_time;
    bool M_seen_view = false;
    long M_see_global_count = 0;
    GameMode M_game_mode;
    // The play mode in force at the last view, if it was known.
    GameMode::Type M_view_mode = GameMode::BeforeKickOff;
    bool M_view_mode_known = false;
    bool M_mode_known = false;
    long M_mode_cycle = 0;              // when the mode in force began
    bool M_stoppage_seen = false;       // the clock stood at this cycle while objects moved
    bool M_tile_probe_refused = false;  // while the mode is unknown
    bool M_kicked_off = false;
    long M_last_play_on_start = 0;
    long M_mode_changes = 0;  // referee messages that changed the play mode
    bool M_play_on_start_known = true;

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
    // Per type id: refused for a reason the tallies did not show (another of our players
    // has it, or the server has no such type).
    std::vector<bool> M_blocked;
    bool M_changes_over = false;  // the server refuses every change from now on
    std::deque<PendingChange> M_pending;
    std::vector<Refusal> M_refused;  // settled, not taken yet
    int M_our_substitute_count = 0;
    int M_their_substitute_count = 0;
    OpponentTypeAnalyzer M_analyzer;
    StaminaModel M_stamina;

    int M_freeform_send_count = 0;
    int M_freeform_extensions = 0;
    long M_last_extension_cycle = 0;
};

}  // namespace rcsc

#endif
