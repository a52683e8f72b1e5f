#pragma once
// The game's one random source, seeded from --seed so a headless run repeats exactly.
// Whole-number draws include the lower and exclude the upper bound; real draws include both.
#include <cstdint>
#include <random>

namespace pb::random {

void Seed(uint64_t seed);
// [min, max) for whole numbers; returns min when max <= min.
int Range(int min, int max);
// [min, max] for reals; returns min when max <= min.
float Range(float min, float max);
// [0, 1]
float Value();
std::mt19937_64& Engine();

}  // namespace pb::random
