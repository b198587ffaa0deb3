// libFuzzer's custom mutator for targets that read server text: one mutation in four puts a
// hostile value in place of one of the input's numbers (see replaceANumber()), the others are
// libFuzzer's own. Parameters and clocks at the integer limits break code, and byte-level
// mutations almost never produce them. Include it in one source file of a fuzz target; it
// defines nothing outside the fuzz build, where there is no libFuzzer to call it.
#ifndef FUZZ_NUMBER_MUTATOR_H
#define FUZZ_NUMBER_MUTATOR_H

#ifdef TAVORASKEL_LIBFUZZER

#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned seed) {
    if (seed % 4 == 0) {
        const std::size_t n = fuzzsupport::replaceANumber(data, size, max_size, seed / 4);
        if (n > 0) {
            return n;
        }
    }
    return LLVMFuzzerMutate(data, size, max_size);
}

#endif

#endif
