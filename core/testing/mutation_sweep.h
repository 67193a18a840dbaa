#pragma once
// Damaged copies of a valid file for the tests of every reader: each
// truncation and a fixed-seed set of byte flips, each read with a time and
// a memory ceiling. The sanitizers catch what a damaged input breaks; the
// sweep catches what it costs and what it leaves behind.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kv::core {
class CMemory;
}

namespace kv::test {

struct SMutationSweep {
    uint32_t flips = 400;    // inputs with one to four bytes changed
    uint32_t seed = 1;
    // Bytes the core's memory manager may hold at once above what it held
    // before the input, beyond the valid file's own peak times two.
    uint64_t memorySlack = 1u << 20;
    // A reader that takes longer than this for one input has hung.
    double secondsPerInput = 10;
    // The manager the reader takes its memory from, when it is not the
    // core's static one (a stand-in system object's, say).
    core::CMemory* memory = nullptr;
    // Readers whose memory lives where no manager of the test can be watched
    // (a staged module's) say so; only time is checked for them then.
    bool checkMemory = true;
};

struct SSweepReport {
    uint32_t inputs = 0;
    uint32_t accepted = 0;             // inputs the reader took as sound
    std::vector<std::string> problems; // one line per input that broke a ceiling
};

// Reads the valid file once, then every truncation of it and the flipped
// copies. The reader says whether it accepted the input and must let go of
// everything it took before it returns.
SSweepReport RunMutationSweep(const std::vector<uint8_t>& valid, const SMutationSweep& sweep,
                              const std::function<bool(const std::vector<uint8_t>&)>& read);

// The sweep's damaged inputs themselves, for readers that take a file name
// rather than bytes: every truncation first, then the flips.
std::vector<std::vector<uint8_t>> MutatedInputs(const std::vector<uint8_t>& valid, const SMutationSweep& sweep);

} // namespace kv::test
