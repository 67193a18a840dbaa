#include "platform/gfx9/gl/gl_calls.h"

#include <cstdio>

namespace kv::gfx9 {

SGlCallLog& GlCallLog()
{
    static SGlCallLog log;
    return log;
}

void AppendGlArgument(std::string* text, long long value) { *text += std::to_string(value); }

void AppendGlArgument(std::string* text, double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    *text += buffer;
}

// Attribute and index offsets travel as pointers and are written as numbers;
// real addresses differ from run to run, so the log says only that there is one.
void AppendGlArgument(std::string* text, const void* value)
{
    uintptr_t number = reinterpret_cast<uintptr_t>(value);
    *text += number < 0x1000000 ? std::to_string(number) : std::string("ptr");
}

} // namespace kv::gfx9
