/*
 * Stands in for a Direct3D 9 object, its device and their resources by writing calls down and
 * answering from a script. CreateRecordingDirect3D gives the root object, its CreateDevice gives
 * the device, and the device's creation methods give the resources. All of them share one Recorder
 * through a shared_ptr, which holds the script, the log, the call count and the number of live
 * default-pool resources. A method typically records its arguments, then returns the scripted
 * failure for its name or D3D_OK. StaticVertexBytesLocked later reads the finished log back as
 * text, so it depends on the wording that Lock writes.
 */
#include "platform/gfx9/recording/recording_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kv::gfx9 {

// Describes a hardware device with transform and lighting and shader model 2.0. A test that needs
// a weaker card changes single fields of its script's copy.
Caps RecordingScript::DefaultCaps()
{
    // The braces zero the whole structure, so a capability that is not set below reads as absent.
    Caps caps{};
    caps.deviceType = D3DDEVTYPE_HAL;
    caps.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.textureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                             D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR;
    caps.maxTextureWidth = 4096;
    caps.maxTextureHeight = 4096;
    caps.maxTextureAspectRatio = 4096;
    caps.maxActiveLights = 8;
    caps.maxUserClipPlanes = 6;
    caps.maxVertexBlendMatrices = 4;
    // In Direct3D 9 an index limit of zero means no indexed vertex blending, while the four blend
    // matrices above still allow the non-indexed kind.
    caps.maxVertexBlendMatrixIndex = 0;
    caps.maxPrimitiveCount = 0xFFFFF;
    caps.maxVertexIndex = 0xFFFFF;
    caps.maxStreams = 16;
    caps.maxTextureBlendStages = 8;
    caps.maxSimultaneousTextures = 8;
    caps.vertexShaderVersion = VertexShaderVersion(2, 0);
    caps.maxVertexShaderConst = 256;
    caps.pixelShaderVersion = PixelShaderVersion(2, 0);
    return caps;
}

// Counts first and formats second, so callCount advances equally with and without a log. Arguments
// are evaluated by the caller before the text switch is looked at, which is why the costlier
// callers test keepText themselves.
void Recorder::Record(const char* format, ...)
{
    ++callCount;
    if (!keepText)
        return;
    // A line holds at most 511 characters and vsnprintf cuts the rest off. A longer call still
    // makes one entry, but loses its tail, including a result written after the arguments.
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    calls.emplace_back(text);
}

// Looks the call up by its exact method name. An entry is not used up, so it answers each later
// call of that name as well until the test removes it from the script.
Result Recorder::Scripted(const char* call) const
{
    // The map is keyed by std::string, so a lookup builds a string from the name. Leaving early
    // spares that on draw calls when the script has no failures.
    if (script.failures.empty())
        return D3D_OK;
    auto found = script.failures.find(call);
    return found == script.failures.end() ? D3D_OK : found->second;
}

