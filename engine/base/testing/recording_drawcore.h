#pragma once
// A render kernel for tests: it logs every call with its arguments, copies
// what bound engine objects hold through their interfaces at bind time, and
// answers capability and format queries as the test sets them.
//
// Each call's text reads like the call: "SetCullMode(3)",
// "Clear(7, 0xFF000000, 1, 0)", "SetTexture(0, #17)" (objects by id, null
// as "null"), "SetTransform(2)" with the matrix kept beside it. Colours
// print in hexadecimal, floats with %g.

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/math.h"
#include "kv/IDrawcore.h"
#include "kv/Light.h"
#include "kv/ScreenRect.h"

namespace kv::testing {

struct SRecordedCall {
    std::string name;
    std::string text;
    // Integer arguments in order; engine objects by id (0 for null).
    std::vector<uint64_t> values;
    std::vector<float> floats;
    // Versions of the engine objects passed, in order.
    std::vector<uint32_t> versions;
    // Bytes read through the objects: one entry per vertex stream, the
    // indices, or one per stream of a declaration (its components).
    std::vector<std::vector<uint8_t>> data;
    CMatrix4 matrix;  // SetTransform
    SLight light{};   // SetLight with a light
    SScreenRect rect{}; // SetViewport

    // The bytes of data entry i as records of T.
    template <class T>
    std::vector<T> DataAs(size_t i) const
    {
        std::vector<T> out(data.at(i).size() / sizeof(T));
        if (!out.empty())
            std::memcpy(out.data(), data[i].data(), out.size() * sizeof(T));
        return out;
    }
};

class CRecordingDrawcore final : public IDrawcore {
public:
    CRecordingDrawcore();
    ~CRecordingDrawcore() override = default;

    // The script.
    void SetCapability(uint32_t index, uint32_t value) { m_capabilities[index] = value; }
    void SetFormatSupported(ImageFormat format, bool supported) { m_supported[format] = supported; }
    void SetTextureFormatAccepted(ImageFormat format, bool accepted) { m_accepted[format] = accepted; }
    void SetDisplayModeList(std::vector<SDisplayMode> modes) { m_modes = std::move(modes); }
    void SetInitResult(int32_t result) { m_initResult = result; }
    void SetBeginFrameResult(int32_t result) { m_beginFrameResult = result; }
    void SetValidateResult(int32_t result) { m_validateResult = result; }
    void SetDrawResult(int32_t result) { m_drawResult = result; }
    // PickRay answers this direction from the origin it is given.
    void SetPickDirection(const CVector3& direction) { m_pickDirection = direction; }

    // The log.
    const std::vector<SRecordedCall>& Calls() const { return m_calls; }
    std::vector<const SRecordedCall*> Find(std::string_view name) const;
    size_t Count(std::string_view name) const;
    // The texts of every call, or of the calls with one of the names.
    std::vector<std::string> Texts() const;
    std::vector<std::string> Texts(std::initializer_list<std::string_view> names) const;
    void ClearLog() { m_calls.clear(); }

    // State the calls left.
    int32_t GetReferenceCount() const { return m_refCount; }
    const CMatrix4& GetTransform(uint32_t kind) const { return m_transforms.at(kind); }
    IImage* GetBoundTexture(uint32_t stage) const { return stage < KERNEL_TEXTURE_STAGES ? m_textures[stage] : nullptr; }
    uint32_t GetDynamicVerticesWritten() const { return m_dynamicVertices; }
    uint32_t GetDynamicIndicesWritten() const { return m_dynamicIndices; }

