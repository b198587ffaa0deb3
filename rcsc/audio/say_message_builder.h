// The texts our players say, one function per kind of message, and SayMessageBuilder, which
// packs several messages into one say within the server's budget. docs/say-messages.md
// describes every format; the coach's parsers (say_message_parser.h) read them back.
//
// Every function returns one whole message: its header character, then its fixed-length
// payload. Values outside a field's range are clamped to the nearest end (a NaN becomes the
// lowest value), so the text is always valid and always the kind's length. Positions are in
// the speaking player's own frame (its team attacks towards +x), directions in degrees.
//
// Example, a player telling its coach its stamina and recovery in one say:
//
//   rcsc::SayMessageBuilder say;
//   say.append(rcsc::buildStaminaMessage(stamina, stamina_max));
//   say.append(rcsc::buildRecoveryMessage(recovery));
//   send("(say " + say.str() + ")");
#ifndef RCSC_AUDIO_SAY_MESSAGE_BUILDER_H
#define RCSC_AUDIO_SAY_MESSAGE_BUILDER_H

#include <rcsc/audio/say_message_format.h>
#include <rcsc/common/vector_2d.h>

#include <string>
#include <string_view>

namespace rcsc {

// Stamina, as the fraction stamina / stamina_max, rounded up to the next 0.0002 (1.6
// stamina points of 8000): what is read back is at most 0.0002 above the truth, and at or
// below recover_dec_thr (0.3) exactly when the stamina is. A stamina_max that is not
// positive reports 0. Three characters: 's' and two digits.
std::string buildStaminaMessage(double stamina, double stamina_max);

// Recovery, in [0, 1] to 0.0002: exact enough that every value the server's recovery
// steps of 0.002 produce reads back on the right side of any step. Three characters: 'r'
// and two digits.
std::string buildRecoveryMessage(double recovery);

// The ball's position and velocity.
std::string buildBallMessage(const Vector2D& pos, const Vector2D& vel);
// A pass to teammate `receiver` (1 .. 11) aimed at `target`.
std::string buildPassMessage(int receiver, const Vector2D& target);
// Who will reach the ball first (a teammate or an opponent, unum 0 when the number is
// unknown) and in how many cycles (0 .. 72).
std::string buildInterceptMessage(bool opponent, int unum, int cycles);
// The opponents' goalie: position and body direction.
std::string buildGoalieMessage(const Vector2D& pos, double body);
// The opponents' goalie's position and one more player.
std::string buildGoalieAndPlayerMessage(const Vector2D& goalie_pos, const SayPlayer& player);
// The x of the opponents' offside line.
std::string buildOffsideLineMessage(double x);
// The x of our own defence line.
std::string buildDefenseLineMessage(double x);
// Asks the ball holder to wait (hold the ball) before passing.
std::string buildWaitRequestMessage();
// Asks for a pass to `pos`.
std::string buildPassRequestMessage(const Vector2D& pos);
// The speaker dribbles towards `target` for `cycles` cycles (0 .. 72).
std::string buildDribbleMessage(const Vector2D& target, int cycles);
// The ball's position and velocity and the opponents' goalie's position.
std::string buildBallGoalieMessage(const Vector2D& ball_pos, const Vector2D& ball_vel,
                                   const Vector2D& goalie_pos);
// One or two players, positions to 0.2 m.
std::string buildOnePlayerMessage(const SayPlayer& player);
std::string buildTwoPlayerMessage(const SayPlayer& first, const SayPlayer& second);
// Three players, positions to the nearest metre.
std::string buildThreePlayerMessage(const SayPlayer& first, const SayPlayer& second,
                                    const SayPlayer& third);
// The speaker itself: position, body direction and stamina (as buildStaminaMessage()).
std::string buildSelfMessage(const Vector2D& pos, double body, double stamina, double stamina_max);
// A teammate (1 .. 11) or an opponent (1 .. 11, or 0 when the number is unknown): position
// and body direction.
std::string buildTeammateMessage(int unum, const Vector2D& pos, double body);
std::string buildOpponentMessage(int unum, const Vector2D& pos, double body);
// The ball's position and velocity and one player, whose position is to the nearest metre.
std::string buildBallPlayerMessage(const Vector2D& ball_pos, const Vector2D& ball_vel,
                                   const SayPlayer& player);

// One say being put together from whole messages. A message that would take the say past
// its budget is refused whole, so what is built is always a say the server delivers and our
// parsers split.
class SayMessageBuilder {
  public:
    // `max_length` is the server's say_msg_size.
    explicit SayMessageBuilder(std::size_t max_length = SAY_MESSAGE_MAX_LENGTH)
        : M_max_length(max_length) {}

    // Appends `message` and returns true if it fits in what is left; otherwise changes
    // nothing and returns false.
    bool append(std::string_view message);
    bool canAppend(std::string_view message) const { return message.size() <= remaining(); }

    std::size_t length() const { return M_text.size(); }
    std::size_t remaining() const {
        return M_text.size() < M_max_length ? M_max_length - M_text.size() : 0;
    }
    bool empty() const { return M_text.empty(); }
    const std::string& str() const { return M_text; }
    void clear() { M_text.clear(); }

  private:
    std::size_t M_max_length;
    std::string M_text;
};

}  // namespace rcsc

#endif
