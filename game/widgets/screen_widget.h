#pragma once
// The root of a screen file: a container whose children, while it is
// attached, sit in the desktop's own child list, and which keeps the game's
// named click handlers and binds them to the controls of those names.

#include <cstdint>
#include <utility>

#include "game/widgets/widget.h"
#include "game/widgets/widget_resources.h"
#include "kv/Ref.h"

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
    // The font scope the screen's fonts came from, held while the screen
    // lives; null when they came from elsewhere.
    void KeepFonts(CRef<IWidgetFontScope> fonts) { m_fonts = std::move(fonts); }

protected:
    ~CScreenWidget() override;

private:
    void FreeHandler(SClickHandler* handler);

    CArrayOf<SClickHandler*> m_handlers;
    bool m_attached = false;
    // Keeps the textures of the screen's fonts while it lives.
    CRef<IWidgetFontScope> m_fonts;
};

CWidget* CreateScreenWidget();

// Why LoadScreenFile gave no screen.
enum class DialogRefusal {
    NONE,
    UNREADABLE,        // the file does not open or parse, or is no screen
    TOO_MUCH_FONT,     // its fonts would take more than MAX_FILE_FONT_BYTES
    TOO_MANY_CONTROLS, // it would make more than MAX_SCREEN_CONTROLS widgets
};

// The screen a screen file describes, built by the desktop from the file the
// file system opens at path, its fonts asked of one font scope of the
// desktop's resources, which the screen holds: null (with why, when asked)
// when it does not open or parse, when its first element is another kind of
// widget than a screen, when it would make more than MAX_SCREEN_CONTROLS
// widgets or when its fonts pass their budget; a refused file leaves nothing
// built, and the fonts it asked for leave the cache unless something else
// holds them. The caller attaches it and ends it with Destroy(1).
CScreenWidget* LoadScreenFile(CWidgetDesktop* desktop, IFileSystem* files, IConfig* config, const char* path,
                              DialogRefusal* why = nullptr);

} // namespace kv
