#pragma once
#include <cstdint>

#include "kv/Types.h"

struct IRandom;
struct INameTable;

using LogCallback = void (*)(const char* text, int32_t user);

struct ILogListener {
    virtual void OnLog(const char* text) = 0;

protected:
    virtual ~ILogListener() = default;
};

// The process-wide system object: the root of the engine.
struct ISystem {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual void* GetInterface(uint32_t code, int32_t version) = 0;
    virtual IRandom* CreateRandom() = 0;
    [[noreturn]] virtual void FatalError(const char* format, ...) = 0;
    virtual void Log(const char* format, ...) = 0;
    virtual void AddLogCallback(LogCallback callback, int32_t user) = 0;
    virtual void RemoveLogCallback(LogCallback callback, int32_t user) = 0;
    virtual void DebugLog(int32_t level, const char* format, ...) = 0;
    virtual TimerFunction GetTimer() = 0;
    virtual void AddLogListener(ILogListener* listener) = 0;
    virtual void RemoveLogListener(ILogListener* listener) = 0;
    virtual const char* Format(const char* format, ...) = 0;
    virtual INameTable* CreateNameTable() = 0;

protected:
    virtual ~ISystem() = default;
};

// The one export of base.kv. Version 2 gives the process-wide system object.
extern "C" {
using CreateSystemFunction = ISystem* (*)(int32_t version);
}
