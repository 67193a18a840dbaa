#pragma once
// Scene objects made by type, and object files read into object trees. The
// engine services object offers these through its own interface.

#include <cstdint>

struct IFileSystem;
struct IStream;

namespace kv {

class CSceneObject;
struct SObjectContext;

// A new object of the type with one reference for the caller: plain, mesh,
// light or camera; null for any other type.
CSceneObject* CreateSceneObject(SObjectContext* context, uint32_t type);
// Reads one binary object record, type word first, from the stream's
// position. Null for an unknown type or a record that does not read whole.
CSceneObject* ReadObject(SObjectContext* context, IStream* stream);
// Opens the file and reads its one record with the context's services and no
// sector map.
CSceneObject* LoadObjectFile(const SObjectContext* context, IFileSystem* fileSystem, const char* path);

} // namespace kv
