// The Tavoraskel team's online coach.

#include "Tavoraskel_coach.h"

#include <rcsc/audio/audio_memory.h>
#include <rcsc/audio/say_message_parser.h>
#include <rcsc/common/logger.h>
#include <rcsc/param/cmd_line_parser.h>
#include <rcsc/param/coach_config.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bounded_sort.h"
#include "team_logo.xpm"

namespace {

// Orders player types fastest first; types whose real top speeds lie within 0.005 of each
// other count as equally fast and go by the cycles they need to reach that speed. This is
// no strict weak ordering (speeds 1.000, 1.004 and 1.008 form a cycle), so it is only used
// with sortBounded().
struct RealSpeedMaxCmp {
    bool operator()(const rcsc::PlayerType* lhs, const rcsc::PlayerType* rhs) const {
        if (std::fabs(lhs->realSpeedMax() - rhs->realSpeedMax()) < 0.005) {
            return lhs->cyclesToReachMaxSpeed() < rhs->cyclesToReachMaxSpeed();
        }
        return lhs->realSpeedMax() > rhs->realSpeedMax();
    }
};

// A say-message parser on `memory`, owned by its shared pointer from the moment it exists.
template <typename Parser>
boost::shared_ptr<rcsc::SayMessageParser> makeParser(
    const boost::shared_ptr<rcsc::AudioMemory>& memory) {
    return boost::shared_ptr<rcsc::SayMessageParser>(new Parser(memory));
}

}  // namespace

SampleCoach::SampleCoach() : rcsc::CoachAgent(), M_team_graphic() {
    boost::shared_ptr<rcsc::AudioMemory> audio_memory(new rcsc::AudioMemory);

    mutableWorld().setAudioMemory(audio_memory);

    addSayMessageParser(makeParser<rcsc::BallMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::PassMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::InterceptMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::GoalieMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::GoalieAndPlayerMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::OffsideLineMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::DefenseLineMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::WaitRequestMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::PassRequestMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::DribbleMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::BallGoalieMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::OnePlayerMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::TwoPlayerMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::ThreePlayerMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::SelfMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::TeammateMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::OpponentMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::BallPlayerMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::StaminaMessageParser>(audio_memory));
    addSayMessageParser(makeParser<rcsc::RecoveryMessageParser>(audio_memory));

    for (int i = 0; i < rcsc::MAX_PLAYER; ++i) {
        M_opponent_player_types[i] = rcsc::Hetero_Default;
    }
}

SampleCoach::~SampleCoach() {}

bool SampleCoach::initImpl(rcsc::CmdLineParser& cmd_parser) {
    bool result = rcsc::CoachAgent::initImpl(cmd_parser);

    if (cmd_parser.failed()) {
        std::cerr << "coach: ***WARNING*** detected unsupported options: ";
        cmd_parser.print(std::cerr);
        std::cerr << std::endl;
    }

    if (!result) {
        return false;
    }

    if (!config().teamGraphicFile().empty()) {
        M_team_graphic.readXpmFile(config().teamGraphicFile().c_str());
    } else {
        // The built-in logo is the same for every coach of the process: cut into tiles once.
        // The tiles are shared, never changed.
        static const rcsc::TeamGraphic S_built_in = [] {
            rcsc::TeamGraphic logo;
            logo.createXpmTiles(team_logo_xpm);
            return logo;
        }();
        M_team_graphic = S_built_in;
        std::cout << M_team_graphic.height() << " - " << M_team_graphic.width() << std::endl;
    }

    return result;
}

void SampleCoach::actionImpl() {
    debugClient().addMessage("Cycle=%ld", world().time().cycle());

    sendTeamGraphic();
    doSubstitute();
    sayPlayerTypes();
}

void SampleCoach::handleServerParam() {}

void SampleCoach::handlePlayerParam() {}

void SampleCoach::handlePlayerType() {}

void SampleCoach::doSubstitute() {
    static bool S_first_substituted = false;

    if (!S_first_substituted && world().time().cycle() == 0) {
        if (world().time().stopped() > 10) {
            doFirstSubstitute();
            S_first_substituted = true;
        }
        return;
    }

    if (world().time().cycle() > 0 && world().gameMode().type() != rcsc::GameMode::PlayOn &&
        !world().gameMode().isPenaltyKickMode()) {
        doSubstituteTiredPlayers();
    }
}

