#pragma once
// Attribute values as text, read and written without regard to the locale
// (the C library's number functions follow LC_NUMERIC, which the process may
// have set to a language that writes "1,5").

#include <cstdint>

namespace kv::config {

// Each reader takes the whole text: blanks around the value are allowed,
// anything else makes the text unreadable (false, out untouched).
bool ReadInt(const char* text, int32_t* out);
bool ReadFloat(const char* text, float* out);
bool ReadBool(const char* text, bool* out);
// count values separated by commas and/or blanks.
bool ReadInts(const char* text, int32_t* out, int32_t count);
bool ReadFloats(const char* text, float* out, int32_t count);

constexpr int32_t VALUE_TEXT_SIZE = 160;

// Shortest decimal forms; a float reads back to the same bits.
void WriteInt(char (&text)[VALUE_TEXT_SIZE], int32_t value);
void WriteHex(char (&text)[VALUE_TEXT_SIZE], uint32_t value);
void WriteInts(char (&text)[VALUE_TEXT_SIZE], const int32_t* values, int32_t count);
void WriteFloats(char (&text)[VALUE_TEXT_SIZE], const float* values, int32_t count);

} // namespace kv::config
