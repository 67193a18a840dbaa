#pragma once
#include <cstdint>

// A Mersenne Twister generator (MT19937 with its 1998 seeding).
struct IRandom {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual void Seed(uint32_t seed) = 0;
    virtual uint32_t GetSeed() = 0;
    virtual uint32_t Next() = 0;
    virtual uint32_t NextBelow(uint32_t n) = 0;
    virtual uint32_t NextInRange(uint32_t a, uint32_t b) = 0;

protected:
    virtual ~IRandom() = default;
};