void SampleCoach::doFirstSubstitute() {
    PlayerTypePtrCont candidates;

    // The table goes to std::cerr, as every other line of the coach does, so that a program
    // that hosts the coach and redirects or silences the standard streams gets it with the
    // rest; a stream that takes nothing costs no formatting.
    std::cerr << "id speed step inc  power  stam  karea\n" << std::flush;

    for (int id = 0; id < rcsc::PlayerParam::i().playerTypes(); ++id) {
        const rcsc::PlayerType* param = rcsc::PlayerTypeSet::i().get(id);

        if (!param) {
            std::cerr << config().teamName() << " coach: "
                      << " could not get the player type " << id << std::endl;
            continue;
        }

        if (id == rcsc::Hetero_Default && rcsc::PlayerParam::i().allowMultDefaultType()) {
            for (int i = 0; i < 12; ++i) {
                candidates.push_back(param);
            }
        }

        // At most eleven entries of one type ever leave the pool (the goalie's default entry,
        // one per field player), so entries beyond MAX_PLAYER change no pick: a huge pt_max
        // from the server would only make the pool too big to sort.
        const int entries = std::min(rcsc::PlayerParam::i().ptMax(), rcsc::MAX_PLAYER);
        for (int i = 0; i < entries; ++i) {
            candidates.push_back(param);
        }

        if (std::cerr) {
            // Room for the widest row: six doubles of up to 309 digits before the point.
            char row[2048];
            std::snprintf(row, sizeof(row), " %d %.3f  %2d  %.1f %5.1f %5.1f  %.3f\n", id,
                          param->realSpeedMax(), param->cyclesToReachMaxSpeed(),
                          param->staminaIncMax(),
                          param->getDashPowerToKeepMaxSpeed(param->effortMax()),
                          param->getOneStepStaminaComsumption(), param->kickableArea());
            std::cerr << row << std::flush;
        }
    }

    const std::vector<int> ordered_unum = {11, 2, 3, 10, 9, 6, 4, 5, 7, 8};

    // The goalie keeps the default type.
    if (config().version() >= 14.0) {
        substituteTo(1, rcsc::Hetero_Default);
    }

    for (PlayerTypePtrCont::iterator it = candidates.begin(); it != candidates.end(); ++it) {
        if ((*it)->id() == rcsc::Hetero_Default) {
            candidates.erase(it);
            break;
        }
    }

    for (std::vector<int>::const_iterator unum = ordered_unum.begin(); unum != ordered_unum.end();
         ++unum) {
        const rcsc::GlobalPlayerObject* p = world().teammate(*unum);
        if (p) {
            int type = getFastestType(candidates);
            if (type != rcsc::Hetero_Unknown) {
                substituteTo(*unum, type);
            }
        } else {
            std::cerr << config().teamName() << " coach: "
                      << " teammate " << *unum << " does not exist."
                      << " skip first substitution." << std::endl;
            rcsc::dlog.addText(rcsc::Logger::TEAM,
                               "Tavoraskel_coach: teammate %d does not exist."
                               " skip first substitution.",
                               *unum);
        }
    }
}

void SampleCoach::doSubstituteTiredPlayers() {
    int substitute_count = world().ourSubstituteCount();

    if (substitute_count >= rcsc::PlayerParam::i().subsMax()) {
        return;
    }

    const int half_time = rcsc::ServerParam::i().actualHalfTime();
    // In long: the server's numbers may make the product too big for an int.
    const long normal_time = static_cast<long>(half_time) * rcsc::ServerParam::i().nrNormalHalfs();

    if (world().time().cycle() < normal_time - 500) {
        return;
    }

    rcsc::dlog.addText(rcsc::Logger::TEAM,
                       "Tavoraskel_coach: consider to substitute tired teammates.");

    std::vector<int> tired_teammate_unum;

    for (const rcsc::GlobalPlayerObject* t : world().teammates()) {
        if (t->recovery() < rcsc::ServerParam::i().recoverInit() - 0.002) {
            tired_teammate_unum.push_back(t->unum());
        }
    }

    if (tired_teammate_unum.empty()) {
        rcsc::dlog.addText(rcsc::Logger::TEAM, "Tavoraskel_coach: no tired teammates.");
        return;
    }

    PlayerTypePtrCont candidates;

    for (int id : world().availablePlayerTypeId()) {
        const rcsc::PlayerType* param = rcsc::PlayerTypeSet::i().get(id);
        if (!param) {
            std::cerr << config().teamName() << " coach: " << world().time()
                      << " : Could not get player type. id=" << id << std::endl;
            continue;
        }
        candidates.push_back(param);
    }

    for (int unum : tired_teammate_unum) {
        int type = getFastestType(candidates);
        if (type != rcsc::Hetero_Unknown) {
            substituteTo(unum, type);
            ++substitute_count;
            if (substitute_count >= rcsc::PlayerParam::i().subsMax()) {
                break;
            }
        }
    }
}

