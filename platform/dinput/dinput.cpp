#include "platform/dinput/dinput.h"

#include "platform/dinput/sdl/sdl_direct_input.h"

namespace kv::dinput {
namespace {

IDirectInput8* s_override = nullptr;

} // namespace

IDirectInput8* CreateDirectInput()
{
    if (s_override) {
        s_override->AddRef();
        return s_override;
    }
    return sdl::CreateSdlDirectInput();
}

void SetDirectInputOverride(IDirectInput8* directInput)
{
    s_override = directInput;
}

} // namespace kv::dinput
