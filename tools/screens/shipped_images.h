#pragma once
// The files the build stages into the game's Data/Bitmaps/Gui/, as the
// screens tool wrote them when this build ran it: the screens' images (the
// pointer, the buttons, the digits, the words) and the shipped collections'
// title images.

#include <string>

namespace kv::screens {

// Why a collection of this title would take a file the game ships for its
// title image, or "" when the image is one of its own. The game's file layer
// matches names whatever their case, so "cursor1" takes "Cursor1.png" as
// well. A shipped collection's own title, written exactly, names its own
// image: painted again it is the same image, byte for byte.
std::string ShippedImageClash(const std::string& title);

} // namespace kv::screens
