#include "platform/Random.h"

namespace pb::random {
namespace {
std::mt19937_64& Gen() {
    static std::mt19937_64 g{0x5eed};
    return g;
}
}  // namespace

void Seed(uint64_t seed) { Gen().seed(seed); }
std::mt19937_64& Engine() { return Gen(); }

int Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
    return static_cast<int>(d(Gen()));
}

float Range(float min, float max) {
    if (!(max > min)) return min;
    // Draw on 24 bits so both ends can come up, as a float draw of an engine does.
    uint64_t r = Gen()() >> 40;
    float t = static_cast<float>(r) / static_cast<float>((1u << 24) - 1);
    float v = min + (max - min) * t;
    return v > max ? max : v;
}

float Value() { return Range(0.f, 1.f); }
}  // namespace pb::random
