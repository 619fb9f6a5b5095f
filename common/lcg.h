// The pseudo-random generator both benchmarks draw from. Its values are part of what the programs
// do (which records the random passes visit, what the memory tests fill and move), so it is this
// exact linear congruential generator and never a library one whose sequence could differ.
#pragma once

#include <cstdint>

struct Lcg {
    std::uint32_t state = 1;  // the state a program starts with
};

inline void reseedLcg(Lcg& generator, std::uint32_t seed)
{
    generator.state = seed;
}

// The largest value the generator gives: its values are 15 bits of the state.
inline constexpr int largestLcgValue = 0x7FFF;

// Advances the state and returns a value from 0 to largestLcgValue.
inline int nextLcgValue(Lcg& generator)
{
    generator.state = generator.state * 1103515245u + 12345u;
    return static_cast<int>((generator.state >> 16) & static_cast<std::uint32_t>(largestLcgValue));
}
