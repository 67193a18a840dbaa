#pragma once
// UTF-8 text as the painted texts and the collections' titles are written:
// the level sources and the screens' own texts are UTF-8 files, and each
// character is painted from the face by its Unicode code point.

#include <cstddef>
#include <string_view>

namespace kv::screens {

// One character of a UTF-8 text, or a byte that starts none.
struct SUtf8Char {
    char32_t code; // the code point; U+FFFD where the byte starts no character
    size_t size;   // bytes it takes; 1 where the byte starts no character
    bool valid;
};

// The character starting at byte at of text (at < text.size()). Only the
// shortest form of a code point up to U+10FFFF, and no surrogate, is a
// character: any other byte, a lone continuation byte (0x80 to 0xBF) or a
// cut sequence, is invalid by itself, so decoding resumes at the next byte.
SUtf8Char DecodeUtf8At(std::string_view text, size_t at);

} // namespace kv::screens
