#pragma once
// A face of fixed metrics for tests: every character has the same height
// and an advance from a table (a default for the rest); every character but
// the space draws as a solid cell, so that drawn text shows as blocks.

#include <map>
#include <string>
#include <vector>

#include "platform/font/font.h"

namespace kv::font {

struct SFakeFaceRequest {
    std::string name;
    int32_t size;
    uint32_t flags;
};

class CFakeFontSystem final : public IFontSystem {
public:
    CFakeFontSystem(int32_t advance, int32_t height) : m_advance(advance), m_height(height) {}
    void SetAdvance(uint8_t character, int32_t advance) { m_advances[character] = advance; }
    const std::vector<SFakeFaceRequest>& Requests() const { return m_requests; }

    std::unique_ptr<IFontFace> OpenFace(const char* name, int32_t size, uint32_t flags) override;

private:
    int32_t m_advance;
    int32_t m_height;
    std::map<uint8_t, int32_t> m_advances;
    std::vector<SFakeFaceRequest> m_requests;
};

} // namespace kv::font
