// Numbers in the text the simulation server sends.
#ifndef PRACTICE_NUMBER_FORMAT_H
#define PRACTICE_NUMBER_FORMAT_H

#include <string>

namespace practice {

// A real number exactly as the server's C++ streams print it with their default settings:
// six significant digits, the shorter of fixed and scientific notation, trailing zeros
// dropped ("52.5", "-0", "2.1e-05", "-9.15095e-288", "125.096", "1.718e+09"). Every real
// number the practice server sends goes through here, so that one rule decides them all.
std::string formatReal(double value);

// The same text, appended to `out`.
void appendReal(std::string& out, double value);

}  // namespace practice

#endif
