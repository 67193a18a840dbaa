#pragma once
// Basic vocabulary shared by every deliverable: four-character codes,
// result codes and the entry-point signatures that cross module boundaries.

#include <cstdint>

namespace kv {

// A four-character code: the bytes in memory spell the name, the first
// character in the lowest byte. Multi-character literals are not used
// because the compiler orders their bytes the other way round.
constexpr uint32_t FourCC(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

} // namespace kv

enum EngineResult : int32_t {
    RESULT_OK = 0,
    RESULT_UNKNOWN_ERROR = 1,
    RESULT_INVALID_PARAMETER = 2,
    RESULT_CALL_FAILED = 3,
    RESULT_FILE_NOT_FOUND = 4,
    RESULT_OUT_OF_MEMORY = 5,
};

// Elapsed milliseconds from an arbitrary start. Callers keep the low 32 bits
// as an unsigned count and work with differences.
using TimerFunction = int64_t (*)();
