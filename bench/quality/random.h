// random.h — the bench's random numbers, the same on every compiler.
//
//   Random(seed)     uniform() in [0, 1), normal() with mean 0 and deviation 1, below(n)
//
// std::mt19937 is fixed by the standard, its distributions are not, so uniform and normal
// numbers are made here from its raw output (normal by the Box-Muller transform).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace quality {

class Random {
public:
    explicit Random(std::uint32_t seed) : engine_(seed) {}

    double uniform() { return (engine_() >> 8) * (1.0 / 16777216.0); }

    double uniform(double low, double high) { return low + (high - low) * uniform(); }

    int below(int n) { return static_cast<int>(uniform() * n); }

    double normal() {
        if (hasSpare_) {
            hasSpare_ = false;
            return spare_;
        }
        const double u = 1.0 - uniform(), v = uniform();
        const double radius = std::sqrt(-2.0 * std::log(u)), angle = 6.283185307179586 * v;
        spare_ = radius * std::sin(angle);
        hasSpare_ = true;
        return radius * std::cos(angle);
    }

private:
    std::mt19937 engine_;
    double spare_ = 0;
    bool hasSpare_ = false;
};

}  // namespace quality
