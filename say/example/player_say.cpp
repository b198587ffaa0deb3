// A player's say of its stamina and recovery, built from its body sense: the worked example
// of say-messages.md, which quotes this file whole. Build it against the installed header
// with CMake (find_package(TavoraskelSay), target TavoraskelSay::say) or with
//   c++ -std=c++11 $(pkg-config --cflags tavoraskel-say) player_say.cpp -o player_say
//
// `player_say [STAMINA_INC_MAX [HALF_CYCLES]]` reads what a player hears from the server, one
// message a line, and after each body sense writes the say the player sends. STAMINA_INC_MAX
// is that of the player's type (45, the default type's), HALF_CYCLES the length of a half
// (3000).
#include <tavoraskel/say.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

// The numbers the recovery depends on: the server's (server_param) and the player type's.
struct StaminaRules {
    double stamina_max;      // 8000
    double recover_dec_thr;  // 0.3
    double recover_dec;      // 0.002
    double recover_min;      // 0.5
    double stamina_inc_max;  // of the player's type
};

// The server never shows a player its recovery: the player follows it by the server's rule.
// At the end of each cycle, after the cycle's dash, the server lowers the recovery by
// recover_dec (down to recover_min) if the stamina is at or below recover_dec_thr *
// stamina_max; then it adds recovery * stamina_inc_max to the stamina (up to stamina_max, and
// no more than the capacity left). The body sense shows the stamina after that addition.
class RecoveryTracker {
  public:
    explicit RecoveryTracker(const StaminaRules& rules)
        : M_rules(rules), M_recovery(1.0), M_capacity(-1.0) {}

    // The server sets the recovery back to 1.0 at the kick-off of each normal half and when
    // it changes the player's type.
    void reset() { M_recovery = 1.0; }

    // One body sense: the first and third numbers of its (stamina STAMINA EFFORT CAPACITY).
    void update(double stamina, double capacity) {
        // Had the server lowered the recovery, it added this much; had it not, it added more.
        // So the stamina it looked at was at or below the line exactly when the stamina seen
        // less this is. (At stamina_max the addition was cut, and the stamina well above it.)
        const double lowered = std::max(M_recovery - M_rules.recover_dec, M_rules.recover_min);
        double added = lowered * M_rules.stamina_inc_max;
        if (M_capacity >= 0.0) {
            added = std::min(added, M_capacity);
        }
        if (stamina < M_rules.stamina_max &&
            stamina - added <= M_rules.recover_dec_thr * M_rules.stamina_max) {
            M_recovery = lowered;
        }
        M_capacity = capacity;
    }

    double recovery() const { return M_recovery; }

  private:
    StaminaRules M_rules;
    double M_recovery;
    double M_capacity;  // what was left after the last body sense; negative: no limit known
};

// The stamina and capacity of a body sense: "(sense_body T ... (stamina S E C) ...)".
bool readStamina(const std::string& line, double* stamina, double* capacity) {
    const std::string::size_type at = line.find("(stamina ");
    double effort = 0.0;
    return line.compare(0, 12, "(sense_body ") == 0 && at != std::string::npos &&
           std::sscanf(line.c_str() + at, "(stamina %lf %lf %lf)", stamina, &effort, capacity) == 3;
}

int main(int argc, char** argv) {
    StaminaRules rules = {8000.0, 0.3, 0.002, 0.5, 45.0};
    int half_cycles = 3000;
    if (argc > 1) {
        rules.stamina_inc_max = std::atof(argv[1]);
    }
    if (argc > 2) {
        half_cycles = std::atoi(argv[2]);
    }
    RecoveryTracker tracker(rules);
    std::string line;
    while (std::getline(std::cin, line)) {
        int time = 0;
        char side = 0;
        double stamina = 0.0;
        double capacity = 0.0;
        if (std::sscanf(line.c_str(), "(hear %d referee kick_off_%c)", &time, &side) == 2) {
            if (time == half_cycles) {  // the second half starts; not after a goal
                tracker.reset();
            }
        } else if (readStamina(line, &stamina, &capacity)) {
            tracker.update(stamina, capacity);
            tavoraskel_say::SayBuilder say;
            say.append(tavoraskel_say::buildStaminaMessage(stamina, rules.stamina_max));
            say.append(tavoraskel_say::buildRecoveryMessage(tracker.recovery()));
            std::cout << "(say " << say.str() << ")" << std::endl;
        }
    }
    return 0;
}
