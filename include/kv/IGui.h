#pragma once
// The GUI system ("IGUI", version 1) of the module gui.kvx: a tree of
// controls under a root desktop, resources, timers, tooltips, key repeat and
// a mouse cursor drawn on top of everything. The game uses it to draw the
// mouse cursor.

#include <cstdint>

namespace kv {
class CFont;
} // namespace kv

struct IDrawcore;
struct IEngineServices;
struct IImage;
struct IShader;
struct SGuiImage;
struct SScreenRect;

struct IGui {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Destroys the system at 0 (every control, resource and timer with it).
    virtual int32_t Release() = 0;
    // 0 or "IGUI" gives the object without adding a reference, else null.
    virtual void* QueryInterface(uint32_t code) = 0;
    // Creates the module's 2D batch over the kernel, the default font, the
    // default cursor and the desktop; returns 1. Before it only AddRef,
    // Release, QueryInterface, SetCursorVisible, GetMousePosRaw, GetMousePos
    // and Update may be called.
    virtual int32_t Init(IEngineServices* textures, IDrawcore* kernel, const SScreenRect* screen,
                         IShader* shader) = 0;
    // Loads a description file: 2 for a null name, else 0.
    virtual int32_t LoadFile(const char* fileName) = 0;
    // No effect; returns 0.
    virtual int32_t Reserved(int32_t unused) = 0;
    // Draws the control tree and the cursor, then flushes the batch. The clip
    // is left, top, width, height.
    virtual void Render(const float* clip) = 0;
    // Runs the timers that are due.
    virtual void Update() = 0;
    // The font of that entry with a reference added; null or an unknown name
    // gives the most recently added font entry; null when it has no font.
    virtual kv::CFont* GetFont(const char* name) = 0;
    // The image entry with its texture loaded and a reference added to the
    // texture for the caller; null when there is no entry or no texture.
    virtual SGuiImage* GetImage(const char* name) = 0;
    // While cleared the mouse is not tracked and no cursor is drawn.
    virtual void SetCursorVisible(uint8_t visible) = 0;
    // The cursor holds its own reference to the texture (null removes it);
    // the hot spot is the texture pixel drawn at the mouse position.
    virtual void SetCursor(IImage* texture, int32_t hotX, int32_t hotY) = 0;
    // position[0] = x, position[1] = y, as tracked.
    virtual void GetMousePosRaw(float* position) = 0;
    // The position truncated toward zero; either pointer may be null.
    virtual void GetMousePos(int32_t* x, int32_t* y) = 0;

protected:
    virtual ~IGui() = default;
};
