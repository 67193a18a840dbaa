#pragma once
#include <cstdint>

struct IScriptEngine;

// The part of an engine object a script engine can see: a table of
// destruction, binding and type name, then the object's script handle.
struct CScriptObject {
    virtual ~CScriptObject() = default;
    virtual void BindToScript(IScriptEngine* engine, const char* instanceName, CScriptObject* parent,
                              const char* typeTag) = 0;
    virtual const char* GetTypeName() = 0;

    int32_t scriptHandle = -1; // -1 while unbound
    IScriptEngine* scriptEngine = nullptr;
};
