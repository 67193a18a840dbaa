/*
 * Appends one log entry per device call and, for vertex streams, indices and declarations, copies
 * their bytes at that moment, so later changes to the objects do not alter the log. Record adds
 * the named entry, CArguments fills in its values and text, and the call then gives a fixed,
 * scripted or counted answer. AddRef, Release and QueryInterface leave no entry. Entries live in
 * one growing vector, so a reference or pointer to one holds only until the next recorded call or
 * ClearLog. Transforms, bound textures and dynamic counts are kept beside the log and survive
 * ClearLog.
 */
#include "engine/base/testing/recording_drawcore.h"

#include <cstdio>

#include "core/dynamic_array.h"
#include "kv/IImage.h"
#include "kv/IIndexBuffer.h"
#include "kv/IStreamDeclaration.h"
#include "kv/IVertexShaderConstants.h"
#include "kv/IVertexStream.h"
#include "kv/Types.h"

namespace kv::testing {
namespace {

// Collects one call's arguments and writes its text when it goes.
class CArguments {
public:
    // The entry is held by reference, so nothing may record another call while this object lives:
    // growing the log could move the entry.
    explicit CArguments(SRecordedCall& call) : m_call(call) {}
    // A temporary is destroyed at the end of its full expression, so the text is complete before
    // the kernel method goes on. A named object writes it on leaving the scope, early returns
    // included.
    ~CArguments()
    {
        std::string text = m_call.name + "(";
        for (size_t i = 0; i < m_parts.size(); ++i)
            text += (i ? ", " : "") + m_parts[i];
        m_call.text = text + ")";
    }
    CArguments(const CArguments&) = delete;
    CArguments& operator=(const CArguments&) = delete;

