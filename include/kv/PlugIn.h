#pragma once
// The contract between the core library and plug-in modules.

#include <cstdint>

#include "kv/Types.h"

struct ISystem;

enum PlugInKind : uint32_t {
    PLUGIN_KIND_INTERFACE = 1, // reachable through ISystem::GetInterface
    PLUGIN_KIND_LOADER = 2,    // image loader, found by the engine library
};

constexpr uint32_t PLUGIN_API_VERSION = 1;

// Nine fields a module hands out from GetPlugInList. It holds pointers, so
// its size follows the platform; the field order is the contract.
struct SPlugInDescriptor {
    uint32_t id;
    uint32_t category;
    uint32_t kind;
    uint32_t apiVersion;
    const char* author;
    const char* name;
    const char* description;
    const char* comment;
    int32_t version;
};

extern "C" {
using GetPlugInListFunction = SPlugInDescriptor** (*)(ISystem* system);
using CreatePlugInFunction = void* (*)(ISystem* system, const SPlugInDescriptor* descriptor);
using CanBeUnloadedFunction = int32_t (*)();
}

// Every module defines exactly these three exports.
#define KV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