void SampleCoach::substituteTo(const int unum, const int type) {
    if (world().time().cycle() > 0 &&
        world().ourSubstituteCount() >= rcsc::PlayerParam::i().subsMax()) {
        std::cerr << "***Warning*** " << config().teamName() << " coach: over the substitution max."
                  << " cannot change the player " << unum << " to type " << type << std::endl;
        return;
    }

    std::vector<int> candidates = world().availablePlayerTypeId();
    if (std::find(candidates.begin(), candidates.end(), type) == candidates.end()) {
        std::cerr << "***ERROR*** " << config().teamName() << " coach: "
                  << " cannot change the player " << unum << " to type " << type << std::endl;
        return;
    }

    doChangePlayerType(unum, type);

    std::cout << config().teamName() << " coach: "
              << "change player " << unum << " to type " << type << std::endl;
}

int SampleCoach::getFastestType(PlayerTypePtrCont& candidates) {
    if (candidates.empty()) {
        return rcsc::Hetero_Unknown;
    }

    sortBounded(candidates.begin(), candidates.end(), RealSpeedMaxCmp());

    PlayerTypePtrCont::iterator best_type = candidates.end();
    double max_speed = 0.0;
    int min_cycle = 100;
    for (PlayerTypePtrCont::iterator it = candidates.begin(); it != candidates.end(); ++it) {
        if (max_speed - 0.01 > (*it)->realSpeedMax()) {
            break;
        }

        if ((*it)->cyclesToReachMaxSpeed() < min_cycle) {
            best_type = it;
            max_speed = (*best_type)->realSpeedMax();
            min_cycle = (*best_type)->cyclesToReachMaxSpeed();
            continue;
        }

        if ((*it)->cyclesToReachMaxSpeed() == min_cycle) {
            // An entry of exactly 100 cycles met before any choice has nothing to be compared
            // with: it is not chosen, as no other entry of 100 cycles or more ever is.
            if (best_type != candidates.end() && (*it)->getOneStepStaminaComsumption() <
                                                     (*best_type)->getOneStepStaminaComsumption()) {
                best_type = it;
                max_speed = (*best_type)->realSpeedMax();
            }
        }
    }

    if (best_type != candidates.end()) {
        int id = (*best_type)->id();
        candidates.erase(best_type);
        return id;
    }

    return rcsc::Hetero_Unknown;
}

void SampleCoach::sayPlayerTypes() {
    if (!config().useFreeform()) {
        return;
    }

    if (!world().canSendFreeform()) {
        return;
    }

    int analyzed_count = 0;

    for (int unum = 1; unum <= rcsc::MAX_PLAYER; ++unum) {
        const int id = world().theirPlayerTypeId(unum);
        if (id != M_opponent_player_types[unum - 1]) {
            M_opponent_player_types[unum - 1] = id;
            if (id != rcsc::Hetero_Unknown) {
                ++analyzed_count;
            }
        }
    }

    // The last report that the server refused, or that got no answer, is made again from
    // the table as it stands now.
    if (analyzed_count == 0 && !isFreeformLost()) {
        return;
    }

    std::string msg;
    msg.reserve(128);

    msg = "(player_types ";

    for (int unum = 1; unum <= rcsc::MAX_PLAYER; ++unum) {
        char buf[8];
        if (std::snprintf(buf, 8, "(%d %d)", unum, M_opponent_player_types[unum - 1]) >= 8) {
            rcsc::dlog.addText(rcsc::Logger::TEAM,
                               "Tavoraskel_coach: the pair of opponent %d is cut to 7 characters",
                               unum);
        }
        msg += buf;
    }

    msg += ")";

    doSayFreeform(msg);

    std::cout << config().teamName() << " coach: " << world().time() << " sent freeform " << msg
              << std::endl;
}

void SampleCoach::sendTeamGraphic() {
    // With nothing the framework would take now (every tile accepted, or the play mode
    // allows none), the walk below would pass over every tile and send nothing.
    if (M_team_graphic.tiles().empty() || !hasTilesToSend(M_team_graphic)) {
        return;
    }

    int count = 0;
    for (rcsc::TeamGraphic::Map::const_reverse_iterator tile = M_team_graphic.tiles().rbegin();
         tile != M_team_graphic.tiles().rend(); ++tile) {
        if (teamGraphicOKSet().find(tile->first) == teamGraphicOKSet().end()) {
            if (!doTeamGraphic(tile->first.first, tile->first.second, M_team_graphic)) {
                break;
            }
            ++count;
        }
    }

    if (count > 0) {
        std::cout << config().teamName() << " coach: " << world().time() << " send team_graphic "
                  << count << " tiles" << std::endl;
    }
}
