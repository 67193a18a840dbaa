/*
 * Feeds a reader damaged copies of a valid file and reports those that cost too much time or
 * memory or change the number of live blocks. The sound file is read first, and its peak sets the
 * memory ceiling for the inputs MutatedInputs makes. Problems are gathered as text instead of
 * failing at once, so one run shows them all.
 */
#include "core/testing/mutation_sweep.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "core/memory.h"

namespace kv::test {

std::vector<std::vector<uint8_t>> MutatedInputs(const std::vector<uint8_t>& valid, const SMutationSweep& sweep)
{
    std::vector<std::vector<uint8_t>> inputs;
    inputs.reserve(valid.size() + sweep.flips);
    // The length stops short of the full size: a file of 3 bytes gives cuts of 0, 1 and 2 bytes.
    for (size_t length = 0; length < valid.size(); ++length)
        inputs.emplace_back(valid.begin(), valid.begin() + std::ptrdiff_t(length));
    // With no byte to change, the remainder by input.size() below would divide by zero.
    if (valid.empty())
        return inputs;
    // The standard fixes this generator's sequence, so a seed gives the same inputs on every run.
    std::mt19937 random(sweep.seed);
    // Counts and lengths are where readers go wrong: besides random bytes,
    // flips write the values that sit at the edges of their ranges.
    static const uint8_t EDGES[] = {0x00, 0xFF, 0x7F, 0x80, 0x01, 0xFE};
    for (uint32_t i = 0; i < sweep.flips; ++i) {
        std::vector<uint8_t> input = valid;
        const uint32_t changes = 1 + random() % 4;
        for (uint32_t c = 0; c < changes; ++c) {
            uint8_t& byte = input[random() % input.size()];
            const uint32_t kind = random() % 3;
            // One change in three writes an edge value, which may equal the byte already there.
            // The others flip with 1 to 255, not 0, so that step does change the byte.
            if (kind == 0)
                byte = EDGES[random() % std::size(EDGES)];
            else
                byte ^= uint8_t(1 + random() % 255);
        }
        inputs.push_back(std::move(input));
    }
    return inputs;
}

SSweepReport RunMutationSweep(const std::vector<uint8_t>& valid, const SMutationSweep& sweep,
                              const std::function<bool(const std::vector<uint8_t>&)>& read)
{
    core::CMemory& memory = sweep.memory ? *sweep.memory : core::StaticMemory();
    SSweepReport report;
    // What the sound file takes sets the scale for the damaged ones.
    memory.ResetPeak();
    const uint64_t liveBefore = memory.GetLiveBytes();
    if (!read(valid))
        report.problems.push_back("the valid file is refused");
    const uint64_t validCost = memory.GetPeakBytes() - liveBefore;
    // A valid file that peaks at 300000 bytes, with the default slack of 1048576, allows 1648576
    // bytes.
    const uint64_t ceiling = 2 * validCost + sweep.memorySlack;

    const std::vector<std::vector<uint8_t>> inputs = MutatedInputs(valid, sweep);
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::vector<uint8_t>& input = inputs[i];
        // Relies on the cuts coming first: for a valid file of 3 bytes, index 2 is "cut at 2" and
        // index 5 is "flip set 2".
        const std::string what = i < valid.size() ? "cut at " + std::to_string(input.size())
                                                  : "flip set " + std::to_string(i - valid.size());
        // Taken anew for each input, so blocks one input leaves behind are not charged to the
        // next.
        const int32_t blocks = memory.GetLiveBlocks();
        const uint64_t live = memory.GetLiveBytes();
        memory.ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        report.accepted += read(input) ? 1 : 0;
        ++report.inputs;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds > sweep.secondsPerInput)
            report.problems.push_back(what + ": took " + std::to_string(seconds) + " s");
        if (!sweep.checkMemory)
            continue;
        if (memory.GetPeakBytes() - live > ceiling)
            report.problems.push_back(what + ": held " + std::to_string(memory.GetPeakBytes() - live) +
                                      " bytes at once (the valid file: " + std::to_string(validCost) + ")");
        // A count that fell is reported too, as a negative number.
        if (memory.GetLiveBlocks() != blocks)
            report.problems.push_back(what + ": " + std::to_string(memory.GetLiveBlocks() - blocks) +
                                      " blocks left behind");
    }
    return report;
}

} // namespace kv::test
