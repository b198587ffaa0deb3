/*
 * Converts between angles in degrees and vectors, and folds angles into a single turn.
 */
#include "practice/sim_objects.h"

#include <cmath>

namespace practice {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double normalizeAngle(double degrees) {
    if (!std::isfinite(degrees)) {
        return 0.0;
    }
    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 630 gives
    // 270, then -90.
    double a = std::fmod(degrees, 360.0);
    if (a > 180.0) {
        a -= 360.0;
    } else if (a <= -180.0) {
        a += 360.0;
    }
    return a;
}

double directionOf(const Vector2D& v) {
    if (v.x == 0.0 && v.y == 0.0) {
        return 0.0;
    }
    return std::atan2(v.y, v.x) * 180.0 / kPi;
}

Vector2D unitVector(double degrees) {
    const double r = degrees * kPi / 180.0;
    return {std::cos(r), std::sin(r)};
}

}  // namespace practice
