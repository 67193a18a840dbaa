#pragma once
// The program's entry: its options, the game folder, the engine start and
// the main loop.
//
// Options, for tests only (nothing else changes behaviour):
//   --home DIR     the game folder (also KV_HOME); else the program's folder
//   --replay FILE  an input record file played from the first frame
//   KV_FRAME_MS=N  the clock advances N ms per pass of the main loop
//   KV_CAPTURE=DIR every presented frame is written as PNG into DIR (render
//                  layer), a folder that can be written, named from where
//                  the program was started

#include <cstdint>

namespace kv::game {

// The exit status: 0 after the game ran, 255 (Windows' -1) when the start
// failed.
int ProgramMain(int argc, char** argv);

} // namespace kv::game
