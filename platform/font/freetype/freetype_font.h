#pragma once
// The font system on FreeType, faces found by name through fontconfig.

#include <memory>

#include "platform/font/font.h"

namespace kv::font {

std::unique_ptr<IFontSystem> CreateFreeTypeFontSystem();

} // namespace kv::font
