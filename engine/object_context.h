#pragma once
// What a scene object read from an object file is handed: the services
// object and the sector map the new objects belong to.

#include <cstdint>

struct IStream;

namespace kv {

class CEngineServices;
class CSceneObject;
class CSectorMap;

struct SObjectContext {
    CEngineServices* services;
    CSectorMap* sectorMap; // or null
};

// The object-file side of the services object, filled by the object-file
// code: the camera type and each object's binary loader. Either may be null.
struct SObjectFileHooks {
    // A new camera (reference count 1) in the context's sector map.
    CSceneObject* (*createCamera)(const SObjectContext& context);
    // Lets the object read the rest of its record; 0 on success.
    int32_t (*readObject)(CSceneObject* object, const SObjectContext& context, IStream* stream);
};

} // namespace kv
