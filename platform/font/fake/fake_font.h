#pragma once
// A face of fixed metrics for tests: every character has the same height
// and an advance from a table (a default for the rest); every character but
// the space draws as a solid cell, so that drawn text shows as blocks. A
// face name is its own face file (the empty name "default") unless a test
// names another for it, and every FACE_ bit counts as drawn.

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
    // The name then resolves to that face file, as fontconfig answers
    // several names with one face.
    void SetFaceFile(const std::string& name, const std::string& file) { m_files[name] = file; }
    const std::vector<SFakeFaceRequest>& Requests() const { return m_requests; }

    std::unique_ptr<IFontFace> OpenFace(const char* name, int32_t size, uint32_t flags) override;
    SFaceIdentity IdentifyFace(const char* name, int32_t size, uint32_t flags) override;

private:
    int32_t m_advance;
    int32_t m_height;
    std::map<uint8_t, int32_t> m_advances;
    std::map<std::string, std::string> m_files;
    std::vector<SFakeFaceRequest> m_requests;
};

} // namespace kv::font