namespace {

// Falls back to the decimal number when the state has no name, so an unknown state stays
// distinguishable in the log.
std::string StateName(const char* name, uint32_t value)
{
    return name ? std::string(name) : std::to_string(value);
}

// Takes one answer off the front of a scripted queue. With a queue of D3DERR_DEVICELOST and
// D3DERR_DEVICENOTRESET, the first two calls return those in that order, and the third and later
// ones return D3D_OK.
Result Next(std::deque<Result>& answers)
{
    if (answers.empty())
        return D3D_OK;
    Result result = answers.front();
    answers.pop_front();
    return result;
}

// Resources remember a name for the log and hold their lockable bytes.
class RecordingResource {
public:
    // Gives the resource its name and, in the default pool, adds it to the count that Reset
    // checks. The destructor takes it off again under the same condition, so m_pool must not
    // change in between.
    RecordingResource(std::shared_ptr<Recorder> recorder, const char* kind, uint32_t pool)
        : m_recorder(std::move(recorder)), m_pool(pool)
    {
        // One counter runs through all kinds and all recorders of the process. A texture followed
        // by a vertex buffer may be texture#1 and vertices#2, and a second recording goes on from
        // there, so a test should not expect numbering to start afresh.
        static uint32_t serial = 0;
        m_name = std::string(kind) + "#" + std::to_string(++serial);
        if (m_pool == D3DPOOL_DEFAULT)
            ++m_recorder->liveDefaultPool;
    }
    // Virtual because the concrete classes also derive from a device interface. The release is
    // logged when the object is destroyed, not when a caller gives up one reference among several.
    virtual ~RecordingResource()
    {
        if (m_pool == D3DPOOL_DEFAULT)
            --m_recorder->liveDefaultPool;
        m_recorder->Record("Release(%s)", m_name.c_str());
    }
    const char* Name() const { return m_name.c_str(); }

protected:
    // Shared ownership keeps the recorder alive until the last resource is gone, since the
    // destructor still writes to it.
    std::shared_ptr<Recorder> m_recorder;
    std::string m_name;
    uint32_t m_pool;
    // Memory handed out by the locks. Textures and buffers size it once in their constructors, so
    // pointers into it stay valid for the life of the resource.
    std::vector<uint8_t> m_bytes;
};


// Has a name and a pool but no bytes, as this class adds no lock of its own. In the default pool
// it holds up Reset like any other resource.
class RecordingSurface final : public Surface, public RecordingResource {
public:
    RecordingSurface(std::shared_ptr<Recorder> recorder, uint32_t pool)
        : RecordingResource(std::move(recorder), "surface", pool) {}
};

class RecordingTexture final : public Texture, public RecordingResource {
public:
    RecordingTexture(std::shared_ptr<Recorder> recorder, uint32_t width, uint32_t height, uint32_t levels,
                     uint32_t pool)
        : RecordingResource(std::move(recorder), "texture", pool), m_width(width), m_height(height),
          m_levels(levels)
    {
        // Four bytes a pixel whatever the format, so a 64 by 32 texture gets 8192 bytes. Widening
        // to size_t before multiplying keeps the product from wrapping at 32 bits.
        m_bytes.resize(size_t(width) * height * 4);
    }
    // Makes a new surface object for each call, with a name of its own, so two calls for one level
    // give two different names. The surface takes over the texture's pool: one from a default-pool
    // texture counts as a live resource itself and blocks Reset until it too is released.
    Result GetSurfaceLevel(uint32_t level, Surface** surface) override
    {
        m_recorder->Record("GetSurfaceLevel(%s, %u)", Name(), level);
        *surface = nullptr;
        // The out pointer is already null here, so a scripted failure leaves the caller nothing to
        // release.
        if (Result failure = m_recorder->Scripted("GetSurfaceLevel"); Failed(failure))
            return failure;
        *surface = new RecordingSurface(m_recorder, m_pool);
        return D3D_OK;
    }
    Result LockRect(uint32_t level, LockedRect* locked, const Rect*, uint32_t flags) override
    {
        m_recorder->Record("LockRect(%s, %u, %u)", Name(), level, flags);
        // A scripted failure wins over the level check. Without one, a texture of 3 levels accepts
        // 0 to 2 and answers D3DERR_INVALIDCALL from 3 on. In both cases the caller's LockedRect
        // is left untouched.
        if (Result failure = m_recorder->Scripted("LockRect"); Failed(failure) || level >= m_levels)
            return Failed(failure) ? failure : D3DERR_INVALIDCALL;
        // Every level is handed the top level's storage: big enough, and the
        // log, not the pixels, is what a recording is for.
        locked->pitch = int32_t(std::max(1u, m_width >> level) * 4);
        locked->bits = m_bytes.data();
        // The pitch halves with each level and never falls below one pixel: a width of 16 gives 64
        // bytes at level 0, 16 at level 2, and 4 at level 4.
        return D3D_OK;
    }
    Result UnlockRect(uint32_t level) override
    {
        m_recorder->Record("UnlockRect(%s, %u)", Name(), level);
        return m_recorder->Scripted("UnlockRect");
    }

private:
    uint32_t m_width, m_height, m_levels;
};

// One body for vertex and index buffers, which differ only in the interface they implement. The
// kind passed to the constructor becomes the name's prefix, and StaticVertexBytesLocked tells
// vertex buffers by it.
template <class Base>
class RecordingBuffer final : public Base, public RecordingResource {
public:
    RecordingBuffer(std::shared_ptr<Recorder> recorder, const char* kind, uint32_t length, uint32_t pool)
        : RecordingResource(std::move(recorder), kind, pool)
    {
        m_bytes.resize(length);
    }
    Result Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) override
    {
        // StaticVertexBytesLocked parses this line. The order of offset, size and flags and the
        // comma after the name have to stay as they are, or its total silently drops to zero.
        m_recorder->Record("Lock(%s, %u, %u, %u)", Name(), offset, size, flags);
        if (Result failure = m_recorder->Scripted("Lock"); Failed(failure))
            return failure;
        // The sum is taken in 64 bits, because an offset of 0xFFFFFFF0 with a size of 0x20 would
        // wrap to 0x10 in 32 bits and pass. A range may end exactly at the buffer's end: offset 96
        // and size 32 fit a buffer of 128.
        if (uint64_t(offset) + size > m_bytes.size())
            return D3DERR_INVALIDCALL;
        *data = m_bytes.data() + offset;
        return D3D_OK;
    }
    Result Unlock() override
    {
        m_recorder->Record("Unlock(%s)", Name());
        return m_recorder->Scripted("Unlock");
    }
};

