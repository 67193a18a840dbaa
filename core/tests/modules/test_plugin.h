#pragma once
// The object the test modules hand out.

#include <cstdint>

#include "kv/PlugIn.h"

struct ITestPlugIn {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0;
    // The descriptor the object was made for.
    virtual const SPlugInDescriptor* GetDescriptor() = 0;
    // 1 for the first object made while no other object of the module lives.
    virtual int32_t GetSerial() = 0;

protected:
    virtual ~ITestPlugIn() = default;
};

constexpr SPlugInDescriptor TestDescriptor(const char (&id)[5], uint32_t kind, const char* name, int32_t version)
{
    return {kv::FourCC(id), kv::FourCC(kind == PLUGIN_KIND_LOADER ? "d2d " : "tst "), kind, PLUGIN_API_VERSION,
            "KV", name, "test module", "", version};
}

// Each test module defines its own null-terminated list.
extern SPlugInDescriptor* g_testDescriptors[];
