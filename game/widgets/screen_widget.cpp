#include "game/widgets/screen_widget.h"

#include <cstring>

#include "game/widgets/screen_build.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/widget_resources.h"
#include "game/widgets/widget_kinds.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/Ref.h"

namespace kv {

CScreenWidget::CScreenWidget() : CWidget(TypeCodeOf(WidgetKind::Screen)) {}

CScreenWidget::~CScreenWidget()
{
    ClearHandlers();
    m_handlers.Clear();
}

int32_t CScreenWidget::LoadFromXml(CWidgetDesktop* desktop, IConfigNode* element)
{
    if (desktop)
        desktop->CreateFromXml(this, element);
    return 0;
}

void CScreenWidget::Attach(CWidgetDesktop* desktop)
{
    if (m_attached || !desktop)
        return;
    // The children keep the screen as their parent: the desktop's list only
    // lends them its drawing and hit testing.
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        desktop->AddChild(m_children.At(i));
    m_attached = true;
    desktop->UpdateHover();
}

void CScreenWidget::Detach(CWidgetDesktop* desktop)
{
    if (!m_attached || !desktop)
        return;
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        m_children.At(i)->Reset();
    desktop->RemoveChildren(m_children);
    DropHover();
    m_attached = false;
}

bool CScreenWidget::IsAttached()
{
    return m_attached;
}

void CScreenWidget::AddHandler(const SClickHandler* handler)
{
    if (!handler || !handler->name)
        return;
    IMemory* memory = ModuleMemory();
    const size_t size = strlen(handler->name) + 1;
    char* name = static_cast<char*>(memory->Alloc(uint32_t(size)));
    auto* record = static_cast<SClickHandler*>(memory->Alloc(sizeof(SClickHandler)));
    if (!name || !record) {
        if (name)
            memory->Free(name);
        if (record)
            memory->Free(record);
        return;
    }
    memcpy(name, handler->name, size);
    record->callback = handler->callback;
    record->name = name;
    m_handlers.Add(record);
}

void CScreenWidget::FreeHandler(SClickHandler* handler)
{
    IMemory* memory = ModuleMemory();
    memory->Free(const_cast<char*>(handler->name));
    memory->Free(handler);
}

void CScreenWidget::RemoveHandler(const char* name)
{
    if (!name)
        return;
    for (uint32_t i = 0; i < m_handlers.GetCount(); ++i) {
        SClickHandler* record = m_handlers.At(i);
        if (strcmp(record->name, name) == 0) {
            m_handlers.RemoveAt(i, 1);
            FreeHandler(record);
            return;
        }
    }
}

void CScreenWidget::ClearHandlers()
{
    for (uint32_t i = 0; i < m_children.GetCount(); ++i)
        m_children.At(i)->SetClickCallback(nullptr);
    for (uint32_t i = 0; i < m_handlers.GetCount(); ++i)
        FreeHandler(m_handlers.At(i));
    m_handlers.Clear();
}

void CScreenWidget::BindHandlers()
{
    for (uint32_t h = 0; h < m_handlers.GetCount(); ++h) {
        const SClickHandler* record = m_handlers.At(h);
        for (uint32_t i = 0; i < m_children.GetCount(); ++i) {
            if (CWidget* target = m_children.At(i)->FindByName(record->name)) {
                target->SetClickCallback(record->callback);
                break;
            }
        }
    }
}

CWidget* CreateScreenWidget()
{
    return new CScreenWidget();
}

CScreenWidget* LoadScreenFile(CWidgetDesktop* desktop, IFileSystem* files, IConfig* config, const char* path,
                              DialogRefusal* why)
{
    if (why)
        *why = DialogRefusal::UNREADABLE;
    IWidgetResources* resources = CWidgetDesktop::Resources();
    CRef<IWidgetFontScope> fonts(resources ? resources->OpenFontScope() : nullptr);
    CScreenBuild build(fonts.Get());
    CWidget* built = nullptr;
    {
        const CRef<IStream> stream(files->OpenFile(path, OPEN_READ, 0, CACHE_BYPASS));
        if (!stream)
            return nullptr;
        if (const CRef<IConfigNode> document{config->Parse(stream.Get())})
            built = desktop->CreateFromXml(nullptr, document.Get(), &build);
    }
    DialogRefusal refusal = DialogRefusal::NONE;
    if (build.TooManyControls())
        refusal = DialogRefusal::TOO_MANY_CONTROLS;
    else if (fonts && fonts->PassedBudget())
        refusal = DialogRefusal::TOO_MUCH_FONT;
    // The first element of a screen file is its "screen"; a file whose first
    // element is another kind of widget is not a screen.
    else if (!built || built->GetTypeCode() != TypeCodeOf(WidgetKind::Screen))
        refusal = DialogRefusal::UNREADABLE;
    if (refusal != DialogRefusal::NONE) {
        if (built)
            built->Destroy(1);
        if (fonts)
            fonts->Refuse();
        if (why)
            *why = refusal;
        return nullptr;
    }
    auto* screen = static_cast<CScreenWidget*>(built);
    screen->KeepFonts(std::move(fonts));
    if (why)
        *why = DialogRefusal::NONE;
    return screen;
}

} // namespace kv
