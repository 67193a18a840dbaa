#pragma once
#include <cstdint>

struct IScriptEngine;

// The part of an engine object a script engine can see: a table of
// destruction, binding and type name, then the object's script handle.
struct CScriptObject {
    // The object's owner destroys it; a script engine holds no reference to it.
    virtual ~CScriptObject() = default;
    // Binds the object (and what it publishes with it) under instanceName; does nothing without an
    // engine.
    virtual void BindToScript(IScriptEngine* engine, const char* instanceName, CScriptObject* parent,
                              const char* typeTag) = 0;
    // The script class name the object binds as; a static text.
    virtual const char* GetTypeName() = 0;

    int32_t scriptHandle = -1; // -1 while unbound
    IScriptEngine* scriptEngine = nullptr;
};
