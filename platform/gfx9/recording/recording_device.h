#pragma once
// A Direct3D object and device that draw nothing: every call is logged with
// its arguments, and capabilities, modes, format answers, cooperative-level
// results and failures come from a script the test fills in.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx9/device.h"

namespace kv::gfx9 {

struct RecordingScript {
    uint32_t adapterCount = 1;
    Caps caps = DefaultCaps();
    // Every mode of every format; GetAdapterModeCount(format) counts those
    // whose own format is the one asked for.
    std::vector<DisplayMode> modes;
    DisplayMode desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
    // CheckDeviceFormat answers D3DERR_NOTAVAILABLE for these formats.
    std::vector<uint32_t> unsupportedFormats;
    // CheckDepthStencilMatch answers D3DERR_NOTAVAILABLE for these depth formats.
    std::vector<uint32_t> unmatchedDepthFormats;
    // Successive answers of TestCooperativeLevel and BeginScene; D3D_OK once used up.
    std::deque<Result> cooperativeLevel;
    std::deque<Result> beginScene;
    // A call named here (for example "CreateDevice") fails with that result every time.
    std::map<std::string, Result> failures;
    // Direct3DCreate9 gives null.
    bool noDirect3D = false;

    static Caps DefaultCaps();
};

// The shared state of one recording: the script and the log of calls.
struct Recorder {
    RecordingScript script;
    std::vector<std::string> calls;
    // Calls that reached the Direct3D object or the device, logged or not.
    uint64_t callCount = 0;
    // False: only count calls (the benchmark measures the caller, not the log).
    bool keepText = true;
    // Live default-pool resources; Reset fails while any exists, as on Direct3D.
    int32_t liveDefaultPool = 0;

    void Record(const char* format, ...) __attribute__((format(printf, 2, 3)));
    Result Scripted(const char* call) const;
    void Clear()
    {
        calls.clear();
        callCount = 0;
    }
};

// The bytes written into static vertex buffers in logged calls, whole
// uploads and parts alike: locks without flags. The dynamic rings lock
// with D3DLOCK_NOOVERWRITE or D3DLOCK_DISCARD.
uint64_t StaticVertexBytesLocked(const std::vector<std::string>& calls);

// Direct3DCreate9 on a recording; null when the script says so.
Direct3D* CreateRecordingDirect3D(const std::shared_ptr<Recorder>& recorder);

} // namespace kv::gfx9
