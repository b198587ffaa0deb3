/*
 * Builds the text of each kind of say message. Each build function starts a SayPayloadWriter with
 * the header of its kind, appends the fields one after another and takes the finished text,
 * keeping nothing between calls. The order of the append calls is the layout of the message, so a
 * change here needs the same change in whatever reads that kind. SayMessageBuilder then joins
 * finished messages into one text for as long as canAppend() agrees.
 */
#include <rcsc/audio/say_message_builder.h>

#include <rcsc/audio/say_payload_writer.h>

namespace rcsc {

// Takes stamina in points, but the listener gets a fraction of stamina_max, rounded up by at most
// one step of 1/5000: 700 of 8000 is heard as a value from 0.0875 to 0.0877.
std::string buildStaminaMessage(double stamina, double stamina_max) {
    return SayPayloadWriter(STAMINA_MESSAGE.header).appendStamina(stamina, stamina_max).text();
}

std::string buildRecoveryMessage(double recovery) {
    return SayPayloadWriter(RECOVERY_MESSAGE.header).appendRatio(recovery).text();
}

std::string buildBallMessage(const Vector2D& pos, const Vector2D& vel) {
    return SayPayloadWriter(BALL_MESSAGE.header).appendPosition(pos).appendVelocity(vel).text();
}

std::string buildPassMessage(int receiver, const Vector2D& target) {
    return SayPayloadWriter(PASS_MESSAGE.header)
        .appendUnum(receiver, 1)
        .appendPosition(target)
        .text();
}

// Side and number go in as one field; a `unum` of 0 means that the number was not seen.
std::string buildInterceptMessage(bool opponent, int unum, int cycles) {
    return SayPayloadWriter(INTERCEPT_MESSAGE.header)
        .appendPlayer(opponent, unum)
        .appendCount(cycles)
        .text();
}

std::string buildGoalieMessage(const Vector2D& pos, double body) {
    return SayPayloadWriter(GOALIE_MESSAGE.header).appendPosition(pos).appendDirection(body).text();
}

// The goalie is given by position alone; only the second player carries a side and a number.
std::string buildGoalieAndPlayerMessage(const Vector2D& goalie_pos, const SayPlayer& player) {
    return SayPayloadWriter(GOALIE_AND_PLAYER_MESSAGE.header)
        .appendPosition(goalie_pos)
        .appendPlayer(player.opponent, player.unum)
        .appendPosition(player.pos)
        .text();
}

std::string buildOffsideLineMessage(double x) {
    return SayPayloadWriter(OFFSIDE_LINE_MESSAGE.header).appendLineX(x).text();
}

// Same payload as the offside line, a single x; the header alone tells the two apart.
std::string buildDefenseLineMessage(double x) {
    return SayPayloadWriter(DEFENSE_LINE_MESSAGE.header).appendLineX(x).text();
}

// The header is the whole message.
std::string buildWaitRequestMessage() {
    return SayPayloadWriter(WAIT_REQUEST_MESSAGE.header).text();
}

std::string buildPassRequestMessage(const Vector2D& pos) {
    return SayPayloadWriter(PASS_REQUEST_MESSAGE.header).appendPosition(pos).text();
}

std::string buildDribbleMessage(const Vector2D& target, int cycles) {
    return SayPayloadWriter(DRIBBLE_MESSAGE.header)
        .appendPosition(target)
        .appendCount(cycles)
        .text();
}

// The two positions are told apart only by their place, ball first and goalie last. Swapped, they
// would still form a message, but a wrong one.
std::string buildBallGoalieMessage(const Vector2D& ball_pos, const Vector2D& ball_vel,
                                   const Vector2D& goalie_pos) {
    return SayPayloadWriter(BALL_GOALIE_MESSAGE.header)
        .appendPosition(ball_pos)
        .appendVelocity(ball_vel)
        .appendPosition(goalie_pos)
        .text();
}

std::string buildOnePlayerMessage(const SayPlayer& player) {
    return SayPayloadWriter(ONE_PLAYER_MESSAGE.header)
        .appendPlayer(player.opponent, player.unum)
        .appendPosition(player.pos)
        .text();
}

// The player fields of the one-player message, twice over, in the order the caller gave.
std::string buildTwoPlayerMessage(const SayPlayer& first, const SayPlayer& second) {
    return SayPayloadWriter(TWO_PLAYER_MESSAGE.header)
        .appendPlayer(first.opponent, first.unum)
        .appendPosition(first.pos)
        .appendPlayer(second.opponent, second.unum)
        .appendPosition(second.pos)
        .text();
}

// Each player goes in through one appendCoarsePlayer() call, not the appendPlayer() and
// appendPosition() pair of the shorter messages, so this is not the two-player layout with a third
// player added.
std::string buildThreePlayerMessage(const SayPlayer& first, const SayPlayer& second,
                                    const SayPlayer& third) {
    return SayPayloadWriter(THREE_PLAYER_MESSAGE.header)
        .appendCoarsePlayer(first)
        .appendCoarsePlayer(second)
        .appendCoarsePlayer(third)
        .text();
}

// Uses the same appendStamina() as the stamina message, so both report on one scale and either can
// supply a teammate's latest stamina.
std::string buildSelfMessage(const Vector2D& pos, double body, double stamina, double stamina_max) {
    return SayPayloadWriter(SELF_MESSAGE.header)
        .appendPosition(pos)
        .appendDirection(body)
        .appendStamina(stamina, stamina_max)
        .text();
}

std::string buildTeammateMessage(int unum, const Vector2D& pos, double body) {
    return SayPayloadWriter(TEAMMATE_MESSAGE.header)
        .appendUnum(unum, 1)
        .appendPosition(pos)
        .appendDirection(body)
        .text();
}

// Passes 0 to appendUnum() where the teammate message passes 1: an opponent's number may be 0, not
// seen, while a teammate's is 1 .. 11.
std::string buildOpponentMessage(int unum, const Vector2D& pos, double body) {
    return SayPayloadWriter(OPPONENT_MESSAGE.header)
        .appendUnum(unum, 0)
        .appendPosition(pos)
        .appendDirection(body)
        .text();
}

// The player takes the coarse form here too, after the ball's position and velocity.
std::string buildBallPlayerMessage(const Vector2D& ball_pos, const Vector2D& ball_vel,
                                   const SayPlayer& player) {
    return SayPayloadWriter(BALL_PLAYER_MESSAGE.header)
        .appendPosition(ball_pos)
        .appendVelocity(ball_vel)
        .appendCoarsePlayer(player)
        .text();
}

// All or nothing: a refused message leaves M_text as it was, so the caller can still offer another
// one.
bool SayMessageBuilder::append(std::string_view message) {
    if (!canAppend(message)) {
        return false;
    }
    M_text.append(message);
    return true;
}

}  // namespace rcsc
