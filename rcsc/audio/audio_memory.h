// What our players have said, as the coach heard it: the latest message of each kind, and
// every teammate's latest stamina and recovery.
#ifndef RCSC_AUDIO_AUDIO_MEMORY_H
#define RCSC_AUDIO_AUDIO_MEMORY_H

#include <rcsc/audio/say_message_format.h>
#include <rcsc/common/game_time.h>
#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>

#include <array>
#include <optional>

namespace rcsc {

// One message as heard: who said it, when, and what it said.
// (At namespace scope, not nested in AudioMemory: clang 14 crashes on a nested class template
// with default member initializers held in std::optional by its enclosing class.)
template <typename T>
struct HeardMessage {
    int sender = 0;
    GameTime time;
    T info;
};

// Filled by the say-message parsers (say_message_parser.h), read by the world model. One
// memory is shared, through boost::shared_ptr, by the world model and all the parsers.
//
// Each set*() records what teammate `sender` (1 .. 11) said at `time` and replaces the
// previous message of that kind; a call with any other sender is ignored, so the tables
// never go out of bounds. Each accessor returns the latest message of its kind or null
// before the first one. The pointer points into the memory: a later set*() of that kind
// changes what it shows, and clearPlayer() ends it for the per-teammate values, so read
// what you need at once.
//
// Positions, velocities and directions are what the speaker said: in its own frame, in
// which its team attacks towards +x. A coach on the right side must turn them round.
class AudioMemory {
  public:
    struct PlayerValue {
        int sender = 0;
        double value = 0.0;
        GameTime time;
    };

    template <typename T>
    using Heard = HeardMessage<T>;

    struct Ball {
        Vector2D pos;
        Vector2D vel;
    };
    struct Pass {
        int receiver = 0;
        Vector2D target;
    };
    struct Intercept {
        bool opponent = false;
        int unum = 0;  // 0: the number was not seen
        int cycles = 0;
    };
    struct Goalie {
        Vector2D pos;
        double body = 0.0;
    };
    struct GoalieAndPlayer {
        Vector2D goalie_pos;
        SayPlayer player;
    };
    struct Line {
        double x = 0.0;
    };
    struct WaitRequest {};
    struct PassRequest {
        Vector2D pos;
    };
    struct Dribble {
        Vector2D target;
        int cycles = 0;
    };
    struct BallGoalie {
        Vector2D ball_pos;
        Vector2D ball_vel;
        Vector2D goalie_pos;
    };
    struct Players {
        int size = 0;  // 1, 2 or 3
        std::array<SayPlayer, 3> player;
    };
    struct Self {
        Vector2D pos;
        double body = 0.0;
        double stamina = 0.0;  // fraction of stamina_max
    };
    struct Player {
        int unum = 0;  // 1 .. 11 for a teammate; 0 .. 11 for an opponent, 0: not seen
        Vector2D pos;
        double body = 0.0;
    };
    struct BallPlayer {
        Vector2D ball_pos;
        Vector2D ball_vel;
        SayPlayer player;
    };

    AudioMemory() = default;

    // The latest stamina that teammate `unum` (1..11) reported, as a fraction of stamina_max
    // (0..1), or null when it has reported none. A stamina message and a self message
    // both report it; the later one counts.
    const PlayerValue* latestStamina(int unum) const;
    // The latest recovery (0..1) that teammate `unum` reported, or null.
    const PlayerValue* latestRecovery(int unum) const;
    // Forget what teammate `unum` said of its stamina and recovery (its type was changed:
    // the server refreshed it). The latest-message records of the kinds stay.
    void clearPlayer(int unum);

    // The time of the latest message recorded, of any kind (0, 0 before the first).
    const GameTime& time() const { return M_time; }

