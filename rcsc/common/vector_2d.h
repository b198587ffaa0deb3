// A point or a displacement on the pitch, in metres, in the left team's frame.
#ifndef RCSC_COMMON_VECTOR_2D_H
#define RCSC_COMMON_VECTOR_2D_H

#include <cmath>

namespace rcsc {

// Does component-wise arithmetic on x and y, which both start at zero. The binary operators return
// new values, while the compound ones change the object and return it for chaining. Comparing r2()
// values orders lengths without a root: (3, 4) has r() 5 and r2() 25. Equality is exact, so a
// rounding difference makes two points unequal.
struct Vector2D {
    double x = 0.0;
    double y = 0.0;

    constexpr Vector2D() = default;
    constexpr Vector2D(double x_, double y_) : x(x_), y(y_) {}

    double r() const { return std::hypot(x, y); }
    double r2() const { return x * x + y * y; }
    double dist(const Vector2D& p) const { return std::hypot(x - p.x, y - p.y); }

    Vector2D operator+(const Vector2D& v) const { return {x + v.x, y + v.y}; }
    Vector2D operator-(const Vector2D& v) const { return {x - v.x, y - v.y}; }
    Vector2D operator*(double k) const { return {x * k, y * k}; }
    Vector2D& operator+=(const Vector2D& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    Vector2D& operator-=(const Vector2D& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    Vector2D& operator*=(double k) {
        x *= k;
        y *= k;
        return *this;
    }
    bool operator==(const Vector2D& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2D& v) const { return !(*this == v); }
};

}  // namespace rcsc

#endif
