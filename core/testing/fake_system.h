#pragma once
// A stand-in system object for tests that drive a module's code without the
// core library: it hands out a memory manager of its own, the fake file
// system and whatever else the test offers. Given a real system object it
// stands in front of that one instead, answering only what the test offers
// and passing everything else on.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/memory.h"
#include "core/testing/fake_file_system.h"
#include "kv/ISystem.h"

namespace kv::test {

class CFakeSystem : public ISystem {
public:
    // What GetInterface answers for one code and version; the object it
    // returns carries the reference for the caller.
    using OfferFunction = std::function<void*()>;

    // Without a real system object: "IMEM" 1 gives memory, "FSYS" 1 the fake
    // file system, each with a reference added.
    CFakeSystem();
    explicit CFakeSystem(ISystem* real);

    // Served ahead of anything else.
    void Offer(uint32_t code, int32_t version, OfferFunction offer) { m_offers[{code, version}] = std::move(offer); }

    core::CMemory memory;
    CFakeFileSystem fileSystem;
    // Codes GetInterface answers with null, whatever is offered.
    std::set<uint32_t> withheld;
    // Log lines, when there is no real system object to take them.
    std::vector<std::string> log;

    int32_t AddRef() override { return m_real ? m_real->AddRef() : 1; }
    int32_t Release() override { return m_real ? m_real->Release() : 1; }
    void* QueryInterface(uint32_t code) override { return m_real ? m_real->QueryInterface(code) : nullptr; }
    void* GetInterface(uint32_t code, int32_t version) override;
    IRandom* CreateRandom() override { return m_real ? m_real->CreateRandom() : nullptr; }
    // Ends the process as the real system object does.
    [[noreturn]] void FatalError(const char* format, ...) override;
    // A text that holds a line end fails the test: log texts have none.
    void Log(const char* format, ...) override;
    void AddLogCallback(LogCallback callback, int32_t user) override;
    void RemoveLogCallback(LogCallback callback, int32_t user) override;
    void DebugLog(int32_t, const char*, ...) override {}
    TimerFunction GetTimer() override { return m_real ? m_real->GetTimer() : nullptr; }
    void AddLogListener(ILogListener* listener) override;
    void RemoveLogListener(ILogListener* listener) override;
    const char* Format(const char*, ...) override { return ""; }
    INameTable* CreateNameTable() override { return m_real ? m_real->CreateNameTable() : nullptr; }

private:
    ISystem* m_real = nullptr;
    std::map<std::pair<uint32_t, int32_t>, OfferFunction> m_offers;
};

} // namespace kv::test