class RecordingDeclaration final : public VertexDeclaration, public RecordingResource {
public:
    // Placed in the managed pool so that it does not count as a default-pool resource.
    // Declarations, like the shaders below, may therefore stay alive across Reset.
    explicit RecordingDeclaration(std::shared_ptr<Recorder> recorder)
        : RecordingResource(std::move(recorder), "declaration", D3DPOOL_MANAGED) {}
};

class RecordingShader final : public VertexShader, public RecordingResource {
public:
    explicit RecordingShader(std::shared_ptr<Recorder> recorder)
        : RecordingResource(std::move(recorder), "shader", D3DPOOL_MANAGED) {}
};

// Finds the log name from an interface pointer. The interfaces know nothing of RecordingResource,
// so this is a cast across to the object's other base, which needs the run-time type. The resource
// must have been made by a recording device, because only such objects have that base. A null
// pointer is allowed and is logged as null, as when a texture is unbound.
template <class T>
const char* NameOrNull(T* resource)
{
    return resource ? dynamic_cast<RecordingResource*>(resource)->Name() : "null";
}

std::string ColorText(const ColorValue& c)
{
    char text[96];
    snprintf(text, sizeof text, "(%g,%g,%g,%g)", c.r, c.g, c.b, c.a);
    return text;
}

// Keeps no state of its own: bindings, viewport and render states are written to the log and
// forgotten. Whatever the device answers comes from the arguments and the shared recorder.
class RecordingDevice final : public Device {
public:
    explicit RecordingDevice(std::shared_ptr<Recorder> recorder) : m_recorder(std::move(recorder)) {}
    ~RecordingDevice() override { m_recorder->Record("Release(device)"); }

