#pragma once
// Reading a shader script file into a new shader: the one sequence the
// engine services, the game's 2D shader and the star field share.

#include <cstdint>

struct IConfig;
struct IDrawcore;
struct IFileSystem;
struct IShader;

namespace kv {

// Opens the path for reading with the share mode given and without the
// stream cache, parses it and fills a new shader on the kernel. Null when
// the file does not open or parse or declares no technique; everything
// taken on the way is released.
IShader* LoadShaderScript(IFileSystem* fileSystem, IConfig* config, IDrawcore* kernel, const char* path,
                          uint32_t shareMode);

} // namespace kv
