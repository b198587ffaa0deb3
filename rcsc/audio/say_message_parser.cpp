/*
 * Checks a teammate's say message of one kind and turns it into a record in the shared
 * AudioMemory. check() and parse() both go through run(), which tests sender, size and header,
 * then hands the characters after the header to the kind's parsePayload(); a check passes a null
 * memory. The fields are read into a local record in the order they stand in the message, and no
 * single read is tested. finish() therefore has to come after the last read and before the setter,
 * which keeps a refused message out of the memory.
 */
#include <rcsc/audio/say_message_parser.h>

#include <rcsc/audio/say_payload_reader.h>

namespace rcsc {

namespace {

// A payload read to its end is recorded by `set` (when there is a memory: checking only
// reads); anything left over, or a field that did not read, refuses the message.
template <typename Setter, typename Info>
bool store(const SayPayloadReader& reader, AudioMemory* memory, Setter set, int sender,
           const Info& info, const GameTime& current) {
    // The field reads before this call are not tested one by one, so a bad digit in any of them
    // shows up here. Calling the setter first would record a half-read `info`.
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        (memory->*set)(sender, info, current);
    }
    return true;
}

}  // namespace

// The kind is held by value, while the memory is shared and stays alive as long as the parser
// does. A null memory is allowed here; check() and parse() then return false.
SayMessageParser::SayMessageParser(const SayMessageKind& kind,
                                   const boost::shared_ptr<AudioMemory>& memory)
    : M_kind(kind), M_memory(memory) {}

SayMessageParser::~SayMessageParser() = default;

// The sender 1 and the default time are fillers: 1 passes the range test in run(), and with a null
// memory neither value reaches a setter.
bool SayMessageParser::check(std::string_view message) const {
    // A parser without a memory could not record what it accepts; it accepts nothing, so
    // that a say the dispatcher has checked is recorded whole.
    return M_memory && run(1, message, GameTime(), nullptr);
}

// Runs the very tests of check() again, so calling check() first is not required; here the real
// sender is tested as well, which check() cannot do.
bool SayMessageParser::parse(int sender, std::string_view message, const GameTime& current) {
    return M_memory && run(sender, message, current, M_memory.get());
}

bool SayMessageParser::run(int sender, std::string_view message, const GameTime& current,
                           AudioMemory* memory) const {
    // The tests run left to right: front() on an empty view is undefined, so empty() must stand
    // before it. The size has to match exactly, so a message with one character too many is
    // refused before its payload is read.
    if (sender < 1 || sender > MAX_PLAYER || message.empty() || message.size() != M_kind.length ||
        message.front() != M_kind.header) {
        return false;
    }
    // The view still points at the caller's characters, which must outlive this call; the reader
    // does not leave it. For a message that is a header alone, substr(1) gives an empty payload.
    SayPayloadReader reader(message.substr(1));
    return parsePayload(reader, memory, sender, current);
}

// Position first, then velocity, three characters each: in "b000___" the zeros are the position
// and the underscores the velocity. Swapping the two reads would still use six characters but give
// wrong values.
bool BallMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                     const GameTime& current) const {
    AudioMemory::Ball info;
    reader.readPosition(&info.pos);
    reader.readVelocity(&info.vel);
    return store(reader, memory, &AudioMemory::setBall, sender, info, current);
}

bool PassMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                     const GameTime& current) const {
    AudioMemory::Pass info;
    // The 1 is the lowest number accepted, so a pass to receiver 0 is refused, as is one to
    // receiver 12.
    reader.readUnum(1, &info.receiver);
    reader.readPosition(&info.target);
    return store(reader, memory, &AudioMemory::setPass, sender, info, current);
}

bool InterceptMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                          const GameTime& current) const {
    AudioMemory::Intercept info;
    // One field yields both side and number. Its values run from 0 to 23, two sides with the
    // numbers 0 to 11; 24 is refused. The cycles follow as a field of their own.
    reader.readPlayer(&info.opponent, &info.unum);
    reader.readCount(&info.cycles);
    return store(reader, memory, &AudioMemory::setIntercept, sender, info, current);
}

// The direction is one character after the three of the position. Its 72 values, 0 to 71, are
// steps of 5 degrees round the full circle.
bool GoalieMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                       const GameTime& current) const {
    AudioMemory::Goalie info;
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    return store(reader, memory, &AudioMemory::setGoalie, sender, info, current);
}

bool GoalieAndPlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                                int sender, const GameTime& current) const {
    AudioMemory::GoalieAndPlayer info;
    // The goalie's position comes before the player field. Both positions have the same format, so
    // the reader could not notice a changed order.
    reader.readPosition(&info.goalie_pos);
    reader.readPlayer(&info.player.opponent, &info.player.unum);
    reader.readPosition(&info.player.pos);
    return store(reader, memory, &AudioMemory::setGoalieAndPlayer, sender, info, current);
}