    Result TestCooperativeLevel() override
    {
        // The answer is taken off the queue before recording, because the log line includes it.
        Result result = Next(m_recorder->script.cooperativeLevel);
        m_recorder->Record("TestCooperativeLevel() -> %d", result);
        return result;
    }
    Result Reset(PresentParameters* p) override
    {
        // Logged before the checks, so a refused attempt also shows with the parameters it was
        // given.
        m_recorder->Record("Reset(%ux%u format %u count %u swap %u windowed %d depth %u refresh %u interval %u)",
                           p->backBufferWidth, p->backBufferHeight, p->backBufferFormat, p->backBufferCount,
                           p->swapEffect, p->windowed, p->autoDepthStencilFormat, p->fullScreenRefreshRate,
                           p->presentationInterval);
        // Checked ahead of the script: with one default-pool buffer still alive the answer is
        // D3DERR_INVALIDCALL, even if the script names another failure for Reset. Only when the
        // count is back to zero does the scripted answer apply.
        if (m_recorder->liveDefaultPool > 0)
            return D3DERR_INVALIDCALL;
        return m_recorder->Scripted("Reset");
    }
    Result Present(const Rect* source, const Rect* destination, WindowHandle window, const void*) override
    {
        // Coordinates and window are logged only when both rectangles are given. With either of
        // them null the short form is written.
        if (source && destination)
            m_recorder->Record("Present(%d,%d,%d,%d -> %d,%d,%d,%d, window %u)", source->left, source->top,
                               source->right, source->bottom, destination->left, destination->top,
                               destination->right, destination->bottom, window);
        else
            m_recorder->Record("Present()");
        return m_recorder->Scripted("Present");
    }
    Result BeginScene() override
    {
        // Answers from its own queue and not from the failures map, so a test can refuse one scene
        // and let the next begin.
        Result result = Next(m_recorder->script.beginScene);
        m_recorder->Record("BeginScene() -> %d", result);
        return result;
    }
    Result EndScene() override
    {
        m_recorder->Record("EndScene()");
        return m_recorder->Scripted("EndScene");
    }
    Result Clear(uint32_t rectCount, const Rect*, uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        m_recorder->Record("Clear(%u, %u, 0x%08X, %g, %u)", rectCount, flags, color, z, stencil);
        return m_recorder->Scripted("Clear");
    }
    Result SetViewport(const Viewport* v) override
    {
        m_recorder->Record("SetViewport(%u, %u, %u, %u, %g, %g)", v->x, v->y, v->width, v->height, v->minZ, v->maxZ);
        return m_recorder->Scripted("SetViewport");
    }
    Result SetRenderState(uint32_t state, uint32_t value) override
    {
        // Render states belong to no stage, hence the null pointer. The texture stage and sampler
        // calls below pass the address of their index instead.
        return RecordState("SetRenderState", nullptr, RenderStateName, state, value);
    }
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override
    {
        return RecordState("SetTextureStageState", &stage, TextureStageStateName, type, value);
    }
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override
    {
        return RecordState("SetSamplerState", &sampler, SamplerStateName, type, value);
    }
    Result SetTransform(uint32_t state, const Matrix* matrix) override
    {
        std::string values;
        // Formatting sixteen floats is costly, so it is done only for a log. Without one the list
        // stays empty and Record just counts the call.
        if (m_recorder->keepText)
            for (float value : matrix->m) {
                char number[32];
                // The space goes before each number but the first, so an identity matrix starts as
                // 1 0 0 0 0 1.
                snprintf(number, sizeof number, values.empty() ? "%g" : " %g", value);
                values += number;
            }
        m_recorder->Record("SetTransform(%u, [%s])", state, values.c_str());
        return D3D_OK;
    }
    Result SetLight(uint32_t index, const Light* l) override
    {
        // The colour strings would be built even if Record then dropped them, so the test stands
        // out here. The other branch counts by hand, which keeps the count the same in both modes.
        if (m_recorder->keepText)
            m_recorder->Record("SetLight(%u, type %u, diffuse %s, specular %s, ambient %s, position (%g,%g,%g), "
                               "direction (%g,%g,%g), range %g, falloff %g, attenuation (%g,%g,%g), theta %g, phi %g)",
                               index, l->type, ColorText(l->diffuse).c_str(), ColorText(l->specular).c_str(),
                               ColorText(l->ambient).c_str(), l->position.x, l->position.y, l->position.z,
                               l->direction.x, l->direction.y, l->direction.z, l->range, l->falloff,
                               l->attenuation0, l->attenuation1, l->attenuation2, l->theta, l->phi);
        else
            ++m_recorder->callCount;
        // Direct3D refuses a light without a type.
        return l->type == 0 ? D3DERR_INVALIDCALL : D3D_OK;
    }
    Result LightEnable(uint32_t index, int32_t enable) override
    {
        m_recorder->Record("LightEnable(%u, %d)", index, enable);
        return D3D_OK;
    }
    Result SetMaterial(const Material* m) override
    {
        m_recorder->Record("SetMaterial(diffuse %s, ambient %s, specular %s, emissive %s, power %g)",
                           ColorText(m->diffuse).c_str(), ColorText(m->ambient).c_str(),
                           ColorText(m->specular).c_str(), ColorText(m->emissive).c_str(), m->power);
        return D3D_OK;
    }
    Result ValidateDevice(uint32_t* passes) override
    {
        // Recorded before the result is known. One pass is reported even when the script makes the
        // call fail.
        m_recorder->Record("ValidateDevice()");
        *passes = 1;
        return m_recorder->Scripted("ValidateDevice");
    }
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool, Texture** texture) override
    {
        // The resource is made before the line is written, because the line ends with its name. A
        // level count of zero, which in Direct3D asks for a full chain, is raised to one here,
        // while the log keeps the number that was passed.
        Result result = Create("CreateTexture", texture, [&] {
            return new RecordingTexture(m_recorder, width, height, std::max(1u, levels), pool);
        });
        m_recorder->Record("CreateTexture(%u, %u, %u, %u, %u, %u) -> %s", width, height, levels, usage, format, pool,
                           NameOrNull(*texture));
        return result;
    }
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multiSample,
                                     uint32_t quality, int32_t discard, Surface** surface) override
    {
        // Direct3D keeps depth surfaces in the default pool, so this one has to be released before
        // Reset can succeed.
        Result result = Create("CreateDepthStencilSurface", surface,
                               [&] { return new RecordingSurface(m_recorder, D3DPOOL_DEFAULT); });
        m_recorder->Record("CreateDepthStencilSurface(%u, %u, %u, %u, %u, %d) -> %s", width, height, format,
                           multiSample, quality, discard, NameOrNull(*surface));
        return result;
    }
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                              VertexBuffer** buffer) override
    {
        Result result = Create("CreateVertexBuffer", buffer,
                               [&] { return new RecordingBuffer<VertexBuffer>(m_recorder, "vertices", length, pool); });
        m_recorder->Record("CreateVertexBuffer(%u, %u, %u, %u) -> %s", length, usage, fvf, pool, NameOrNull(*buffer));
        return result;
    }
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                             IndexBuffer** buffer) override
    {
        Result result = Create("CreateIndexBuffer", buffer,
                               [&] { return new RecordingBuffer<IndexBuffer>(m_recorder, "indices", length, pool); });
        m_recorder->Record("CreateIndexBuffer(%u, %u, %u, %u) -> %s", length, usage, format, pool, NameOrNull(*buffer));
        return result;
    }
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override
    {
        m_recorder->Record("SetStreamSource(%u, %s, %u, %u)", stream, NameOrNull(buffer), offset, stride);
        return D3D_OK;
    }
    Result SetIndices(IndexBuffer* buffer) override
    {
        m_recorder->Record("SetIndices(%s)", NameOrNull(buffer));
        return D3D_OK;
    }
    Result SetTexture(uint32_t stage, Texture* texture) override
    {
        m_recorder->Record("SetTexture(%u, %s)", stage, NameOrNull(texture));
        return D3D_OK;
    }
    Result DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override
    {
        m_recorder->Record("DrawPrimitive(%u, %u, %u)", type, startVertex, primitiveCount);
        return m_recorder->Scripted("DrawPrimitive");
    }
    Result DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minVertex, uint32_t vertexCount,
                                uint32_t startIndex, uint32_t primitiveCount) override
    {
        m_recorder->Record("DrawIndexedPrimitive(%u, %d, %u, %u, %u, %u)", type, baseVertex, minVertex, vertexCount,
                           startIndex, primitiveCount);
        return m_recorder->Scripted("DrawIndexedPrimitive");
    }
    Result CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) override
    {
        std::string text;
        // Runs until the element whose stream is 0xFF, the end marker of Direct3D declarations.
        // The array must contain it, as no length is passed, and the marker itself is not logged.
        for (const VertexElement* e = elements; e->stream != 0xFF; ++e) {
            char one[64];
            snprintf(one, sizeof one, "%s{%u %u %u %u %u %u}", text.empty() ? "" : " ", e->stream, e->offset,
                     e->type, e->method, e->usage, e->usageIndex);
            text += one;
        }
        Result result =
            Create("CreateVertexDeclaration", declaration, [&] { return new RecordingDeclaration(m_recorder); });
        m_recorder->Record("CreateVertexDeclaration(%s) -> %s", text.c_str(), NameOrNull(*declaration));
        return result;
    }
    Result SetVertexDeclaration(VertexDeclaration* declaration) override
    {
        m_recorder->Record("SetVertexDeclaration(%s)", NameOrNull(declaration));
        return D3D_OK;
    }
    Result CreateVertexShader(const uint32_t*, VertexShader** shader) override
    {
        Result result = Create("CreateVertexShader", shader, [&] { return new RecordingShader(m_recorder); });
        m_recorder->Record("CreateVertexShader() -> %s", NameOrNull(*shader));
        return result;
    }
    Result SetVertexShader(VertexShader* shader) override
    {
        m_recorder->Record("SetVertexShader(%s)", NameOrNull(shader));
        return D3D_OK;
    }

