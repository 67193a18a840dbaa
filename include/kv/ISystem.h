#pragma once
#include <cstdint>

#include "kv/Types.h"

struct IRandom;
struct INameTable;

using LogCallback = void (*)(const char* text, int32_t user);

struct ILogListener {
    // One formatted log line, without a line end; the text lives only for the call.
    virtual void OnLog(const char* text) = 0;

protected:
    virtual ~ILogListener() = default;
};

// The process-wide system object: the root of the engine.
struct ISystem {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the system object is destroyed (file system, then plug-in
    // manager and its modules) and 0 is returned. Release only what CreateSystem or
    // AddRef gave you.
    virtual int32_t Release() = 0;
    // Code 0 or "ISYS": this object with a reference added; any other code: null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // The service with that code and exactly that version, with a reference the caller
    // releases: "IMEM", "IPIM" and "FSYS" (any version) are the core's own, any other code
    // is made by the module whose descriptor matches. Null when none matches; a wrong
    // version of a known code writes a "!!! FATAL" log line.
    virtual void* GetInterface(uint32_t code, int32_t version) = 0;
    // A new generator with one reference the caller releases; null without memory.
    virtual IRandom* CreateRandom() = 0;
    // Shows the formatted text as "Error" (always on stderr) and ends the process with
    // status 255. Never returns.
    [[noreturn]] virtual void FatalError(const char* format, ...) = 0;
    // Formats one line (printf rules, at most 1023 characters) and hands it to every
    // sink, newest first; nothing is added to the text.
    virtual void Log(const char* format, ...) = 0;
    // Adds a callback sink in front; a null callback or an equal pair already present is
    // ignored.
    virtual void AddLogCallback(LogCallback callback, int32_t user) = 0;
    // Removes the first sink with this callback and user value; none: no effect.
    virtual void RemoveLogCallback(LogCallback callback, int32_t user) = 0;
    // Does nothing: nothing may rely on debug lines.
    virtual void DebugLog(int32_t level, const char* format, ...) = 0;
    // The millisecond clock: one fixed function, the same for every caller.
    virtual TimerFunction GetTimer() = 0;
    // Adds a listener sink in front (no reference is taken; remove it before it dies).
    virtual void AddLogListener(ILogListener* listener) = 0;
    // Removes the sink of this listener; none: no effect.
    virtual void RemoveLogListener(ILogListener* listener) = 0;
    // Formats into the next of eight rotating buffers owned by the system object; the
    // text stays valid until eight further calls.
    virtual const char* Format(const char* format, ...) = 0;
    // A new, empty name table; the caller ends it with INameTable::Destroy.
    virtual INameTable* CreateNameTable() = 0;

protected:
    virtual ~ISystem() = default;
};

// The one export of base.kv. Version 2 gives the process-wide system object.
extern "C" {
using CreateSystemFunction = ISystem* (*)(int32_t version);
}
