#include "plugins/config/value_text.h"

#include <charconv>
#include <cstring>
#include <system_error>

namespace kv::config {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* SkipBlanks(const char* p, const char* end)
{
    while (p < end && IsBlank(*p))
        ++p;
    return p;
}

// Decimal with optional sign, or "0x" followed by up to eight hex digits
// whose top bit may set the sign; a sign may stand before either.
bool ParseInt(const char*& p, const char* end, int32_t* out)
{
    const char* start = p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        uint32_t bits = 0;
        const auto [next, error] = std::from_chars(p + 2, end, bits, 16);
        if (error != std::errc() || next == p + 2) {
            p = start;
            return false;
        }
        p = next;
        *out = int32_t(negative ? 0u - bits : bits);
        return true;
    }
    int64_t value = 0;
    const auto [next, error] = std::from_chars(p, end, value, 10);
    if (error != std::errc() || next == p || (p < end && *p == '-')) {
        p = start;
        return false;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX) {
        p = start;
        return false;
    }
    p = next;
    *out = int32_t(value);
    return true;
}

bool ParseFloat(const char*& p, const char* end, float* out)
{
    const char* start = p;
    // from_chars takes a minus sign only.
    if (p < end && *p == '+' && end - p > 1 && p[1] != '-')
        ++p;
    float value = 0;
    const auto [next, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error != std::errc() || next == p) {
        p = start;
        return false;
    }
    p = next;
    *out = value;
    return true;
}

template <class Value, bool (*Parse)(const char*&, const char*, Value*)>
bool ReadList(const char* text, Value* out, int32_t count)
{
    if (!text)
        return false;
    const char* end = text + strlen(text);
    const char* p = SkipBlanks(text, end);
    Value values[4];
    if (count < 1 || count > 4)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            if (p < end && *p == ',')
                p = SkipBlanks(p + 1, end);
        }
        if (!Parse(p, end, &values[i]))
            return false;
        const char* after = SkipBlanks(p, end);
        // Values stand apart: "1 2" and "1,2" are two, "1-2" is not.
        if (i + 1 < count && after == p && !(p < end && *p == ','))
            return false;
        p = after;
    }
    if (p != end)
        return false;
    for (int32_t i = 0; i < count; ++i)
        out[i] = values[i];
    return true;
}

template <class Value>
void WriteList(char (&text)[VALUE_TEXT_SIZE], const Value* values, int32_t count)
{
    char* p = text;
    char* const end = text + VALUE_TEXT_SIZE - 1;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            *p++ = ',';
            *p++ = ' ';
        }
        // 16 characters at most for a float, 11 for an integer: four fit.
        p = std::to_chars(p, end, values[i]).ptr;
    }
    *p = '\0';
}

} // namespace

bool ReadInt(const char* text, int32_t* out)
{
    return ReadList<int32_t, ParseInt>(text, out, 1);
}

bool ReadFloat(const char* text, float* out)
{
    return ReadList<float, ParseFloat>(text, out, 1);
}

bool ReadInts(const char* text, int32_t* out, int32_t count)
{
    return ReadList<int32_t, ParseInt>(text, out, count);
}

bool ReadFloats(const char* text, float* out, int32_t count)
{
    return ReadList<float, ParseFloat>(text, out, count);
}

bool ReadBool(const char* text, bool* out)
{
    if (!text)
        return false;
    const char* end = text + strlen(text);
    const char* first = SkipBlanks(text, end);
    const char* last = end;
    while (last > first && IsBlank(last[-1]))
        --last;
    const std::size_t length = std::size_t(last - first);
    static const struct {
        const char* word;
        bool value;
    } words[] = {{"true", true}, {"false", false}, {"1", true}, {"0", false}};
    for (const auto& [word, value] : words) {
        if (length == strlen(word) && memcmp(first, word, length) == 0) {
            *out = value;
            return true;
        }
    }
    return false;
}

void WriteInt(char (&text)[VALUE_TEXT_SIZE], int32_t value)
{
    WriteList(text, &value, 1);
}

void WriteHex(char (&text)[VALUE_TEXT_SIZE], uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    text[0] = '0';
    text[1] = 'x';
    for (int32_t i = 0; i < 8; ++i)
        text[2 + i] = digits[value >> (28 - 4 * i) & 0xF];
    text[10] = '\0';
}

void WriteInts(char (&text)[VALUE_TEXT_SIZE], const int32_t* values, int32_t count)
{
    WriteList(text, values, count);
}

void WriteFloats(char (&text)[VALUE_TEXT_SIZE], const float* values, int32_t count)
{
    WriteList(text, values, count);
}

} // namespace kv::config