    CArguments& Unsigned(uint64_t value)
    {
        m_call.values.push_back(value);
        m_parts.push_back(std::to_string(value));
        return *this;
    }
    CArguments& Signed(int32_t value)
    {
        // Widening through int64_t keeps the sign: -1 is stored as 0xFFFFFFFFFFFFFFFF while the
        // text shows -1.
        m_call.values.push_back(uint64_t(int64_t(value)));
        m_parts.push_back(std::to_string(value));
        return *this;
    }
    CArguments& Color(uint32_t value)
    {
        char text[16];
        // Padding to eight digits keeps leading zeros, as in 0x0000FF00; ten characters and the
        // terminator fit the buffer.
        snprintf(text, sizeof(text), "0x%08X", value);
        m_call.values.push_back(value);
        m_parts.emplace_back(text);
        return *this;
    }
    // Floats go to their own list, so positions in values skip them: Clear(7, 0xFF000000, 1, 0)
    // leaves values 7, 0xFF000000, 0 and floats 1.
    CArguments& Float(float value)
    {
        char text[32];
        snprintf(text, sizeof(text), "%g", double(value));
        m_call.floats.push_back(value);
        m_parts.emplace_back(text);
        return *this;
    }
    // An engine object by id and version; null as "null".
    CArguments& Object(bool present, uint64_t id, uint32_t version)
    {
        // Null still takes a place in both lists, so the arguments after it keep their positions.
        m_call.values.push_back(present ? id : 0);
        m_call.versions.push_back(present ? version : 0);
        m_parts.push_back(present ? "#" + std::to_string(id) : "null");
        return *this;
    }
    // Adds to the text only; a test that indexes values must not count this argument.
    CArguments& Word(const char* text)
    {
        m_parts.emplace_back(text);
        return *this;
    }

private:
    SRecordedCall& m_call;
    std::vector<std::string> m_parts;
};

// The buffer is sized for the whole stream, then cut to the size GetData reports. Only whole
// vertices are asked for: 100 bytes at stride 24 give 4.
std::vector<uint8_t> CopyVertices(IVertexStream* stream)
{
    const uint32_t stride = stream->GetStride();
    std::vector<uint8_t> bytes(stream->GetByteSize());
    // A stride of 0 would divide by zero; such a stream yields zero bytes of its full size
    // instead.
    if (stride && !bytes.empty())
        bytes.resize(stream->GetData(bytes.data(), 0, uint32_t(bytes.size() / stride)));
    return bytes;
}

// Sized from GetByteSize, then cut to what GetData returns, as for vertices; an empty buffer is
// not read at all.
std::vector<uint8_t> CopyIndices(IIndexBuffer* indices)
{
    std::vector<uint8_t> bytes(indices->GetByteSize());
    if (!bytes.empty())
        bytes.resize(indices->GetData(bytes.data()));
    return bytes;
}

} // namespace

CRecordingDrawcore::CRecordingDrawcore()
{
    // A Direct3D 9 class device of the kind the kernel was written for.
    const uint32_t capabilities[CAPABILITY_COUNT] = {8, 8, 8, 6, 4, 0, 16, 0, 0xFFFE0101, 96, 0, 8};
    // The position in the list is the capability index, so index 9 answers 96 until SetCapability
    // replaces it.
    for (uint32_t i = 0; i < CAPABILITY_COUNT; ++i)
        m_capabilities[i] = capabilities[i];
    // Direct3D 9's own number for this format, spelled out so that its header is not needed here.
    constexpr uint32_t D3DFMT_X8R8G8B8 = 22;
    m_modes = {{640, 480, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
}

// Each call adds an entry, which may move the earlier ones; finish with the returned reference
// before recording again.
SRecordedCall& CRecordingDrawcore::Record(const char* name)
{
    SRecordedCall& call = m_calls.emplace_back();
    call.name = name;
    return call;
}

// The pointers lead into the log itself: use them before the next recorded call or ClearLog.
std::vector<const SRecordedCall*> CRecordingDrawcore::Find(std::string_view name) const
{
    std::vector<const SRecordedCall*> found;
    for (const SRecordedCall& call : m_calls)
        if (call.name == name)
            found.push_back(&call);
    return found;
}

size_t CRecordingDrawcore::Count(std::string_view name) const
{
    return Find(name).size();
}

std::vector<std::string> CRecordingDrawcore::Texts() const
{
    std::vector<std::string> texts;
    for (const SRecordedCall& call : m_calls)
        texts.push_back(call.text);
    return texts;
}

// The outer loop runs over the calls, so the texts come in call order whatever the order of names.
// A name listed twice gives its calls twice.
std::vector<std::string> CRecordingDrawcore::Texts(std::initializer_list<std::string_view> names) const
{
    std::vector<std::string> texts;
    for (const SRecordedCall& call : m_calls)
        for (std::string_view name : names)
            if (call.name == name)
                texts.push_back(call.text);
    return texts;
}

int32_t CRecordingDrawcore::AddRef()
{
    return ++m_refCount;
}

int32_t CRecordingDrawcore::Release()
{
    // The count starts at 1 for the test's own reference and stops at 0, so surplus releases do
    // not make it negative.
    return m_refCount > 0 ? --m_refCount : 0;
}

void* CRecordingDrawcore::QueryInterface(uint32_t code)
{
    if (code != 0 && code != FourCC("IRKL"))
        return nullptr;
    // A successful query counts as a reference, which the caller has to release.
    AddRef();
    // The caller gets a void pointer and will read it as IDrawcore, so the conversion to that base
    // must happen here.
    return static_cast<IDrawcore*>(this);
}

int32_t CRecordingDrawcore::Init()
{
    CArguments(Record("Init"));
    return m_initResult;
}

int32_t CRecordingDrawcore::Shutdown()
{
    CArguments(Record("Shutdown"));
    return 1;
}

uint32_t CRecordingDrawcore::GetCapability(uint32_t index)
{
    CArguments(Record("GetCapability")).Unsigned(index);
    // Looking up with find leaves the map unchanged; an index without an entry answers 0.
    const auto found = m_capabilities.find(index);
    return found == m_capabilities.end() ? 0 : found->second;
}

int32_t CRecordingDrawcore::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                           uint32_t refreshRate, int32_t fullscreen, uint32_t window)
{
    CArguments(Record("SetDisplayMode"))
        .Unsigned(width)
        .Unsigned(height)
        .Unsigned(bitsPerPixel)
        .Unsigned(refreshRate)
        .Signed(fullscreen)
        .Unsigned(window);
    return 1;
}

// Answers 0 for a null array, for one the typed view does not accept and for an empty mode list.
// The call is logged first, so refused queries show up too.
int32_t CRecordingDrawcore::GetDisplayModes(kv::CDynamicArray* modes)
{
    CArguments(Record("GetDisplayModes"));
    if (!modes)
        return 0;
    kv::CArrayView<SDisplayMode> out(*modes);
    if (!out.IsValid())
        return 0;
    // Modes are added to the caller's array, which is not emptied here.
    for (const SDisplayMode& mode : m_modes)
        out.Add(mode);
    return m_modes.empty() ? 0 : 1;
}

int32_t CRecordingDrawcore::BeginFrame()
{
    CArguments(Record("BeginFrame"));
    // Scripted through SetBeginFrameResult, so a test can take its caller down the path for a
    // failed frame.
    return m_beginFrameResult;
}

int32_t CRecordingDrawcore::EndFrame()
{
    CArguments(Record("EndFrame"));
    return 1;
}

int32_t CRecordingDrawcore::Present()
{
    CArguments(Record("Present"));
    return 1;
}

int32_t CRecordingDrawcore::ReservedA(uint32_t value)
{
    CArguments(Record("ReservedA")).Unsigned(value);
    return 1;
}

void CRecordingDrawcore::SetViewport(const SScreenRect* rect)
{
    SRecordedCall& call = Record("SetViewport");
    // Named rather than temporary, because the entry's rect is filled as well; the text is written
    // at either return. For null the rect stays zeroed.
    CArguments arguments(call);
    if (!rect) {
        arguments.Word("null");
        return;
    }
    call.rect = *rect;
    arguments.Signed(rect->left).Signed(rect->top).Signed(rect->width).Signed(rect->height);
}

int32_t CRecordingDrawcore::Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil)
{
    CArguments(Record("Clear")).Unsigned(flags).Color(color).Float(depth).Unsigned(stencil);
    return 1;
}

// The pixel is only logged and has no effect on the ray: the answer is the given origin with the
// scripted direction, (0, 0, 1) by default. A null ray is allowed.
int32_t CRecordingDrawcore::PickRay(uint32_t x, uint32_t y, SRay* ray, float originX, float originY,
                                    float originZ)
{
    CArguments(Record("PickRay")).Unsigned(x).Unsigned(y).Float(originX).Float(originY).Float(originZ);
    if (ray)
        *ray = {{originX, originY, originZ}, {m_pickDirection.x, m_pickDirection.y, m_pickDirection.z}};
    return 1;
}

void CRecordingDrawcore::SetCullMode(uint32_t mode)
{
    CArguments(Record("SetCullMode")).Unsigned(mode);
}

void CRecordingDrawcore::SetShading(uint32_t mode)
{
    CArguments(Record("SetShading")).Unsigned(mode);
}

void CRecordingDrawcore::SetAmbient(uint32_t color)
{
    CArguments(Record("SetAmbient")).Color(color);
}

void CRecordingDrawcore::ForceTextureFactor(uint32_t color)
{
    CArguments(Record("ForceTextureFactor")).Color(color);
}

void CRecordingDrawcore::SetLighting(int32_t lighting, int32_t vertexColors)
{
    CArguments(Record("SetLighting")).Signed(lighting).Signed(vertexColors);
}

void CRecordingDrawcore::SetLight(uint32_t index, const SLight* light)
{
    SRecordedCall& call = Record("SetLight");
    CArguments arguments(call);
    // The text shows only whether a light was passed, as in SetLight(0, light); its contents are
    // in the entry's light field, which stays zeroed for null.
    arguments.Unsigned(index).Word(light ? "light" : "null");
    if (light)
        call.light = *light;
}

void CRecordingDrawcore::SetFog(uint32_t mode, float start, float end, uint32_t color)
{
    // The values hold mode and then color, the floats start and then end, although color comes
    // last in the text.
    CArguments(Record("SetFog")).Unsigned(mode).Float(start).Float(end).Color(color);
}

void CRecordingDrawcore::SetColorOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                                    uint32_t argument2)
{
    CArguments(Record("SetColorOp")).Unsigned(stage).Unsigned(operation).Unsigned(argument0).Unsigned(argument1).Unsigned(argument2);
}

