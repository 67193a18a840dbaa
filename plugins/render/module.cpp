// The exports of Drawcore.kvx. The kernel draws through the OpenGL device.

#include "core/plugin_module.h"
#include "platform/gfx9/gl/gl_device.h"
#include "plugins/render/drawcore.h"

namespace {

void* CreateGlKernel(ISystem* system, const SPlugInDescriptor*)
{
    return kv::render::MakeKernel(system, kv::gfx9::CreateGlDirect3D);
}

} // namespace

KV_PLUGIN_MODULE_EXPORTS(kv::render::Module().entry, CreateGlKernel)
