#pragma once
// The optional script engine ("ISCR", version 2). None ships; modules that
// publish objects to it work without one. Only the calls the modules make
// are part of this contract.

#include <cstdint>

struct CScriptObject;

// One published constant; a table ends with a row of zeros.
struct SScriptConstant {
    const char* name;
    int32_t value;
    int32_t kind; // 3: integer constant
};

constexpr int32_t SCRIPT_CONSTANT_INTEGER = 3;

struct IScriptEngine {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    virtual int32_t RegisterClass(const char* className, const char* baseClass, const void* methods,
                                  const void* properties, const SScriptConstant* constants,
                                  uint32_t* classHandle) = 0;
    virtual int32_t BindObject(CScriptObject* object, const char* className, CScriptObject* parent,
                               const char* typeTag, const char* instanceName, int32_t* scriptHandle) = 0;
    virtual int32_t Execute(const char* text, int32_t length) = 0;
    // Calls a script function with arguments of the signature ("o": the
    // object of a script handle).
    virtual int32_t CallFunction(const char* function, const char* signature, int32_t handle) = 0;

protected:
    virtual ~IScriptEngine() = default;
};