void CRecordingDrawcore::SetAlphaOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                                    uint32_t argument2)
{
    CArguments(Record("SetAlphaOp")).Unsigned(stage).Unsigned(operation).Unsigned(argument0).Unsigned(argument1).Unsigned(argument2);
}

void CRecordingDrawcore::SetStencil(uint32_t compare, uint32_t reference, uint32_t mask, uint32_t passOp,
                                    uint32_t failOp, uint32_t depthFailOp, uint32_t writeMask)
{
    // Values follow the parameter order, so a test finds reference at 1 and writeMask at 6.
    CArguments(Record("SetStencil"))
        .Unsigned(compare)
        .Unsigned(reference)
        .Unsigned(mask)
        .Unsigned(passOp)
        .Unsigned(failOp)
        .Unsigned(depthFailOp)
        .Unsigned(writeMask);
}

// The matrix goes both into the entry, as history, and into m_transforms, as the latest state for
// GetTransform. Null changes neither matrix.
void CRecordingDrawcore::SetTransform(uint32_t kind, const kv::CMatrix4* matrix)
{
    SRecordedCall& call = Record("SetTransform");
    CArguments arguments(call);
    arguments.Unsigned(kind);
    if (!matrix) {
        arguments.Word("null");
        return;
    }
    call.matrix = *matrix;
    // Kinds past the end of the table, 11 and up, are logged but not stored; GetTransform throws
    // for them.
    if (kind < m_transforms.size())
        m_transforms[kind] = *matrix;
}