    int32_t AddRef() override;
    // The test owns the object: a count of 0 does not destroy it.
    int32_t Release() override;
    void* QueryInterface(uint32_t code) override;
    int32_t Init() override;
    int32_t Shutdown() override;
    uint32_t GetCapability(uint32_t index) override;
    int32_t SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t refreshRate,
                           int32_t fullscreen, uint32_t window) override;
    int32_t GetDisplayModes(kv::CDynamicArray* modes) override;
    int32_t BeginFrame() override;
    int32_t EndFrame() override;
    int32_t Present() override;
    int32_t ReservedA(uint32_t value) override;
    void SetViewport(const SScreenRect* rect) override;
    int32_t Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) override;
    int32_t PickRay(uint32_t x, uint32_t y, SRay* ray, float originX, float originY, float originZ) override;
    void SetCullMode(uint32_t mode) override;
    void SetShading(uint32_t mode) override;
    void SetAmbient(uint32_t color) override;
    void ForceTextureFactor(uint32_t color) override;
    void SetLighting(int32_t lighting, int32_t vertexColors) override;
    void SetLight(uint32_t index, const SLight* light) override;
    void SetFog(uint32_t mode, float start, float end, uint32_t color) override;
    void SetColorOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                    uint32_t argument2) override;
    void SetAlphaOp(uint32_t stage, uint32_t operation, uint32_t argument0, uint32_t argument1,
                    uint32_t argument2) override;
    void SetStencil(uint32_t compare, uint32_t reference, uint32_t mask, uint32_t passOp, uint32_t failOp,
                    uint32_t depthFailOp, uint32_t writeMask) override;
    void SetTransform(uint32_t kind, const kv::CMatrix4* matrix) override;
    void SetFillMode(uint32_t mode) override;
    void SetDepth(int32_t test, int32_t write, uint32_t compare) override;
    void SetAlphaTestBlend(int32_t test, int32_t blend, uint32_t reference, uint32_t compare) override;
    void SetWrap(uint32_t stage, uint32_t u, uint32_t v, uint32_t w) override;
    void SetFilter(uint32_t stage, uint32_t minification, uint32_t magnification, uint32_t mip) override;
    void SetTexCoords(uint32_t stage, uint32_t transformFlags, uint32_t coordinateIndex) override;
    void SetTextureFactor(uint32_t color) override;
    void SetResultArg(uint32_t stage, uint32_t argument) override;
    void SetBlend(uint32_t source, uint32_t destination) override;
    void SetVertexShader(IVertexShaderConstants* constants) override;
    void ReservedB(uint32_t value) override;
    int32_t ValidateDevice() override;
    void SetStreamDeclaration(IStreamDeclaration* declaration) override;
    void SetStreams(uint32_t count, IVertexStream* const* streams) override;
    uint32_t SetDynamicVertices(IVertexStream* stream) override;
    void SetIndices(IIndexBuffer* indices) override;
    uint32_t SetDynamicIndices(IIndexBuffer* indices) override;
    void SetTexture(uint32_t stage, IImage* image) override;
    int32_t Draw(uint32_t type, int32_t baseVertex, uint32_t start, uint32_t primitiveCount,
                 uint32_t minimumVertex, uint32_t vertexEnd) override;
    int32_t IsFormatSupported(ImageFormat format) override;
    int32_t CheckTextureFormat(ImageFormat format) override;
    int32_t ReservedC(uint32_t a, uint32_t b) override;

private:
    SRecordedCall& Record(const char* name);

    std::vector<SRecordedCall> m_calls;
    int32_t m_refCount = 1;
    std::map<uint32_t, uint32_t> m_capabilities;
    std::map<uint32_t, bool> m_supported;
    std::map<uint32_t, bool> m_accepted;
    std::vector<SDisplayMode> m_modes;
    int32_t m_initResult = 1;
    int32_t m_beginFrameResult = 1;
    int32_t m_validateResult = 1;
    int32_t m_drawResult = 0;
    CVector3 m_pickDirection{0.0f, 0.0f, 1.0f};
    std::array<CMatrix4, 11> m_transforms;
    std::array<IImage*, KERNEL_TEXTURE_STAGES> m_textures{};
    uint32_t m_dynamicVertices = 0;
    uint32_t m_dynamicIndices = 0;
};

} // namespace kv::testing
