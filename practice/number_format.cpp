#include "practice/number_format.h"

#include <cstdio>

namespace practice {

void appendReal(std::string& out, double value) {
    // The default stream format of a double is defined as printf's "%g" with precision 6,
    // so printf itself is the faithful reproduction, "-0", "inf" and "nan" included.
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%g", value);
    if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n) < sizeof buffer ? n : sizeof buffer - 1);
    }
}

std::string formatReal(double value) {
    std::string out;
    appendReal(out, value);
    return out;
}

}  // namespace practice
