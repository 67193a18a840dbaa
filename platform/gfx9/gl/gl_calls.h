#pragma once
// Every OpenGL call of the device goes through KV_GL, which counts it and,
// while a test has asked for it, writes it with its arguments to a log:
// the frame benchmark reads the count, the state-mirror tests the log.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace kv::gfx9 {

struct SGlCallLog {
    uint64_t count = 0;
    // Null unless a test records: then each call as "glName(arg, arg)".
    std::vector<std::string>* record = nullptr;
};
SGlCallLog& GlCallLog();

void AppendGlArgument(std::string* text, long long value);
void AppendGlArgument(std::string* text, double value);
void AppendGlArgument(std::string* text, const void* value);

template <class T>
void AppendGlValue(std::string* text, T value)
{
    if constexpr (std::is_pointer_v<T>)
        AppendGlArgument(text, static_cast<const void*>(value));
    else if constexpr (std::is_floating_point_v<T>)
        AppendGlArgument(text, double(value));
    else
        AppendGlArgument(text, static_cast<long long>(value));
}

// A call as the log writes it.
template <class... TArguments>
std::string GlCallText(const char* name, TArguments... arguments)
{
    std::string text = name;
    text += '(';
    bool first = true;
    ((text += first ? "" : ", ", first = false, AppendGlValue(&text, arguments)), ...);
    text += ')';
    return text;
}

template <class TResult, class... TParameters>
struct SCountedGlCall {
    const char* name;
    TResult (*function)(TParameters...);

    template <class... TArguments>
    TResult operator()(TArguments... arguments) const
    {
        SGlCallLog& log = GlCallLog();
        ++log.count;
        if (log.record)
            log.record->push_back(GlCallText(name, TParameters(arguments)...));
        return function(TParameters(arguments)...);
    }
};

template <class TResult, class... TParameters>
SCountedGlCall<TResult, TParameters...> CountedGlCall(const char* name, TResult (*function)(TParameters...))
{
    return {name, function};
}

} // namespace kv::gfx9

#define KV_GL(function) ::kv::gfx9::CountedGlCall(#function, &function)
