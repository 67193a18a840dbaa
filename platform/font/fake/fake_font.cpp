#include "platform/font/fake/fake_font.h"

#include <utility>

namespace kv::font {
namespace {

class CFakeFace final : public IFontFace {
public:
    CFakeFace(int32_t advance, int32_t height, std::map<uint8_t, int32_t> advances)
        : m_advance(advance), m_height(height), m_advances(std::move(advances))
    {
    }
    SCharExtent Measure(uint8_t character) override
    {
        const auto found = m_advances.find(character);
        return {found != m_advances.end() ? found->second : m_advance, m_height};
    }
    void Draw(uint8_t character, int32_t x, int32_t y, const SCoverage& target) override
    {
        if (character == ' ')
            return;
        const SCharExtent extent = Measure(character);
        for (int64_t row = y; row < int64_t(y) + extent.height; ++row)
            for (int64_t column = x; column < int64_t(x) + extent.width; ++column)
                if (row >= 0 && column >= 0 && row < target.height && column < target.width)
                    target.pixels[row * target.pitch + column] = 0xFF;
    }

private:
    int32_t m_advance;
    int32_t m_height;
    std::map<uint8_t, int32_t> m_advances;
};

} // namespace

std::unique_ptr<IFontFace> CFakeFontSystem::OpenFace(const char* name, int32_t size, uint32_t flags)
{
    m_requests.push_back({name ? name : "", size, flags});
    if (size < 1)
        return nullptr;
    return std::make_unique<CFakeFace>(m_advance, m_height, m_advances);
}

SFaceIdentity CFakeFontSystem::IdentifyFace(const char* name, int32_t size, uint32_t flags)
{
    if (size < 1)
        return {};
    const std::string asked = name ? name : "";
    const auto found = m_files.find(asked);
    std::string file = found != m_files.end() ? found->second : asked.empty() ? "default" : asked;
    return {std::move(file), 0, size, flags & (FACE_BOLD | FACE_ITALIC | FACE_UNDERLINE)};
}

} // namespace kv::font