private:
    // State calls are what a benchmark run makes most of: without a log
    // they are only counted, and no name is looked up.
    Result RecordState(const char* call, const uint32_t* stage, const char* (*nameOf)(uint32_t), uint32_t type,
                       uint32_t value)
    {
        if (!m_recorder->keepText) {
            // Record would have counted the call. Since it is skipped, the count is raised here.
            ++m_recorder->callCount;
            return D3D_OK;
        }
        std::string name = StateName(nameOf(type), type);
        if (stage)
            m_recorder->Record("%s(%u, %s, %u)", call, *stage, name.c_str(), value);
        else
            m_recorder->Record("%s(%s, %u)", call, name.c_str(), value);
        return D3D_OK;
    }

    // A creation call: the object unless the script fails the call.
    template <class T, class Make>
    Result Create(const char* call, T** created, Make make)
    {
        Result result = m_recorder->Scripted(call);
        *created = Failed(result) ? nullptr : make();
        return result;
    }

    std::shared_ptr<Recorder> m_recorder;
};

bool Holds(const std::vector<uint32_t>& values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

class RecordingDirect3D final : public Direct3D {
public:
    explicit RecordingDirect3D(std::shared_ptr<Recorder> recorder) : m_recorder(std::move(recorder)) {}
    ~RecordingDirect3D() override { m_recorder->Record("Release(direct3d)"); }

    uint32_t GetAdapterCount() override
    {
        m_recorder->Record("GetAdapterCount() -> %u", m_recorder->script.adapterCount);
        return m_recorder->script.adapterCount;
    }
    Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier) override
    {
        m_recorder->Record("GetAdapterIdentifier(%u, %u)", adapter, flags);
        // Cleared and named before the adapter is checked, so the structure has defined contents
        // even when the call is refused. Valid adapters run from 0 to adapterCount - 1.
        std::memset(identifier, 0, sizeof *identifier);
        snprintf(identifier->description, sizeof identifier->description, "Recording adapter %u", adapter);
        if (adapter >= m_recorder->script.adapterCount)
            return D3DERR_INVALIDCALL;
        return m_recorder->Scripted("GetAdapterIdentifier");
    }
    uint32_t GetAdapterModeCount(uint32_t adapter, uint32_t format) override
    {
        // The adapter is logged but does not matter to the answer: all adapters share the script's
        // mode list.
        uint32_t count = uint32_t(std::count_if(m_recorder->script.modes.begin(), m_recorder->script.modes.end(),
                                                [format](const DisplayMode& mode) { return mode.format == format; }));
        m_recorder->Record("GetAdapterModeCount(%u, %u) -> %u", adapter, format, count);
        return count;
    }
    Result EnumAdapterModes(uint32_t adapter, uint32_t format, uint32_t index, DisplayMode* mode) override
    {
        m_recorder->Record("EnumAdapterModes(%u, %u, %u)", adapter, format, index);
        // The index counts only modes of the wanted format, since the decrement is reached only
        // after the format matches. For modes in formats A, B, A and a request for A with index 1,
        // the first lowers the index to 0, the second is passed over and the third is returned.
        for (const DisplayMode& candidate : m_recorder->script.modes)
            if (candidate.format == format && index-- == 0) {
                *mode = candidate;
                return D3D_OK;
            }
        return D3DERR_INVALIDCALL;
    }
    Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override
    {
        m_recorder->Record("GetAdapterDisplayMode(%u)", adapter);
        *mode = m_recorder->script.desktop;
        return m_recorder->Scripted("GetAdapterDisplayMode");
    }
    Result CheckDeviceFormat(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat, uint32_t usage,
                             uint32_t resourceType, uint32_t format) override
    {
        m_recorder->Record("CheckDeviceFormat(%u, %u, %u, %u, %u, %u)", adapter, deviceType, adapterFormat, usage,
                           resourceType, format);
        // Three answers in order: an unknown format is an invalid call, a listed format is not
        // available, and the rest follow the script's failures.
        if (format == D3DFMT_UNKNOWN)
            return D3DERR_INVALIDCALL;
        if (Holds(m_recorder->script.unsupportedFormats, format))
            return D3DERR_NOTAVAILABLE;
        return m_recorder->Scripted("CheckDeviceFormat");
    }
    Result CheckDepthStencilMatch(uint32_t adapter, uint32_t deviceType, uint32_t adapterFormat,
                                  uint32_t renderTargetFormat, uint32_t depthStencilFormat) override
    {
        m_recorder->Record("CheckDepthStencilMatch(%u, %u, %u, %u, %u)", adapter, deviceType, adapterFormat,
                           renderTargetFormat, depthStencilFormat);
        if (Holds(m_recorder->script.unmatchedDepthFormats, depthStencilFormat))
            return D3DERR_NOTAVAILABLE;
        return m_recorder->Scripted("CheckDepthStencilMatch");
    }
    Result GetDeviceCaps(uint32_t adapter, uint32_t deviceType, Caps* caps) override
    {
        m_recorder->Record("GetDeviceCaps(%u, %u)", adapter, deviceType);
        *caps = m_recorder->script.caps;
        // The script has one set of capabilities for all adapters, so the two fields that identify
        // the device are filled from the request.
        caps->adapterOrdinal = adapter;
        caps->deviceType = deviceType;
        return m_recorder->Scripted("GetDeviceCaps");
    }
    Result CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle window, uint32_t behaviourFlags,
                        PresentParameters* p, Device** device) override
    {
        m_recorder->Record("CreateDevice(%u, %u, window %u, flags 0x%X, %ux%u format %u count %u swap %u windowed %d "
                           "depth %u refresh %u interval %u)",
                           adapter, deviceType, window, behaviourFlags, p->backBufferWidth, p->backBufferHeight,
                           p->backBufferFormat, p->backBufferCount, p->swapEffect, p->windowed,
                           p->autoDepthStencilFormat, p->fullScreenRefreshRate, p->presentationInterval);
        *device = nullptr;
        Result result = m_recorder->Scripted("CreateDevice");
        // The device gets its own share of the recorder and no link to this object, so it goes on
        // logging if the Direct3D object is released first.
        if (!Failed(result))
            *device = new RecordingDevice(m_recorder);
        return result;
    }

