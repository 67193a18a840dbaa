// The exports of Drawcore.kvx. The kernel draws through the OpenGL device.

#include "kv/PlugIn.h"
#include "platform/gfx9/gl/gl_device.h"
#include "plugins/render/drawcore.h"

KV_PLUGIN_EXPORT SPlugInDescriptor** GetPlugInList(ISystem* system)
{
    return kv::render::Module().entry.GetPlugInList(system);
}

KV_PLUGIN_EXPORT void* CreatePlugIn(ISystem* system, const SPlugInDescriptor* descriptor)
{
    return kv::render::CreateKernel(system, descriptor, kv::gfx9::CreateGlDirect3D);
}

KV_PLUGIN_EXPORT int32_t CanBeUnloaded()
{
    return kv::render::Module().entry.CanBeUnloaded();
}
