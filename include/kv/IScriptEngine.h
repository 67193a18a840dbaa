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
    // Number of arguments the script passed.
    virtual int32_t ArgumentCount() = 0;
    // The argument as an integer.
    virtual int64_t GetInt(int32_t index, int64_t defaultValue) = 0;
    // The argument as a float.
    virtual float GetFloat(int32_t index, float defaultValue) = 0;
    // The text lives until the call returns.
    virtual const char* GetString(int32_t index, const char* defaultValue) = 0;
    // The argument's object when it was bound with that type tag, else null.
    virtual CScriptObject* GetObject(int32_t index, const char* typeTag) = 0;
    // The call's result as an integer.
    virtual void SetInt(int64_t value) = 0;
    // The call's result as a float.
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
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops the reference GetInterface("ISCR", 2) gave; at 0 the engine is destroyed.
    virtual int32_t Release() = 0;
    // The engine's own codes, with a reference added; the modules never ask.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Any table may be null. The tables outlive the engine: they are the
    // module's constants.
    // Publishes a class with its methods, properties and constants and writes its handle; 0
    // when registered.
    virtual int32_t RegisterClass(const char* className, const char* baseClass, const SScriptMethod* methods,
                                  const SScriptProperty* properties, const SScriptConstant* constants,
                                  uint32_t* classHandle) = 0;
    // Makes the object visible to scripts as an instance of a registered class and writes its
    // script handle; 0 when bound. No reference is taken on the object.
    virtual int32_t BindObject(CScriptObject* object, const char* className, CScriptObject* parent,
                               const char* typeTag, const char* instanceName, int32_t* scriptHandle) = 0;
    // Runs length bytes of script text, or up to its terminating zero for -1; 0 when it ran.
    virtual int32_t Execute(const char* text, int32_t length) = 0;
    // Calls a script function with arguments of the signature ("o": the
    // object of a script handle).
    // 0 when the function exists and ran.
    virtual int32_t CallFunction(const char* function, const char* signature, int32_t handle) = 0;

protected:
    virtual ~IScriptEngine() = default;
};