void CRecordingDrawcore::SetFillMode(uint32_t mode)
{
    CArguments(Record("SetFillMode")).Unsigned(mode);
}

void CRecordingDrawcore::SetDepth(int32_t test, int32_t write, uint32_t compare)
{
    CArguments(Record("SetDepth")).Signed(test).Signed(write).Unsigned(compare);
}

void CRecordingDrawcore::SetAlphaTestBlend(int32_t test, int32_t blend, uint32_t reference, uint32_t compare)
{
    CArguments(Record("SetAlphaTestBlend")).Signed(test).Signed(blend).Unsigned(reference).Unsigned(compare);
}

void CRecordingDrawcore::SetWrap(uint32_t stage, uint32_t u, uint32_t v, uint32_t w)
{
    CArguments(Record("SetWrap")).Unsigned(stage).Unsigned(u).Unsigned(v).Unsigned(w);
}

void CRecordingDrawcore::SetFilter(uint32_t stage, uint32_t minification, uint32_t magnification, uint32_t mip)
{
    CArguments(Record("SetFilter")).Unsigned(stage).Unsigned(minification).Unsigned(magnification).Unsigned(mip);
}

void CRecordingDrawcore::SetTexCoords(uint32_t stage, uint32_t transformFlags, uint32_t coordinateIndex)
{
    CArguments(Record("SetTexCoords")).Unsigned(stage).Unsigned(transformFlags).Unsigned(coordinateIndex);
}

void CRecordingDrawcore::SetTextureFactor(uint32_t color)
{
    CArguments(Record("SetTextureFactor")).Color(color);
}

void CRecordingDrawcore::SetResultArg(uint32_t stage, uint32_t argument)
{
    CArguments(Record("SetResultArg")).Unsigned(stage).Unsigned(argument);
}

void CRecordingDrawcore::SetBlend(uint32_t source, uint32_t destination)
{
    CArguments(Record("SetBlend")).Unsigned(source).Unsigned(destination);
}

// Only the shader kind and whether there is text are recorded, as in SetVertexShader(1, text); the
// shader text itself is not kept.
void CRecordingDrawcore::SetVertexShader(IVertexShaderConstants* constants)
{
    CArguments arguments(Record("SetVertexShader"));
    if (!constants) {
        arguments.Word("null");
        return;
    }
    const char* text = constants->GetShaderText();
    arguments.Unsigned(constants->GetShaderKind()).Word(text ? "text" : "no text");
}

void CRecordingDrawcore::ReservedB(uint32_t value)
{
    CArguments(Record("ReservedB")).Unsigned(value);
}

int32_t CRecordingDrawcore::ValidateDevice()
{
    CArguments(Record("ValidateDevice"));
    return m_validateResult;
}

// Leaves one data entry per stream, so data[i] holds the components of stream i and DataAs can
// read them as SStreamComponent records. Null leaves no data.
void CRecordingDrawcore::SetStreamDeclaration(IStreamDeclaration* declaration)
{
    SRecordedCall& call = Record("SetStreamDeclaration");
    CArguments arguments(call);
    arguments.Object(declaration != nullptr, declaration ? declaration->GetId() : 0,
                     declaration ? declaration->GetVersion() : 0);
    if (!declaration)
        return;
    // One array serves all streams; its bytes are copied into the log before the next GetStream
    // reuses it.
    kv::CArrayOf<SStreamComponent> components;
    const uint32_t streams = declaration->GetStreamCount();
    for (uint32_t stream = 0; stream < streams; ++stream) {
        declaration->GetStream(&components.Untyped(), stream);
        const auto* bytes = reinterpret_cast<const uint8_t*>(components.GetData());
        // The count is widened before multiplying, so the byte size cannot wrap in 32 bits.
        call.data.emplace_back(bytes, bytes + uint64_t(components.GetCount()) * sizeof(SStreamComponent));
    }
}

