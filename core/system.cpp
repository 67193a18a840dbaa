#include "core/system.h"

#include <cstdarg>
#include <cstdio>

#include "core/memory.h"
#include "core/name_table.h"
#include "core/random.h"
#include "core/streams_seam.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IPlugInManager.h"
#include "kv/PlugIn.h"
#include "platform/os/os.h"

namespace kv::core {

// The first slots every interface object has, whatever its own interface.
// Outside the unnamed namespace on purpose: a type private to this file that
// nothing derives from would let the compiler bind the calls to its pure slots.
struct IReferenceSlots {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;

protected:
    virtual ~IReferenceSlots() = default;
};

namespace {

CSystem* s_instance = nullptr;

char s_formatBuffers[CSystem::FORMAT_BUFFERS][CSystem::FORMAT_BUFFER_SIZE];
int32_t s_formatIndex = 0;

// A plug-in object goes once through AddRef and Release, a net change of
// zero. Plug-in objects share the slot layout, not a C++ base class, so the
// sanitizer's dynamic-type check does not apply to this call.
__attribute__((no_sanitize("vptr"))) void TouchReference(void* object)
{
    auto* slots = static_cast<IReferenceSlots*>(object);
    slots->AddRef();
    slots->Release();
}

// The held object with a reference added for the caller, or null.
template <class T>
T* Shared(const CRef<T>& held)
{
    if (held)
        held->AddRef();
    return held.Get();
}

// One fixed entry, so that every holder of the timer sees the same clock.
int64_t SystemTimer()
{
    return os::Milliseconds();
}

} // namespace

ISystem* CSystem::Create(int32_t version)
{
    if (version != 2)
        return nullptr;
    if (s_instance) {
        s_instance->AddRef();
        return s_instance;
    }
    // A failed allocation gives null and leaves the process-wide pointer null.
    return new CSystem();
}

CSystem* CSystem::Instance()
{
    return s_instance;
}

CSystem::CSystem()
{
    // The plug-in manager and the file system look the system object up
    // while they are made: publish it first.
    s_instance = this;
    m_sinks.next = &m_sinks;
    m_sinks.prev = &m_sinks;
    m_memory = StaticMemory().SetReporter(this);
    // The file system asks for the plug-in manager while it is made. Each
    // member keeps the reference its object was made with; lookups hand out
    // references of their own.
    m_plugInManager.Reset(NewPlugInManager(this));
    m_fileSystem.Reset(NewFileSystem(this));
    if (m_plugInManager)
        m_plugInManager->Init();
}

CSystem::~CSystem()
{
    // The file system goes first, so that archive handlers made by modules
    // are released while their modules are still loaded. Each member is
    // empty before its object goes, so lookups made meanwhile find nothing.
    m_fileSystem.Reset();
    m_plugInManager.Reset();
    while (m_sinks.next != &m_sinks) {
        SLogSink* sink = m_sinks.next;
        m_sinks.next = sink->next;
        m_memory->Free(sink);
    }
    StaticMemory().SetReporter(nullptr);
    s_instance = nullptr;
}

void* CSystem::QueryInterface(uint32_t code)
{
    if (code != 0 && code != FourCC("ISYS"))
        return nullptr;
    AddRef();
    return this;
}

void* CSystem::GetInterface(uint32_t code, int32_t version)
{
    if (code == FourCC("IMEM")) {
        m_memory->AddRef();
        return m_memory;
    }
    // The system's own services exist from its construction to its
    // destruction; a lookup made while one goes finds nothing.
    if (code == FourCC("IPIM"))
        return Shared(m_plugInManager);
    if (code == FourCC("FSYS"))
        return Shared(m_fileSystem);
    return LookUpPlugIn(code, version);
}

void* CSystem::LookUpPlugIn(uint32_t code, int32_t version)
{
    const SPlugInDescriptor* lastCandidate = nullptr;
    const int32_t count = m_plugInManager ? m_plugInManager->GetPlugInCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const SPlugInDescriptor* descriptor = m_plugInManager->GetPlugInDescriptor(i);
        if (!descriptor || descriptor->id != code || descriptor->kind != PLUGIN_KIND_INTERFACE ||
            descriptor->apiVersion != PLUGIN_API_VERSION)
            continue;
        lastCandidate = descriptor;
        if (descriptor->version != version)
            continue;
        void* object = m_plugInManager->CreatePlugIn(descriptor);
        if (object)
            TouchReference(object);
        return object;
    }

