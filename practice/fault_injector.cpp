/*
 * Takes a batch through two passes: the first swaps neighbours in a list of pointers, the second
 * walks the new order and drops, garbles or doubles each datagram. All draws come from one
 * generator, so adding, removing or moving a draw changes the faults that follow it for the same
 * seed.
 */
#include "practice/fault_injector.h"

#include <utility>

namespace practice {

FaultInjector::FaultInjector(double drop, double duplicate, double reorder, double garble,
                             std::uint32_t seed)
    : M_drop(drop),
      M_duplicate(duplicate),
      M_reorder(reorder),
      M_garble(garble),
      M_rng(seed ^ 0xfa17fa17u) {}

bool FaultInjector::chance(double p) {
    // A fault switched off uses up no random number, so it does not shift the draws of the others.
    if (p <= 0.0) {
        return false;
    }
    std::uniform_real_distribution<double> u(0.0, 1.0);
    return u(M_rng) < p;
}

std::string FaultInjector::garble(const std::string& text) {
    std::string out = text;
    if (out.empty()) {
        return out;
    }
    std::uniform_int_distribution<std::size_t> where(0, out.size() - 1);
    if (chance(0.5)) {
        // The new length is 0 to size - 1, so the cut always removes something and may leave an
        // empty text.
        out.resize(where(M_rng));  // cut short
        return out;
    }
    std::uniform_int_distribution<int> count(1, 3);
    std::uniform_int_distribution<int> bits(1, 255);
    for (int n = count(M_rng); n > 0; --n) {
        char& c = out[where(M_rng)];
        // Never a NUL: a garbled datagram still ends with the server's one NUL only.
        unsigned char flipped = 0;
        while (flipped == 0) {
            flipped = static_cast<unsigned char>(static_cast<unsigned char>(c) ^
                                                 static_cast<unsigned char>(bits(M_rng)));
        }
        c = static_cast<char>(flipped);
    }
    return out;
}

std::vector<FaultedDatagram> FaultInjector::apply(const std::vector<std::string>& batch) {
    std::vector<const std::string*> order;
    std::vector<bool> late(batch.size(), false);
    order.reserve(batch.size());
    for (const std::string& text : batch) {
        order.push_back(&text);
    }
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        if (chance(M_reorder)) {
            std::swap(order[i], order[i + 1]);
            late[i + 1] = true;
            // Skips the pair just swapped, so a datagram moves by one place at most: a, b, c with
            // a swap at 0 gives b, a, c, and a stays there.
            ++i;
        }
    }

    std::vector<FaultedDatagram> out;
    out.reserve(batch.size() + 2);
    for (std::size_t i = 0; i < order.size(); ++i) {
        FaultedDatagram d;
        d.text = *order[i];
        if (late[i]) {
            d.fault = "reorder";
        }
        if (chance(M_drop)) {
            // A record holds one fault name, so a drop replaces an earlier "reorder".
            d.sent = false;
            d.fault = "drop";
            out.push_back(std::move(d));
            continue;
        }
        if (chance(M_garble)) {
            d.original = d.text;
            d.text = garble(d.original);
            d.fault = "garble";
        }
        const bool twice = chance(M_duplicate);
        out.push_back(d);
        if (twice) {
            d.fault = "duplicate";
            out.push_back(std::move(d));
        }
    }
    return out;
}

}  // namespace practice
