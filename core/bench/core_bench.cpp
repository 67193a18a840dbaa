// The memory manager and the name table against the standard library, and
// a memory stream written four bytes at a time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/memory.h"
#include "core/name_table.h"
#include "kv/IStream.h"

namespace {

void ManagerAllocFree(benchmark::State& state)
{
    IMemory& memory = kv::core::StaticMemory();
    const auto size = uint32_t(state.range(0));
    for (auto _ : state) {
        void* data = memory.Alloc(size);
        benchmark::DoNotOptimize(data);
        memory.Free(data);
    }
}

// Plain malloc and free; the manager above pays for its fill as well.
void MallocFree(benchmark::State& state)
{
    const auto size = size_t(state.range(0));
    for (auto _ : state) {
        void* data = malloc(size);
        benchmark::DoNotOptimize(data);
        free(data);
    }
}

std::vector<std::string> MakeNames()
{
    std::vector<std::string> names;
    names.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        names.push_back("Data/Some/Folder/file" + std::to_string(i) + ".kvx");
    return names;
}

void NameTableIntern(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    for (auto _ : state) {
        kv::core::CNameTable* table = kv::core::CNameTable::Create();
        for (const std::string& name : names)
            benchmark::DoNotOptimize(table->Intern(name.c_str(), 0));
        table->Destroy();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

void UnorderedSetInsert(benchmark::State& state)
{
    const std::vector<std::string> names = MakeNames();
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const std::string& name : names)
            benchmark::DoNotOptimize(set.insert(name));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

// A stream of grow step 4096 filled with 32-bit values up to the size in MiB.
void MemoryStreamWriteInts(benchmark::State& state)
{
    IMemory& memory = kv::core::StaticMemory();
    const int64_t count = state.range(0) * (1 << 20) / 4;
    for (auto _ : state) {
        IStream* stream = memory.CreateMemoryStream(0, 4096, "bench");
        for (int64_t i = 0; i < count; ++i)
            stream->WriteInt(int32_t(i));
        benchmark::DoNotOptimize(stream->GetContent());
        stream->Release();
    }
    state.SetBytesProcessed(state.iterations() * count * 4);
}

} // namespace

BENCHMARK(ManagerAllocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(MallocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);
BENCHMARK(NameTableIntern)->Unit(benchmark::kMillisecond);
BENCHMARK(UnorderedSetInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryStreamWriteInts)->Arg(3)->Arg(6)->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
