#pragma once
// Word images of the screens: lines of text painted onto a canvas.

#include <cstdint>
#include <string>

#include "tools/screens/canvas.h"

namespace kv::screens {

// Text centred on the canvas by its ink, with a dark rim for contrast over
// the moving scene behind the screens.
void DrawCentred(CCanvas& canvas, CTypeface& face, const std::string& text, int32_t size, SColour top,
                 SColour bottom, float rim, bool leftAligned = false);

// A word image: the text on a transparent ground, centred, with a rim.
bool PaintWord(const std::string& data, const std::string& name, int32_t width, int32_t height,
               const std::string& text, SColour top, SColour bottom, CTypeface& face, bool leftAligned = false,
               int32_t margin = 8, float heightShare = 0.72f);

} // namespace kv::screens
