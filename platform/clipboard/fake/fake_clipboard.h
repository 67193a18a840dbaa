#pragma once
// A clipboard for tests: keeps what it was given, and can refuse it.

#include "platform/clipboard/clipboard.h"

namespace kv::clipboard {

class CFakeClipboard final : public IClipboard {
public:
    // Puts itself in place of the SDL clipboard for its lifetime.
    CFakeClipboard() : m_previous(ReplaceClipboard(this)) {}
    ~CFakeClipboard() override { ReplaceClipboard(m_previous); }
    CFakeClipboard(const CFakeClipboard&) = delete;
    CFakeClipboard& operator=(const CFakeClipboard&) = delete;

    bool SetText(const char* utf8) override
    {
        ++setCount;
        if (refuse)
            return false;
        text = utf8;
        return true;
    }

    std::string text;
    int setCount = 0;
    bool refuse = false;

private:
    IClipboard* m_previous;
};

} // namespace kv::clipboard
