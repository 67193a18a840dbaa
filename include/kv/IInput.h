#pragma once
#include <cstdint>

struct SInputEvent;
struct IInputHandler;
struct IStream;

// The process-wide input system ("IINP", version 1): polls its devices once
// per frame and hands every event to an ordered table of handlers until one
// consumes it. Windows are SDL window ids.
struct IInput {
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void* QueryInterface(uint32_t code) = 0; // only 0 answers
    virtual void SetAcquired(bool acquired) = 0;
    virtual bool Update() = 0;
    virtual int32_t ReservedA() = 0;
    virtual int32_t ReservedB(int32_t unused) = 0;
    virtual int32_t AddBindingToAll(const SInputEvent* binding) = 0;
    // 0, or RESULT_OUT_OF_MEMORY (5) when the table is full.
    virtual int32_t RegisterHandler(IInputHandler* handler, bool atFront) = 0;
    // 0, or RESULT_CALL_FAILED (3) when the handler is not registered.
    virtual int32_t UnregisterHandler(IInputHandler* handler) = 0;
    virtual int32_t StartRecording() = 0;
    virtual int32_t LoadRecording(IStream* stream) = 0;
    virtual int32_t SaveRecording(IStream* stream) = 0;
    // 0, or RESULT_CALL_FAILED (3) when the handle is not a window.
    virtual int32_t Init(uint32_t window, int32_t exclusiveMouse) = 0;

protected:
    virtual ~IInput() = default;
};
