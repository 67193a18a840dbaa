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

// One call from a script into a method or property of a published object:
// the arguments by position from 0 and the result. A missing argument, or
// one the engine cannot give as the type asked for, gives the default.
// A property's getter sets the result; its setter reads argument 0.
struct IScriptCall {
    virtual int32_t ArgumentCount() = 0;
    virtual int64_t GetInt(int32_t index, int64_t defaultValue) = 0;
    virtual float GetFloat(int32_t index, float defaultValue) = 0;
    // The text lives until the call returns.
    virtual const char* GetString(int32_t index, const char* defaultValue) = 0;
    // The argument's object when it was bound with that type tag, else null.
    virtual CScriptObject* GetObject(int32_t index, const char* typeTag) = 0;
    virtual void SetInt(int64_t value) = 0;
    virtual void SetFloat(float value) = 0;
    // The engine copies the text; null gives the script nothing.
    virtual void SetString(const char* value) = 0;
    // Null gives the script nothing.
    virtual void SetObject(CScriptObject* object) = 0;

protected:
    ~IScriptCall() = default;
};

// Runs a method or property access on an object of the class it was
// registered for; 0 when it ran.
using ScriptFunction = int32_t (*)(CScriptObject* object, IScriptCall* call);

// A method table ends with a row whose name is null.
struct SScriptMethod {
    const char* name;
    ScriptFunction call;
};

// A property table ends with a row whose name is null. A null getter or
// setter: the script cannot read, or write, the property.
struct SScriptProperty {
    const char* name;
    ScriptFunction get;
    ScriptFunction set;
};

struct IScriptEngine {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    // Any table may be null. The tables outlive the engine: they are the
    // module's constants.
    virtual int32_t RegisterClass(const char* className, const char* baseClass, const SScriptMethod* methods,
                                  const SScriptProperty* properties, const SScriptConstant* constants,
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
