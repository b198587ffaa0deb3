// The parsers of our players' say messages: one class per kind, each reading its own format
// (say_message_format.h, docs/say-messages.md) and recording what it reads in the audio
// memory that all of them share with the world model. SayMessageDispatcher splits a heard
// say into its messages and hands each to its parser.
#ifndef RCSC_AUDIO_SAY_MESSAGE_PARSER_H
#define RCSC_AUDIO_SAY_MESSAGE_PARSER_H

#include <rcsc/audio/audio_memory.h>
#include <rcsc/audio/say_message_format.h>
#include <rcsc/common/game_time.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string_view>

namespace rcsc {

class SayPayloadReader;

// One kind of say message: a header character and a fixed length. A parser never throws and
// accepts any bytes: what is not a well-formed message of its kind is refused whole and
// leaves the memory as it was.
class SayMessageParser {
  public:
    virtual ~SayMessageParser();

    SayMessageParser(const SayMessageParser&) = delete;
    SayMessageParser& operator=(const SayMessageParser&) = delete;

    // The character that starts every message of this kind.
    char header() const { return M_kind.header; }
    // The length of one message, header included (at least 1).
    std::size_t length() const { return M_kind.length; }

    // Whether `message` is exactly one well-formed message of this kind: length()
    // characters, the header first, every field valid, and a memory to record it in.
    // Records nothing.
    bool check(std::string_view message) const;

    // Records `message`, said by teammate `sender` (1 .. 11) and heard at `current`, in the
    // memory. Returns false, recording nothing, when check() fails or the sender is out of
    // range.
    bool parse(int sender, std::string_view message, const GameTime& current);

  protected:
    SayMessageParser(const SayMessageKind& kind, const boost::shared_ptr<AudioMemory>& memory);

    // Reads every field of the payload from `reader`; when the reader finishes cleanly and
    // `memory` is not null, records the message in it. Returns whether the payload was valid.
    virtual bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                              const GameTime& current) const = 0;

  private:
    bool run(int sender, std::string_view message, const GameTime& current,
             AudioMemory* memory) const;

    SayMessageKind M_kind;
    boost::shared_ptr<AudioMemory> M_memory;
};

// The ball's position and velocity.
class BallMessageParser : public SayMessageParser {
  public:
    explicit BallMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(BALL_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// A pass: receiver and target.
class PassMessageParser : public SayMessageParser {
  public:
    explicit PassMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(PASS_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// Who reaches the ball first, and in how many cycles.
class InterceptMessageParser : public SayMessageParser {
  public:
    explicit InterceptMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(INTERCEPT_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The opponents' goalie: position and body direction.
class GoalieMessageParser : public SayMessageParser {
  public:
    explicit GoalieMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(GOALIE_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The opponents' goalie's position and one more player.
class GoalieAndPlayerMessageParser : public SayMessageParser {
  public:
    explicit GoalieAndPlayerMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(GOALIE_AND_PLAYER_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The x of the opponents' offside line.
class OffsideLineMessageParser : public SayMessageParser {
  public:
    explicit OffsideLineMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(OFFSIDE_LINE_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The x of our defence line.
class DefenseLineMessageParser : public SayMessageParser {
  public:
    explicit DefenseLineMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(DEFENSE_LINE_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// A request to hold the ball (no payload).
class WaitRequestMessageParser : public SayMessageParser {
  public:
    explicit WaitRequestMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(WAIT_REQUEST_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// A request for a pass to a point.
class PassRequestMessageParser : public SayMessageParser {
  public:
    explicit PassRequestMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(PASS_REQUEST_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The speaker's dribble: target and cycles.
class DribbleMessageParser : public SayMessageParser {
  public:
    explicit DribbleMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(DRIBBLE_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The ball's position and velocity and the opponents' goalie's position.
class BallGoalieMessageParser : public SayMessageParser {
  public:
    explicit BallGoalieMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(BALL_GOALIE_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// One player's position.
class OnePlayerMessageParser : public SayMessageParser {
  public:
    explicit OnePlayerMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(ONE_PLAYER_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// Two players' positions.
class TwoPlayerMessageParser : public SayMessageParser {
  public:
    explicit TwoPlayerMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(TWO_PLAYER_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// Three players' positions, to the nearest metre.
class ThreePlayerMessageParser : public SayMessageParser {
  public:
    explicit ThreePlayerMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(THREE_PLAYER_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The speaker's position, body direction and stamina (also recorded as its latest stamina).
class SelfMessageParser : public SayMessageParser {
  public:
    explicit SelfMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(SELF_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// A teammate's position and body direction.
class TeammateMessageParser : public SayMessageParser {
  public:
    explicit TeammateMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(TEAMMATE_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// An opponent's position and body direction.
class OpponentMessageParser : public SayMessageParser {
  public:
    explicit OpponentMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(OPPONENT_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The ball's position and velocity and one player, to the nearest metre.
class BallPlayerMessageParser : public SayMessageParser {
  public:
    explicit BallPlayerMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(BALL_PLAYER_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The speaker's stamina, a fraction of stamina_max.
class StaminaMessageParser : public SayMessageParser {
  public:
    explicit StaminaMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(STAMINA_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

// The speaker's recovery.
class RecoveryMessageParser : public SayMessageParser {
  public:
    explicit RecoveryMessageParser(const boost::shared_ptr<AudioMemory>& memory)
        : SayMessageParser(RECOVERY_MESSAGE, memory) {}

  protected:
    bool parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                      const GameTime& current) const override;
};

}  // namespace rcsc

#endif
