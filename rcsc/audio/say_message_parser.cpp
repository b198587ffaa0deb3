#include <rcsc/audio/say_message_parser.h>

#include <rcsc/audio/say_payload_reader.h>

namespace rcsc {

SayMessageParser::SayMessageParser(const SayMessageKind& kind,
                                   const boost::shared_ptr<AudioMemory>& memory)
    : M_kind(kind), M_memory(memory) {}

SayMessageParser::~SayMessageParser() = default;

bool SayMessageParser::check(std::string_view message) const {
    // A parser without a memory could not record what it accepts; it accepts nothing, so
    // that a say the dispatcher has checked is recorded whole.
    return M_memory && run(1, message, GameTime(), nullptr);
}

bool SayMessageParser::parse(int sender, std::string_view message, const GameTime& current) {
    return M_memory && run(sender, message, current, M_memory.get());
}

bool SayMessageParser::run(int sender, std::string_view message, const GameTime& current,
                           AudioMemory* memory) const {
    if (sender < 1 || sender > MAX_PLAYER || message.empty() || message.size() != M_kind.length ||
        message.front() != M_kind.header) {
        return false;
    }
    SayPayloadReader reader(message.substr(1));
    return parsePayload(reader, memory, sender, current);
}

bool BallMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                     const GameTime& current) const {
    AudioMemory::Ball info;
    reader.readPosition(&info.pos);
    reader.readVelocity(&info.vel);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setBall(sender, info, current);
    }
    return true;
}

bool PassMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                     const GameTime& current) const {
    AudioMemory::Pass info;
    reader.readUnum(1, &info.receiver);
    reader.readPosition(&info.target);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setPass(sender, info, current);
    }
    return true;
}

bool InterceptMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                          const GameTime& current) const {
    AudioMemory::Intercept info;
    reader.readPlayer(&info.opponent, &info.unum);
    reader.readCount(&info.cycles);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setIntercept(sender, info, current);
    }
    return true;
}

bool GoalieMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                       const GameTime& current) const {
    AudioMemory::Goalie info;
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setGoalie(sender, info, current);
    }
    return true;
}

bool GoalieAndPlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                                int sender, const GameTime& current) const {
    AudioMemory::GoalieAndPlayer info;
    reader.readPosition(&info.goalie_pos);
    reader.readPlayer(&info.player.opponent, &info.player.unum);
    reader.readPosition(&info.player.pos);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setGoalieAndPlayer(sender, info, current);
    }
    return true;
}

bool OffsideLineMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    AudioMemory::Line info;
    reader.readLineX(&info.x);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setOffsideLine(sender, info, current);
    }
    return true;
}

bool DefenseLineMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
    AudioMemory::Line info;
    reader.readLineX(&info.x);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setDefenseLine(sender, info, current);
    }
    return true;
}

bool WaitRequestMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                            int sender, const GameTime& current) const {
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
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setPassRequest(sender, info, current);
    }
    return true;
}

bool DribbleMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                        const GameTime& current) const {
    AudioMemory::Dribble info;
    reader.readPosition(&info.target);
    reader.readCount(&info.cycles);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setDribble(sender, info, current);
    }
    return true;
}

bool BallGoalieMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                           int sender, const GameTime& current) const {
    AudioMemory::BallGoalie info;
    reader.readPosition(&info.ball_pos);
    reader.readVelocity(&info.ball_vel);
    reader.readPosition(&info.goalie_pos);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setBallGoalie(sender, info, current);
    }
    return true;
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
    for (SayPlayer& player : info.player) {
        reader.readCoarsePlayer(&player);
    }
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setPlayers(sender, info, current);
    }
    return true;
}

bool SelfMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                     const GameTime& current) const {
    AudioMemory::Self info;
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    reader.readRatio(&info.stamina);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setSelf(sender, info, current);
    }
    return true;
}

bool TeammateMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                         const GameTime& current) const {
    AudioMemory::Player info;
    reader.readUnum(1, &info.unum);
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setTeammate(sender, info, current);
    }
    return true;
}

bool OpponentMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                         const GameTime& current) const {
    AudioMemory::Player info;
    reader.readUnum(0, &info.unum);
    reader.readPosition(&info.pos);
    reader.readDirection(&info.body);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setOpponent(sender, info, current);
    }
    return true;
}

bool BallPlayerMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory,
                                           int sender, const GameTime& current) const {
    AudioMemory::BallPlayer info;
    reader.readPosition(&info.ball_pos);
    reader.readVelocity(&info.ball_vel);
    reader.readCoarsePlayer(&info.player);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setBallPlayer(sender, info, current);
    }
    return true;
}

bool StaminaMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                        const GameTime& current) const {
    double stamina = 0.0;
    reader.readRatio(&stamina);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setStamina(sender, stamina, current);
    }
    return true;
}

bool RecoveryMessageParser::parsePayload(SayPayloadReader& reader, AudioMemory* memory, int sender,
                                         const GameTime& current) const {
    double recovery = 0.0;
    reader.readRatio(&recovery);
    if (!reader.finish()) {
        return false;
    }
    if (memory) {
        memory->setRecovery(sender, recovery, current);
    }
    return true;
}

}  // namespace rcsc
