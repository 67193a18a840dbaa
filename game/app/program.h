#pragma once
// The program's entry: its options, the game folder, the engine start and
// the main loop.
//
// Options, for tests only but --help (nothing else changes behaviour):
//   --home DIR     the game folder (also KV_HOME); else the program's folder
//   --replay FILE  an input record file played from the first frame
//   --help, -h     the usage line on stdout, and nothing started
//   KV_FRAME_MS=N  the clock advances N ms per pass of the main loop, a
//                  whole number from 1 to 1000
//   KV_CAPTURE=DIR every presented frame is written as PNG into DIR (render
//                  layer), a folder that can be written, named from where
//                  the program was started

#include <cstdint>

namespace kv::game {

// The exit status: 0 after the game ran or after the usage line asked for
// with --help or -h (on stdout), 255 (Windows' -1) when the start failed or
// a main menu or in-game screen did not load, 2 when an option or hook was
// not understood (a line on stderr says which, and a usage line follows).
int ProgramMain(int argc, char** argv);

} // namespace kv::game
