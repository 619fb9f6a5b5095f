// Optimiser barriers for the timed loops: they make the compiler keep every iteration and every
// memory operation without adding a single instruction to what is timed.
//
// Each barrier is an empty inline-assembly statement. It emits nothing, but the compiler cannot
// see through it: a value passed as an in-out register operand counts as changed by it, so a loop
// over that value can neither be folded to its end value nor have iterations merged or dropped;
// the "memory" clobber counts all memory as read and written, so repeated identical stores or
// library calls cannot be merged, hoisted or dropped across it. The operand constraint names the
// register file the value already lives in, so not even a register move is needed.
#pragma once

#include <cstdint>

#if !defined(__GNUC__) && !defined(__clang__)
#error "the timed loops need a compiler with GNU-style inline assembly for their barriers"
#endif

inline void hideFromOptimizer(std::int32_t& value)
{
    asm volatile("" : "+r"(value));
}

inline void hideFromOptimizer(std::uint32_t& value)
{
    asm volatile("" : "+r"(value));
}

inline void hideFromOptimizer(double& value)
{
#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2_MATH__))
    asm volatile("" : "+x"(value));  // an SSE register, where scalar double arithmetic happens
#elif defined(__aarch64__)
    asm volatile("" : "+w"(value));  // a SIMD/floating-point register
#elif defined(__riscv) && defined(__riscv_flen) && __riscv_flen >= 64
    asm volatile("" : "+f"(value));
#else
    // No floating-point register constraint known here: a memory operand is always correct,
    // but costs a store and a reload per iteration. Add the processor above before trusting
    // its floating-point figures.
    asm volatile("" : "+m"(value));
#endif
}

inline void compilerMemoryBarrier()
{
    asm volatile("" ::: "memory");
}
