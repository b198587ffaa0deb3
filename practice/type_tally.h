// One team's player types and the server's rules for changing them.
#ifndef PRACTICE_TYPE_TALLY_H
#define PRACTICE_TYPE_TALLY_H

#include <array>
#include <utility>
#include <vector>

namespace practice {

// The outcome of a (change_player_type UNUM TYPE) request, in the order the server checks.
enum class ChangeOutcome {
    Ok,
    PlayOn,                // (warning cannot_sub_while_playon)
    PenaltyShootouts,      // (warning cannot_sub_while_penalty_shootouts)
    NoSubsLeft,            // (warning no_subs_left)
    OutOfRange,            // (error out_of_range_player_type)
    NoLeftOfThatType,      // (warning no_left_of_that_type)
    NoSuchPlayer,          // (warning no_such_player)
    MaxOfThatTypeOnField,  // (warning max_of_that_type_on_field)
};

// The reply the coach gets for a refusal; empty for Ok (whose reply names the change).
const char* refusalText(ChangeOutcome outcome);

// The tallies the server keeps per team: for each type how many players have it on the
// field and how often it was handed out ("used"), and the number of substitutions. A
// player that was never given a type is counted in neither tally, although it plays with
// type 0's parameters; that is why a coach may give type 0 to one player before kick-off
// while ten others still play with it.
//
// Before the first kick-off (time 0) a change moves a player between on-field tallies
// only; from the kick-off on every change is also a use of its type and a substitution.
// The caller applies the time rule by the `counts` argument of apply().
class TypeTally {
  public:
    static constexpr int kPlayers = 11;

    TypeTally(int player_types, int pt_max, int subs_max, bool allow_mult_default_type);

    void setConnected(int unum, bool connected);
    bool connected(int unum) const;

    // The type the player plays with (0 until changed); 0 for a unum out of range.
    int type(int unum) const;
    // Whether the player was ever given a type (by a change or by the kick-off typing).
    bool typed(int unum) const;
    int substitutions() const { return M_substitutions; }
    int onField(int type) const;
    int used(int type) const;

    // The checks of a change, in the server's order. `play_on`: the play mode is play_on;
    // `shootout`: the clock has reached the penalty shoot-out.
    ChangeOutcome check(int unum, int type, bool play_on, bool shootout) const;

    // Gives `unum` the type `type` (after check() returned Ok). `counts`: the change is a
    // substitution (the clock has started).
    void apply(int unum, int type, bool counts);

    // The server's typing at the first kick-off: the tallies are recomputed from the
    // players already typed, then the goalie first and the others in uniform-number order
    // each get the lowest type whose used tally is below pt_max. Returns, in that order, the
    // players whose type id changed and their new type (players given type 0 are typed but
    // not listed: they already had its parameters).
    std::vector<std::pair<int, int>> assignAtKickOff(int goalie_unum);

  private:
    bool validUnum(int unum) const { return unum >= 1 && unum <= kPlayers; }
    bool multDefault(int type) const { return type == 0 && M_allow_mult_default_type; }

    int M_player_types;
    int M_pt_max;
    int M_subs_max;
    bool M_allow_mult_default_type;
    int M_substitutions = 0;
    std::vector<int> M_on_field;
    std::vector<int> M_used;
    std::array<int, kPlayers + 1> M_type{};
    std::array<bool, kPlayers + 1> M_typed{};
    std::array<bool, kPlayers + 1> M_connected{};
};

}  // namespace practice

#endif
