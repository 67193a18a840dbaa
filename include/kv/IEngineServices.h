#pragma once
// The part of the engine services object that the widgets and the GUI
// module receive as their texture source.

#include <cstdint>

struct IImage;

struct IEngineServices {
    // Adds a reference; returns the new count.
    virtual uint32_t AddRef() = 0;
    // Destroys the object at 0.
    virtual uint32_t Release() = 0;
    // "IBSE" or 0 gives the object with a reference added, else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // A new image of the file (reference count 1), not cached; null when no
    // loader takes it.
    virtual IImage* LoadImage(const char* path) = 0;
    // The cached image of exactly that name, loaded on a miss; a reference
    // is added for the caller.
    virtual IImage* GetTexture(const char* path) = 0;

protected:
    virtual ~IEngineServices() = default;
};
