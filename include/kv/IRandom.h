#pragma once
#include <cstdint>

// A Mersenne Twister generator (MT19937 with its 1998 seeding).
struct IRandom {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the generator is freed and 0 is returned.
    virtual int32_t Release() = 0;
    // "IRND": this object, without a reference added; every other code (0 too) null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Stores the seed; the state is rebuilt from it at the next draw.
    virtual void Seed(uint32_t seed) = 0;
    // The seed last stored.
    virtual uint32_t GetSeed() = 0;
    // The next 32-bit output.
    virtual uint32_t Next() = 0;
    // Next() modulo n; n must be at least 1.
    virtual uint32_t NextBelow(uint32_t n) = 0;
    // a + Next() modulo (b - a), in unsigned arithmetic; b must be greater than a.
    virtual uint32_t NextInRange(uint32_t a, uint32_t b) = 0;

protected:
    virtual ~IRandom() = default;
};
