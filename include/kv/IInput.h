#pragma once
#include <cstdint>

struct SInputEvent;
struct IInputHandler;
struct IStream;

// The process-wide input system ("IINP", version 1): polls its devices once
// per frame and hands every event to an ordered table of handlers until one
// consumes it. Windows are SDL window ids.
struct IInput {
    // Adds a reference; returns the new count.
    virtual int32_t AddRef() = 0;
    // Drops a reference; at 0 the devices and any recording are freed and 0 is returned.
    virtual int32_t Release() = 0;
    // Code 0: this object with a reference added.
    virtual void* QueryInterface(uint32_t code) = 0; // only 0 answers
    // Acquires or lets go of every device (the mouse is relative and, when exclusive, grabbed
    // while acquired).
    virtual void SetAcquired(bool acquired) = 0;
    // Advances the frame counter, then polls every device, or replays the loaded recording's events
    // of this frame instead; dispatches the events to the handlers. Returns true.
    virtual bool Update() = 0;
    // No effect; returns 0.
    virtual int32_t ReservedA() = 0;
    // No effect; returns 0.
    virtual int32_t ReservedB(int32_t unused) = 0;
    // Offers the binding to every device (their results are not used); returns 0.
    virtual int32_t AddBindingToAll(const SInputEvent* binding) = 0;
    // 0, or RESULT_OUT_OF_MEMORY (5) when the table is full.
    // Puts the handler in front of or behind the others; no reference is taken, so unregister it
    // before it dies.
    virtual int32_t RegisterHandler(IInputHandler* handler, bool atFront) = 0;
    // 0, or RESULT_CALL_FAILED (3) when the handler is not registered.
    virtual int32_t UnregisterHandler(IInputHandler* handler) = 0;
    // Records every dispatched event with its frame from now on; returns 0.
    virtual int32_t StartRecording() = 0;
    // Reads an input record file (the stream stays the caller's) and replays it from the next
    // frame in place of the devices; 2 for a null stream, else 0.
    virtual int32_t LoadRecording(IStream* stream) = 0;
    // Stops recording and writes the recorded events as an input record file, freeing them; a null
    // stream only stops. Returns 0.
    virtual int32_t SaveRecording(IStream* stream) = 0;
    // 0, or RESULT_CALL_FAILED (3) when the handle is not a window.
    // Creates the mouse, the keyboard and every joystick for the window.
    virtual int32_t Init(uint32_t window, int32_t exclusiveMouse) = 0;

protected:
    virtual ~IInput() = default;
};
