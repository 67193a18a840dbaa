#pragma once
// The root of a screen file: a container whose children, while it is
// attached, sit in the desktop's own child list, and which keeps the game's
// named click handlers and binds them to the controls of those names.

#include <cstdint>

#include "game/widgets/widget.h"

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

} // namespace kv
