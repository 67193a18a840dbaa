#pragma once
#include <cstdint>

#include "core/module_memory.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"

struct IMemory;
struct IFileSystem;
struct IPlugInManager;

namespace kv::core {

// The process-wide system object: owns the plug-in manager and the file
// system, hands out services by four-character code and exact version,
// and serves the log sinks.
class CSystem final : public CCounted<ISystem>, public CAllocated {
public:
    static constexpr int32_t FORMAT_BUFFERS = 8;
    static constexpr int32_t FORMAT_BUFFER_SIZE = 9216;
    static constexpr int32_t LOG_BUFFER_SIZE = 1024;

    // CreateSystem's work: the shared object with one more reference, or a new one.
    static ISystem* Create(int32_t version);
    static CSystem* Instance();

    void* QueryInterface(uint32_t code) override;
    void* GetInterface(uint32_t code, int32_t version) override;
    IRandom* CreateRandom() override;
    [[noreturn]] void FatalError(const char* format, ...) override;
    void Log(const char* format, ...) override;
    void AddLogCallback(LogCallback callback, int32_t user) override;
    void RemoveLogCallback(LogCallback callback, int32_t user) override;
    void DebugLog(int32_t level, const char* format, ...) override;
    TimerFunction GetTimer() override;
    void AddLogListener(ILogListener* listener) override;
    void RemoveLogListener(ILogListener* listener) override;
    const char* Format(const char* format, ...) override;
    INameTable* CreateNameTable() override;

private:
    struct SLogSink {
        SLogSink* next; // toward older sinks
        SLogSink* prev;
        LogCallback callback;
        int32_t user;
        ILogListener* listener;
        bool removed; // unlinked while a walk was serving the list
    };

    CSystem();
    ~CSystem() override;

    void* LookUpPlugIn(uint32_t code, int32_t version);
    void AddSink(LogCallback callback, int32_t user, ILogListener* listener);
    void RemoveSink(SLogSink* sink);
    void DeliverLog(const char* text);

    CBorrowed<IMemory> m_memory; // the process's manager, never destroyed
    CRef<IFileSystem> m_fileSystem;
    CRef<IPlugInManager> m_plugInManager;
    SLogSink m_sinks{};
    int32_t m_logDepth = 0;
    bool m_sinksRemovedInWalk = false;
};

} // namespace kv::core
