/*
 * Files each heard message in the slot of its kind, together with its sender and time. All setters
 * go through accept(), directly or by way of store(), and it moves the shared M_time only for a
 * sender it lets in. Stamina and recovery also go into tables with one entry per teammate, which
 * latestStamina(), latestRecovery() and clearPlayer() use.
 */
#include <rcsc/audio/audio_memory.h>

namespace rcsc {

// The range test comes before the index is used: unum 11 reads entry 10, while unum 0 gives null
// and never reaches entry -1.
const AudioMemory::PlayerValue* AudioMemory::latestStamina(int unum) const {
    return isTeammate(unum) ? get(M_stamina_of[unum - 1]) : nullptr;
}

const AudioMemory::PlayerValue* AudioMemory::latestRecovery(int unum) const {
    return isTeammate(unum) ? get(M_recovery_of[unum - 1]) : nullptr;
}

// M_time stays as it is, since forgetting is not a message.
void AudioMemory::clearPlayer(int unum) {
    if (isTeammate(unum)) {
        M_stamina_of[unum - 1].reset();
        M_recovery_of[unum - 1].reset();
    }
}

// The new time is not compared with the old one: the last accepted call sets M_time, even if its
// time is earlier.
bool AudioMemory::accept(int sender, const GameTime& time) {
    if (!isTeammate(sender)) {
        return false;
    }
    M_time = time;
    return true;
}

// The result tells the caller whether `sender` passed the range test and may be used as a table
// index.
template <typename T>
bool AudioMemory::store(std::optional<Heard<T>>& slot, int sender, const T& info,
                        const GameTime& time) {
    if (!accept(sender, time)) {
        return false;
    }
    // The whole record is replaced, so no field of the previous message survives.
    slot = Heard<T>{sender, time, info};
    return true;
}

void AudioMemory::setBall(int sender, const Ball& info, const GameTime& time) {
    store(M_ball, sender, info, time);
}

void AudioMemory::setPass(int sender, const Pass& info, const GameTime& time) {
    store(M_pass, sender, info, time);
}

void AudioMemory::setIntercept(int sender, const Intercept& info, const GameTime& time) {
    store(M_intercept, sender, info, time);
}

void AudioMemory::setGoalie(int sender, const Goalie& info, const GameTime& time) {
    store(M_goalie, sender, info, time);
}

void AudioMemory::setGoalieAndPlayer(int sender, const GoalieAndPlayer& info,
                                     const GameTime& time) {
    store(M_goalie_and_player, sender, info, time);
}

void AudioMemory::setOffsideLine(int sender, const Line& info, const GameTime& time) {
    store(M_offside_line, sender, info, time);
}

void AudioMemory::setDefenseLine(int sender, const Line& info, const GameTime& time) {
    store(M_defense_line, sender, info, time);
}

// The payload is empty; what counts is who asked and when.
void AudioMemory::setWaitRequest(int sender, const GameTime& time) {
    store(M_wait_request, sender, WaitRequest{}, time);
}

void AudioMemory::setPassRequest(int sender, const PassRequest& info, const GameTime& time) {
    store(M_pass_request, sender, info, time);
}

void AudioMemory::setDribble(int sender, const Dribble& info, const GameTime& time) {
    store(M_dribble, sender, info, time);
}

void AudioMemory::setBallGoalie(int sender, const BallGoalie& info, const GameTime& time) {
    store(M_ball_goalie, sender, info, time);
}

void AudioMemory::setPlayers(int sender, const Players& info, const GameTime& time) {
    store(M_players, sender, info, time);
}

void AudioMemory::setSelf(int sender, const Self& info, const GameTime& time) {
    if (store(M_self, sender, info, time)) {
        // The index is in range only because store() returned true. M_stamina is left alone, so
        // stamina() shows stamina messages only.
        M_stamina_of[sender - 1] = PlayerValue{sender, info.stamina, time};
    }
}

// Only the sender is checked here; info.unum, the player spoken of, is stored as given.
void AudioMemory::setTeammate(int sender, const Player& info, const GameTime& time) {
    store(M_teammate, sender, info, time);
}

void AudioMemory::setOpponent(int sender, const Player& info, const GameTime& time) {
    store(M_opponent, sender, info, time);
}

void AudioMemory::setBallPlayer(int sender, const BallPlayer& info, const GameTime& time) {
    store(M_ball_player, sender, info, time);
}

void AudioMemory::setStamina(int sender, double stamina, const GameTime& time) {
    // A PlayerValue is not a Heard<T>, so this calls accept() itself in place of store().
    if (accept(sender, time)) {
        M_stamina = PlayerValue{sender, stamina, time};
        M_stamina_of[sender - 1] = M_stamina;
    }
}

void AudioMemory::setRecovery(int sender, double recovery, const GameTime& time) {
    if (accept(sender, time)) {
        M_recovery = PlayerValue{sender, recovery, time};
        // Both places now hold the same sender, value and time; a later message from another
        // teammate replaces only M_recovery.
        M_recovery_of[sender - 1] = M_recovery;
    }
}

}  // namespace rcsc
