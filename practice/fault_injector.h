// Network faults on the way from the server to the coach.
#ifndef PRACTICE_FAULT_INJECTOR_H
#define PRACTICE_FAULT_INJECTOR_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace practice {

// One datagram on its way to the coach, after the faults.
struct FaultedDatagram {
    std::string text;             // what is sent (without the NUL the transport appends)
    bool sent = true;             // false: dropped, kept only for the record
    const char* fault = nullptr;  // "drop", "duplicate", "reorder", "garble" or null
    std::string original;         // for "garble": the text before
};

// Applies seeded faults to batches of datagrams: each is dropped with probability `drop`,
// else garbled with probability `garble` (one to three bytes flipped, or the text cut
// short), and then sent twice with probability `duplicate`; with probability `reorder` a
// datagram changes places with the next one of its batch. A batch is what the server sends
// at one moment (the replies to one command, the messages of one cycle), so a reordered
// datagram never waits for the next cycle.
//
// The generator is the injector's own: the same seed and the same traffic give the same
// faults, and faults never change the match.
class FaultInjector {
  public:
    FaultInjector(double drop, double duplicate, double reorder, double garble, std::uint32_t seed);

    bool active() const { return M_drop > 0 || M_duplicate > 0 || M_reorder > 0 || M_garble > 0; }

    std::vector<FaultedDatagram> apply(const std::vector<std::string>& batch);

  private:
    bool chance(double p);
    std::string garble(const std::string& text);

    double M_drop;
    double M_duplicate;
    double M_reorder;
    double M_garble;
    std::mt19937 M_rng;
};

}  // namespace practice

#endif