// The count is values[0], so stream i has its id at values[i + 1], its version at versions[i] and
// its bytes at data[i].
void CRecordingDrawcore::SetStreams(uint32_t count, IVertexStream* const* streams)
{
    SRecordedCall& call = Record("SetStreams");
    CArguments arguments(call);
    arguments.Unsigned(count);
    for (uint32_t i = 0; i < count; ++i) {
        // A null array is read as count null streams.
        IVertexStream* stream = streams ? streams[i] : nullptr;
        arguments.Object(stream != nullptr, stream ? stream->GetId() : 0, stream ? stream->GetVersion() : 0);
        // A null stream still gets an empty entry, which keeps data in step with the stream
        // numbers.
        call.data.push_back(stream ? CopyVertices(stream) : std::vector<uint8_t>());
    }
}

// Imitates a shared dynamic buffer by counting vertices: after a first stream of 6 the call
// returns 0, and the next call returns 6. Null returns the current position without moving it.
// Nothing resets the count, neither a new frame nor ClearLog.
uint32_t CRecordingDrawcore::SetDynamicVertices(IVertexStream* stream)
{
    SRecordedCall& call = Record("SetDynamicVertices");
    CArguments arguments(call);
    arguments.Object(stream != nullptr, stream ? stream->GetId() : 0, stream ? stream->GetVersion() : 0);
    const uint32_t first = m_dynamicVertices;
    if (stream) {
        call.data.push_back(CopyVertices(stream));
        // Counts vertices rather than bytes; with a stride of 0 the position stays.
        if (const uint32_t stride = stream->GetStride())
            m_dynamicVertices += uint32_t(call.data.back().size() / stride);
    }
    return first;
}

// Unlike SetStreams, null adds no data entry here, so check data for emptiness before reading it.
void CRecordingDrawcore::SetIndices(IIndexBuffer* indices)
{
    SRecordedCall& call = Record("SetIndices");
    CArguments arguments(call);
    arguments.Object(indices != nullptr, indices ? indices->GetId() : 0, indices ? indices->GetVersion() : 0);
    if (indices)
        call.data.push_back(CopyIndices(indices));
}

// Works like SetDynamicVertices with a separate count, returning the position before these
// indices.
uint32_t CRecordingDrawcore::SetDynamicIndices(IIndexBuffer* indices)
{
    SRecordedCall& call = Record("SetDynamicIndices");
    CArguments arguments(call);
    arguments.Object(indices != nullptr, indices ? indices->GetId() : 0, indices ? indices->GetVersion() : 0);
    const uint32_t first = m_dynamicIndices;
    if (indices) {
        call.data.push_back(CopyIndices(indices));
        // Indices are counted at two bytes each, so 12 bytes advance the position by 6.
        m_dynamicIndices += uint32_t(call.data.back().size() / 2);
    }
    return first;
}

void CRecordingDrawcore::SetTexture(uint32_t stage, IImage* image)
{
    CArguments(Record("SetTexture"))
        .Unsigned(stage)
        .Object(image != nullptr, image ? image->GetId() : 0, image ? image->GetVersion() : 0);
    // The pointer is stored without a reference, so GetBoundTexture is of use only while the image
    // lives. Stages beyond the table are logged but not stored.
    if (stage < KERNEL_TEXTURE_STAGES)
        m_textures[stage] = image;
}

int32_t CRecordingDrawcore::Draw(uint32_t type, int32_t baseVertex, uint32_t start, uint32_t primitiveCount,
                                 uint32_t minimumVertex, uint32_t vertexEnd)
{
    CArguments(Record("Draw"))
        .Unsigned(type)
        .Signed(baseVertex)
        .Unsigned(start)
        .Unsigned(primitiveCount)
        .Unsigned(minimumVertex)
        .Unsigned(vertexEnd);
    // Answers 0 unless the test sets another result.
    return m_drawResult;
}

int32_t CRecordingDrawcore::IsFormatSupported(ImageFormat format)
{
    CArguments(Record("IsFormatSupported")).Unsigned(format);
    const auto found = m_supported.find(format);
    // A format the test has not mentioned counts as supported; only an explicit false gives 0.
    return found == m_supported.end() || found->second ? 1 : 0;
}

// Uses its own map, so a format can be supported yet refused as a texture format, or the reverse.
int32_t CRecordingDrawcore::CheckTextureFormat(ImageFormat format)
{
    CArguments(Record("CheckTextureFormat")).Unsigned(format);
    const auto found = m_accepted.find(format);
    return found == m_accepted.end() || found->second ? 1 : 0;
}

int32_t CRecordingDrawcore::ReservedC(uint32_t a, uint32_t b)
{
    CArguments(Record("ReservedC")).Unsigned(a).Unsigned(b);
    // Answers 0, where ReservedA answers 1.
    return 0;
}

} // namespace kv::testing
