#pragma once
// The root of a screen file: a container whose children, while it is
// attached, sit in the desktop's own child list, and which keeps the game's
// named click handlers and binds them to the controls of those names.

#include <cstdint>

#include "game/widgets/widget.h"

struct IConfig;
struct IFileSystem;

namespace kv {

struct SClickHandler {
    ClickCallback callback;
    const char* name;
};

class CScreenWidget : public CWidget {
public:
    CScreenWidget();

    // Builds the children only; the screen itself keeps (0, 0) and 0 x 0.
    int32_t LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element) override;

    virtual void Attach(CWidgetDesktop* desktop);
    virtual void Detach(CWidgetDesktop* desktop);
    virtual bool IsAttached();
    virtual void AddHandler(const SClickHandler* handler);
    virtual void RemoveHandler(const char* name);
    virtual void ClearHandlers();
    virtual void BindHandlers();

    uint32_t GetHandlerCount() const { return m_handlers.GetCount(); }
    const SClickHandler* GetHandler(uint32_t index) const { return m_handlers.At(index); }

protected:
    ~CScreenWidget() override;

private:
    void FreeHandler(SClickHandler* handler);

    CArrayOf<SClickHandler*> m_handlers;
    bool m_attached = false;
};

CWidget* CreateScreenWidget();

// The screen a screen file describes, built by the desktop from the file the
// file system opens at path: null when it does not open or parse, or when its
// first element is another kind of widget than a screen. The caller attaches
// it and ends it with Destroy(1).
CScreenWidget* LoadScreenFile(CWidgetDesktop* desktop, IFileSystem* files, IConfig* config, const char* path);

} // namespace kv