    const Heard<Ball>* ball() const { return get(M_ball); }
    const Heard<Pass>* pass() const { return get(M_pass); }
    const Heard<Intercept>* intercept() const { return get(M_intercept); }
    const Heard<Goalie>* goalie() const { return get(M_goalie); }
    const Heard<GoalieAndPlayer>* goalieAndPlayer() const { return get(M_goalie_and_player); }
    const Heard<Line>* offsideLine() const { return get(M_offside_line); }
    const Heard<Line>* defenseLine() const { return get(M_defense_line); }
    const Heard<WaitRequest>* waitRequest() const { return get(M_wait_request); }
    const Heard<PassRequest>* passRequest() const { return get(M_pass_request); }
    const Heard<Dribble>* dribble() const { return get(M_dribble); }
    const Heard<BallGoalie>* ballGoalie() const { return get(M_ball_goalie); }
    // The latest one-, two- or three-player message; info.size tells which.
    const Heard<Players>* players() const { return get(M_players); }
    const Heard<Self>* self() const { return get(M_self); }
    const Heard<Player>* teammate() const { return get(M_teammate); }
    const Heard<Player>* opponent() const { return get(M_opponent); }
    const Heard<BallPlayer>* ballPlayer() const { return get(M_ball_player); }
    // The latest stamina message and the latest recovery message, of any sender.
    const PlayerValue* stamina() const { return get(M_stamina); }
    const PlayerValue* recovery() const { return get(M_recovery); }

    void setBall(int sender, const Ball& info, const GameTime& time);
    void setPass(int sender, const Pass& info, const GameTime& time);
    void setIntercept(int sender, const Intercept& info, const GameTime& time);
    void setGoalie(int sender, const Goalie& info, const GameTime& time);
    void setGoalieAndPlayer(int sender, const GoalieAndPlayer& info, const GameTime& time);
    void setOffsideLine(int sender, const Line& info, const GameTime& time);
    void setDefenseLine(int sender, const Line& info, const GameTime& time);
    void setWaitRequest(int sender, const GameTime& time);
    void setPassRequest(int sender, const PassRequest& info, const GameTime& time);
    void setDribble(int sender, const Dribble& info, const GameTime& time);
    void setBallGoalie(int sender, const BallGoalie& info, const GameTime& time);
    void setPlayers(int sender, const Players& info, const GameTime& time);
    // Also records the stamina as the sender's latest.
    void setSelf(int sender, const Self& info, const GameTime& time);
    void setTeammate(int sender, const Player& info, const GameTime& time);
    void setOpponent(int sender, const Player& info, const GameTime& time);
    void setBallPlayer(int sender, const BallPlayer& info, const GameTime& time);
    // `stamina` is a fraction of stamina_max.
    void setStamina(int sender, double stamina, const GameTime& time);
    void setRecovery(int sender, double recovery, const GameTime& time);

  private:
    template <typename T>
    static const T* get(const std::optional<T>& slot) {
        return slot ? &*slot : nullptr;
    }
    static bool isTeammate(int unum) { return 1 <= unum && unum <= MAX_PLAYER; }
    // Checks the sender and moves the memory's time; false: ignore the message.
    bool accept(int sender, const GameTime& time);
    template <typename T>
    bool store(std::optional<Heard<T>>& slot, int sender, const T& info, const GameTime& time);

    GameTime M_time;
    std::optional<Heard<Ball>> M_ball;
    std::optional<Heard<Pass>> M_pass;
    std::optional<Heard<Intercept>> M_intercept;
    std::optional<Heard<Goalie>> M_goalie;
    std::optional<Heard<GoalieAndPlayer>> M_goalie_and_player;
    std::optional<Heard<Line>> M_offside_line;
    std::optional<Heard<Line>> M_defense_line;
    std::optional<Heard<WaitRequest>> M_wait_request;
    std::optional<Heard<PassRequest>> M_pass_request;
    std::optional<Heard<Dribble>> M_dribble;
    std::optional<Heard<BallGoalie>> M_ball_goalie;
    std::optional<Heard<Players>> M_players;
    std::optional<Heard<Self>> M_self;
    std::optional<Heard<Player>> M_teammate;
    std::optional<Heard<Player>> M_opponent;
    std::optional<Heard<BallPlayer>> M_ball_player;
    std::optional<PlayerValue> M_stamina;
    std::optional<PlayerValue> M_recovery;
    // Index unum - 1.
    std::array<std::optional<PlayerValue>, MAX_PLAYER> M_stamina_of;
    std::array<std::optional<PlayerValue>, MAX_PLAYER> M_recovery_of;
};

}  // namespace rcsc

#endif
