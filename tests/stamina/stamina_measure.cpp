// stamina_measure [STEM...]: runs the coach's stamina model over real-server captures in
// tests/fixtures/ and prints, per capture and team, how far it is from the game log's truth:
// first with the opponents' types as the truth gives them, then as the coach identifies them.
#include "tests/support/stamina_practice_replay.h"
#include "tests/support/stamina_replay.h"

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: stamina_measure [STEM...]           the captures (all four with a game log)\n"
    "       stamina_measure --practice SEED...  practice matches of silent players\n"
    "       stamina_measure --from CYCLE [--practice SEED... | STEM...]\n"
    "                                           a coach that joins at CYCLE\n"
    "       stamina_measure --late [STEM...]    joins in play, in a set play, after half time\n"
    "       stamina_measure --trace SIDE UNUM FROM TO (STEM | --practice SEED)\n";

// stamina_measure --trace SIDE UNUM FROM TO STEM (or ... TO --practice SEED): every view of
// one player, with the step the model saw and its estimate against the truth.
int run(std::vector<std::string> stems) {
    if (!stems.empty() && (stems[0] == "--help" || stems[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (!stems.empty() && stems[0] == "--trace" &&
        (stems.size() == 6 || (stems.size() == 7 && stems[5] == "--practice"))) {
        testsupport::StaminaTrace trace;
        trace.side = stems[1].empty() ? 'l' : stems[1][0];
        trace.unum = std::stoi(stems[2]);
        trace.from = std::stol(stems[3]);
        trace.to = std::stol(stems[4]);
        trace.os = &std::cout;
        if (stems.size() == 6) {
            testsupport::replayStamina(stems[5], true, &trace);
        } else {
            testsupport::replayStaminaPractice(static_cast<std::uint32_t>(std::stoul(stems[6])),
                                               true, &trace);
        }
        return 0;
    }
    // stamina_measure --from CYCLE ...: a coach that joins at CYCLE; --late [STEM...]: one that
    // joins in play, in a set play and in the second half (testsupport::lateStarts).
    long from = 0;
    bool late = false;
    if (stems.size() >= 2 && stems[0] == "--from") {
        from = std::stol(stems[1]);
        stems.erase(stems.begin(), stems.begin() + 2);
    } else if (!stems.empty() && stems[0] == "--late") {
        late = true;
        stems.erase(stems.begin());
    }
    if (!stems.empty() && stems[0] == "--practice") {
        // stamina_measure [--from CYCLE] --practice SEED...: whole practice matches of silent
        // players.
        for (const bool truth_types : {true, false}) {
            for (std::size_t i = 1; i < stems.size(); ++i) {
                testsupport::printStaminaScore(
                    std::cout, testsupport::replayStaminaPractice(
                                   static_cast<std::uint32_t>(std::stoul(stems[i])), truth_types,
                                   nullptr, from));
            }
        }
        return 0;
    }
    if (stems.empty()) {
        stems = {"rcss19-ht200", "opp-s101", "stam-s411", "stam-s522"};
    }
    if (late) {
        for (const std::string& stem : stems) {
            for (const testsupport::LateStart& start : testsupport::lateStarts(stem)) {
                for (const bool truth_types : {true, false}) {
                    std::cout << "# " << stem << ": joins " << start.kind << " at " << start.cycle
                              << "\n";
                    testsupport::printStaminaScore(
                        std::cout,
                        testsupport::replayStamina(stem, truth_types, nullptr, {}, start.cycle));
                }
            }
        }
        return 0;
    }
    if (from > 0) {
        for (const bool truth_types : {true, false}) {
            for (const std::string& stem : stems) {
                testsupport::printStaminaScore(
                    std::cout, testsupport::replayStamina(stem, truth_types, nullptr, {}, from));
            }
        }
        return 0;
    }
    for (const bool truth_types : {true, false}) {
        for (const std::string& stem : stems) {
            testsupport::printStaminaScore(std::cout,
                                           testsupport::replayStamina(stem, truth_types));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::logic_error&) {
        std::cerr << "stamina_measure: a number does not read where one belongs\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        // A capture that is not there, or does not read.
        std::cerr << "stamina_measure: " << e.what() << "\n";
        return 2;
    }
}