bool OffsideLineMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    AudioMemory::Line info;
    // Same field and record type as the defence line; the setter passed to store() is what keeps
    // the two lines apart.
    reader.readLineX(&info.x);
    return store(reader, memory, &AudioMemory::setOffsideLine, sender, info, current);
}

bool DefenseLineMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    AudioMemory::Line info;
    reader.readLineX(&info.x);
    return store(reader, memory, &AudioMemory::setDefenseLine, sender, info, current);
}

bool WaitRequestMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    // With no fields there is no record to pass, so store() does not fit; its order is kept by
    // hand: finish first, then record if there is a memory.
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setWaitRequest(sender, current);
    }
    return true;
}

bool PassRequestMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    AudioMemory::PassRequest info;
    reader.readPosition(&info.pos);
    return store(reader, memory, &AudioMemory::setPassRequest, sender, info, current);
}

bool DribbleMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                        const GameTime& current) const {
    AudioMemory::Dribble info;
    reader.readPosition(&info.target);
    reader.readCount(&info.cycles);
    return store(reader, memory, &AudioMemory::setDribble, sender, info, current);
}

bool BallGoalieMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                           int sender, const GameTime& current) const {
    AudioMemory::BallGoalie info;
    reader.readPosition(&info.ball_pos);
    reader.readVelocity(&info.ball_vel);
    reader.readPosition(&info.goalie_pos);
    return store(reader, memory, &AudioMemory::setBallGoalie, sender, info, current);
}

namespace {

// The one- and two-player messages: each player is a player field and a position.
bool readPlayers(SayPayloadReader& reader, int size, AudioMemory::Players* info) {
    info->size = size;
    for (int i = 0; i < size; ++i) {
        SayPlayer& player = info->player[i];
        reader.readPlayer(&player.opponent, &player.unum);
        reader.readPosition(&player.pos);
    }
    return reader.finish();
}

}  // namespace

// readPlayers() has already finished the reader, so the record goes to the setter directly and not
// through store().
bool OnePlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                          const GameTime& current) const {
    AudioMemory::Players info;
    if (!readPlayers(reader, 1, &info)) {
        return false;
    }
    if (memory) {
        memory->setPlayers(sender, info, current);
    }
    return true;
}

bool TwoPlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                          const GameTime& current) const {
    // Goes to the same setter as the one- and three-player messages; info.size tells a user of the
    // record how many entries were read.
    AudioMemory::Players info;
    if (!readPlayers(reader, 2, &info)) {
        return false;
    }
    if (memory) {
        memory->setPlayers(sender, info, current);
    }
    return true;
}

bool ThreePlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    AudioMemory::Players info;
    info.size = 3;
    // Loops over the whole array, so its length and the size of 3 set above must stay equal. A
    // coarse player packs side, number and position into three characters, where a player field
    // and a full position take four.
    for (SayPlayer& player : info.player) {
        reader.readCoarsePlayer(&player);
    }
    return store(reader, memory, &AudioMemory::setPlayers, sender, info, current);
}

// Makes a single setter call; that the stamina also becomes the sender's latest one is the work of
// setSelf(), not of this parser.
bool SelfMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                     const GameTime& current) const {
    AudioMemory::Self info;
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    reader.readRatio(&info.stamina);
    return store(reader, memory, &AudioMemory::setSelf, sender, info, current);
}

bool TeammateMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                         const GameTime& current) const {
    AudioMemory::Player info;
    // A lowest number of 1 means that a teammate has to be named by number.
    reader.readUnum(1, &info.unum);
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    return store(reader, memory, &AudioMemory::setTeammate, sender, info, current);
}

bool OpponentMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                         const GameTime& current) const {
    AudioMemory::Player info;
    // Here 0 is let through and stands for an opponent whose number is not known; otherwise the
    // fields match those of a teammate.
    reader.readUnum(0, &info.unum);
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    return store(reader, memory, &AudioMemory::setOpponent, sender, info, current);
}

bool BallPlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                           int sender, const GameTime& current) const {
    AudioMemory::BallPlayer info;
    reader.readPosition(&info.ball_pos);
    reader.readVelocity(&info.ball_vel);
    // The player is the coarse form, in whole metres, while the ball keeps the finer position and
    // velocity fields.
    reader.readCoarsePlayer(&info.player);
    return store(reader, memory, &AudioMemory::setBallPlayer, sender, info, current);
}

bool StaminaMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                        const GameTime& current) const {
    // A bare double serves as the record. The 0.0 stays if the read fails, but store() then
    // refuses the message, so it is not recorded as an empty stamina.
    double stamina = 0.0;
    reader.readRatio(&stamina);
    return store(reader, memory, &AudioMemory::setStamina, sender, stamina, current);
}

bool RecoveryMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                         const GameTime& current) const {
    double recovery = 0.0;
    // Same ratio field as stamina: values up to 5000 stand for 0.0 to 1.0, and 5001 is refused.
    reader.readRatio(&recovery);
    return store(reader, memory, &AudioMemory::setRecovery, sender, recovery, current);
}

}  // namespace rcsc