private:
    std::shared_ptr<Recorder> m_recorder;
};

} // namespace

// The call is logged even when the script withholds the object, so a test can tell a failed
// attempt from none. The caller owns the object returned.
Direct3D* CreateRecordingDirect3D(const std::shared_ptr<Recorder>& recorder)
{
    recorder->Record("Direct3DCreate9(%u)", SDK_VERSION);
    if (recorder->script.noDirect3D)
        return nullptr;
    return new RecordingDirect3D(recorder);
}

// Adds up the sizes of logged vertex buffer locks whose flags are zero. It needs a recording made
// with keepText on, as there is no text to read otherwise.
uint64_t StaticVertexBytesLocked(const std::vector<std::string>& calls)
{
    uint64_t bytes = 0;
    for (const std::string& call : calls) {
        unsigned offset = 0, size = 0, flags = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Scanning begins at the first comma, past the name: for Lock(vertices#3, 64, 256,
        // 0) it reads 64, 256 and 0, and 256 is added. With other flags, or for an index buffer,
        // nothing is.
        if (call.rfind("Lock(vertices#", 0) == 0 &&
            std::sscanf(call.c_str() + call.find(','), ", %u, %u, %u)", &offset, &size, &flags) == 3 && flags == 0)
            bytes += size;
    }
    return bytes;
}

} // namespace kv::gfx9
