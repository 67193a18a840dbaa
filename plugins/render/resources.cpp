// The texture-format queries.

#include <iterator>

#include "plugins/render/drawcore.h"

namespace kv::render {

using namespace gfx9;

int32_t Drawcore::IsFormatSupported(ImageFormat format)
{
    uint32_t value = uint32_t(format);
    return value >= 13 && value <= 17 ? m_dxtSupported[value - 13] : 1;
}

int32_t Drawcore::CheckTextureFormat(ImageFormat format)
{
    // The query format of each ImageFormat; P8 is asked as itself.
    static constexpr uint32_t QUERY_FORMATS[] = {
        D3DFMT_UNKNOWN, D3DFMT_R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2, D3DFMT_A8, D3DFMT_P8, D3DFMT_A8R3G3B2,
        D3DFMT_X4R4G4B4, D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    uint32_t query = uint32_t(format) < std::size(QUERY_FORMATS) ? QUERY_FORMATS[format] : D3DFMT_UNKNOWN;
    return Failed(m_direct3d->CheckDeviceFormat(m_adapterIndex, D3DDEVTYPE_HAL, m_backBufferFormat, 0,
                                                D3DRTYPE_TEXTURE, query))
               ? 0
               : 1;
}

} // namespace kv::render