    if (lastCandidate) {
        const char* name = lastCandidate->name ? lastCandidate->name : "";
        char line[LOG_BUFFER_SIZE];
        snprintf(line, sizeof(line), "!!! FATAL: Requested plugin \"%s\" version %d found but version %d was requested",
                 name, lastCandidate->version, version);
        DebugLog(0, "%s", line);
        Log("%s", line);
    }
    const char letters[4] = {char(code & 0xff), char(code >> 8 & 0xff), char(code >> 16 & 0xff), char(code >> 24)};
    DebugLog(0, "!!! Warning: Requested plugin \"%c%c%c%c\" was not found", letters[0], letters[1], letters[2],
             letters[3]);
    return nullptr;
}

IRandom* CSystem::CreateRandom()
{
    return new CRandom();
}

void CSystem::FatalError(const char* format, ...)
{
    char text[LOG_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    os::ShowMessageBox("Error", text, os::BoxIcon::Error);
    os::FatalExit();
}

void CSystem::Log(const char* format, ...)
{
    char text[LOG_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    DeliverLog(text);
}

void CSystem::DeliverLog(const char* text)
{
    // A sink may remove itself or another sink while it is served: removal
    // during a walk only marks the node, and the outermost walk frees it.
    ++m_logDepth;
    for (SLogSink* sink = m_sinks.next; sink != &m_sinks; sink = sink->next) {
        if (sink->removed)
            continue;
        if (sink->callback)
            sink->callback(text, sink->user);
        else if (sink->listener)
            sink->listener->OnLog(text);
    }
    if (--m_logDepth == 0 && m_sinksRemovedInWalk) {
        m_sinksRemovedInWalk = false;
        for (SLogSink* sink = m_sinks.next; sink != &m_sinks;) {
            SLogSink* next = sink->next;
            if (sink->removed)
                RemoveSink(sink);
            sink = next;
        }
    }
}

void CSystem::AddSink(LogCallback callback, int32_t user, ILogListener* listener)
{
    auto* sink = static_cast<SLogSink*>(m_memory->Alloc(sizeof(SLogSink)));
    *sink = {m_sinks.next, &m_sinks, callback, user, listener, false};
    m_sinks.next->prev = sink;
    m_sinks.next = sink;
}

void CSystem::RemoveSink(SLogSink* sink)
{
    if (m_logDepth > 0) {
        sink->removed = true;
        m_sinksRemovedInWalk = true;
        return;
    }
    sink->prev->next = sink->next;
    sink->next->prev = sink->prev;
    m_memory->Free(sink);
}

void CSystem::AddLogCallback(LogCallback callback, int32_t user)
{
    if (!callback)
        return;
    for (SLogSink* sink = m_sinks.next; sink != &m_sinks; sink = sink->next)
        if (!sink->removed && sink->callback == callback && sink->user == user)
            return;
    AddSink(callback, user, nullptr);
}

void CSystem::RemoveLogCallback(LogCallback callback, int32_t user)
{
    for (SLogSink* sink = m_sinks.next; sink != &m_sinks; sink = sink->next) {
        if (!sink->removed && sink->callback == callback && sink->user == user) {
            RemoveSink(sink);
            return;
        }
    }
}

void CSystem::AddLogListener(ILogListener* listener)
{
    if (!listener)
        return;
    for (SLogSink* sink = m_sinks.next; sink != &m_sinks; sink = sink->next)
        if (!sink->removed && sink->listener == listener)
            return;
    AddSink(nullptr, 0, listener);
}

void CSystem::RemoveLogListener(ILogListener* listener)
{
    for (SLogSink* sink = m_sinks.next; sink != &m_sinks; sink = sink->next) {
        if (!sink->removed && sink->listener == listener) {
            RemoveSink(sink);
            return;
        }
    }
}

void CSystem::DebugLog(int32_t, const char*, ...)
{
}

TimerFunction CSystem::GetTimer()
{
    return &SystemTimer;
}

const char* CSystem::Format(const char* format, ...)
{
    char* buffer = s_formatBuffers[s_formatIndex];
    s_formatIndex = (s_formatIndex + 1) % FORMAT_BUFFERS;
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, FORMAT_BUFFER_SIZE, format, args);
    va_end(args);
    return buffer;
}

INameTable* CSystem::CreateNameTable()
{
    return CNameTable::Create();
}

} // namespace kv::core
