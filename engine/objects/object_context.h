#pragma once
// What the scene-object factory and the object readers are handed: the
// services the new objects use (mesh objects ask it for their meshes) and the
// sector map they belong to. Either may be null.

namespace kv {

class CSectorMap;
struct ISceneServices;

struct SObjectContext {
    ISceneServices* services = nullptr;
    CSectorMap* world = nullptr;
};

} // namespace kv
