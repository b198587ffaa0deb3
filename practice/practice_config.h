// The practice server's configuration and its command line.
#ifndef PRACTICE_PRACTICE_CONFIG_H
#define PRACTICE_PRACTICE_CONFIG_H

#include <cstdint>
#include <string>
#include <vector>

namespace practice {

// One datagram to lose or damage on purpose: the first whose text contains `text` ('#'
// standing for any integer), at game time `from_cycle` or later, on its way to the coach or
// (`command`) from it.
struct NamedFault {
    enum class Kind { Lose, Damage };
    Kind kind = Kind::Lose;
    bool command = false;
    std::string text;
    long from_cycle = 0;
};

// Everything the practice server can be told on its command line. The defaults are what a
// plain `practice_server` runs: a 2 x 300 s match in real time against the coach of the
// left team on port 6002.
struct PracticeConfig {
    int port = 6002;  // 0: an ephemeral port, printed as "port N"
    std::string team_l = "Tavoraskel";
    std::string team_r = "Sparring";
    int players_delay_ms = 0;  // until then both teams are still connecting
    std::uint32_t seed = 20240601;
    bool synch = false;
    int cycle_ms = 100;           // real-time cycle; also the pace when nobody is waited for
    int synch_bko_sleep_ms = 50;  // the extra sleep of a synch cycle before kick-off
    int synch_timeout_ms = 1250;  // how long a synch cycle waits for the coach's (done)
    double half_time = 300.0;     // seconds, as in server_param
    int nr_normal_halfs = 2;
    int nr_extra_halfs = 0;
    double extra_half_time = 100.0;
    int kick_off_wait = 100;
    int game_over_wait = 100;
    int connect_wait = 300;      // cycles the kick-off waits for the coach at most
    bool wait_for_coach = true;  // hold the kick-off countdown until the coach is there
    int drop_ball_time = 100;
    int subs_max = 3;
    int pt_max = 1;
    bool allow_mult_default_type = false;
    int player_types = 18;
    int say_coach_cnt_max = 128;
    bool players_say = true;  // off: no player says anything (CLang declarations stay)
    int force_version = 0;    // > 0: send every line in this protocol version
    double drop = 0.0;
    double duplicate = 0.0;
    double reorder = 0.0;
    double garble = 0.0;
    int foreign = 0;          // every N cycles a false datagram from another port; 0: never
    bool fault_init = false;  // the faults above touch the init burst too
    std::vector<NamedFault> named_faults;
    long coach_late = 0;  // inits go unanswered until this cycle; the kick-off does not wait
    int race = 0;         // set plays taken between the coach's (think) and its commands,
    long race_from = 0;   // from this cycle on
    std::string record;
    bool summary = false;
    bool quiet = false;
    bool help = false;
};

// Reads `args` (without the program name) into `config`. Options take their value as the
// next argument or after '=' ("--port 0", "--port=0"); booleans accept on/off, 1/0,
// true/false, yes/no; --summary, --quiet and --help stand alone. False with a one-line
// reason in `error` for an unknown option, a missing or malformed value or one out of range.
bool parsePracticeOptions(const std::vector<std::string>& args, PracticeConfig& config,
                          std::string& error);

// The text of --help.
std::string practiceUsage();

}  // namespace practice

#endif
