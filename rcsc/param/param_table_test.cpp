#include <rcsc/param/param_table.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace rcsc {
namespace {

std::string printfG(double value) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", value);
    return buf;
}

// The server prints its parameters with "%g"; what the coach prints of a table must read the
// same, digit for digit: the rounding ties, the switch to exponents, the subnormals, -0.
TEST(FormatRealValue, WritesWhatPrintfsGWrites) {
    for (double v : {0.0, -0.0, 0.5, 1e-05, 0.0001, 2.5e-05, 100000.0, 999999.5, 1e6, 123456.5,
                     -0.0041, 4.94066e-324, std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        EXPECT_EQ(formatRealValue(v), printfG(v)) << v;
    }
    std::mt19937_64 rng(20240601);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t bits = rng();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof(any));
        const double decimal = static_cast<double>(rng() % 20000000) / std::pow(10.0, rng() % 12);
        for (double v : {any, decimal}) {
            if (std::isfinite(v)) {
                ASSERT_EQ(formatRealValue(v), printfG(v)) << v;
            }
        }
    }
}

}  // namespace
}  // namespace rcsc
