// The keys of the button, checkbox, static text, bitmap and screen elements
// read through the staged configuration reader, with resources that know a
// few textures and texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/image/image.h"
#include "game/widgets/button_widget.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/screen_build.h"
#include "game/widgets/screen_widget.h"
#include "game/widgets/widget_desktop.h"
#include "game/widgets/tests/widget_probe.h"
#include "game/widgets/widget_resources.h"
#include "kv/IConfigNode.h"
#include "kv/Types.h"
#include "core/testing/config_module_fixture.h"

namespace kv::test {
namespace {

class CKnownResources final : public IWidgetResources {
public:
    // Made once the module memory is set up.
    CImage* image = nullptr;

    int32_t AddRef() override { return 2; }
    int32_t Release() override { return 1; }
    IImage* GetTexture(const char* fileName) override
    {
        if (strcmp(fileName, "missing.png") == 0)
            return nullptr;
        image->AddRef();
        return image;
    }
    CFont* GetFont(const char*, int32_t, uint32_t) override { return nullptr; }
    IWidgetFontScope* OpenFontScope() override { return new testing::CFakeFontScope(this, nullptr); }
    const char* GetText(const char* textId) override
    {
        return strcmp(textId, "TITLE") == 0 ? "From the base" : nullptr;
    }
};

struct KindKeysTest : ConfigModuleTest {
    CKnownResources resources;
    CWidgetDesktop* desktop = nullptr;

    void SetUp() override
    {
        ConfigModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        resources.image = CImage::Create(FORMAT_A8R8G8B8, 4, 4, 1);
        ASSERT_NE(resources.image, nullptr);
        const SScreenRect screen{0, 0, 640, 480};
        desktop = new CWidgetDesktop(&screen, nullptr, nullptr, &resources);
    }
    void TearDown() override
    {
        if (desktop)
            desktop->Destroy(1);
        if (resources.image) {
            EXPECT_EQ(resources.image->Release(), 0) << "a widget kept a texture reference";
        }
        ConfigModuleTest::TearDown();
    }
    // Built as a screen file is, with the resources' font scope.
    CWidget* Build(const std::string& text)
    {
        IConfigNode* document = ParseText(text);
        if (!document)
            return nullptr;
        const CRef<IWidgetFontScope> fonts(resources.OpenFontScope());
        CScreenBuild build(fonts.Get());
        CWidget* widget = desktop->CreateFromXml(nullptr, document, &build);
        document->Release();
        return widget;
    }
};

struct SButtonCase {
    const char* text;
    uint32_t typeCode;
    int32_t pushX, pushY;
    bool images[3];
    bool selImages[3];
};

TEST_F(KindKeysTest, ButtonAndCheckboxReadImagesAndPushOffset)
{
    const SButtonCase cases[] = {
        {"<button/>", FourCC("btn "), 0, 0, {}, {}},
        {"<button PushOffset='3'/>", FourCC("btn "), 3, 3, {}, {}},
        {"<button PushOffset='2,4'/>", FourCC("btn "), 2, 4, {}, {}},
        {"<button PushOffset='x'/>", FourCC("btn "), 0, 0, {}, {}},
        {"<button PushOffset=',7'/>", FourCC("btn "), 0, 7, {}, {}},
        {"<button PushOffset='99999999999,-99999999999'/>", FourCC("btn "), INT32_MAX, INT32_MIN, {}, {}},
        {"<button pushoffset='5' Normal='a.png'/>", FourCC("btn "), 0, 0, {}, {}},
        {"<button normal='a.png' mouseover='missing.png' mopressed='b.png'/>", FourCC("btn "), 0, 0,
         {true, false, true}, {}},
        {"<checkbox normal='a.png' selnormal='a.png' selmouseover='a.png' selmopressed='missing.png'/>",
         FourCC("btn "), 0, 0, {true, false, false}, {true, true, false}},
    };
    for (const SButtonCase& c : cases) {
        CWidget* w = Build(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_EQ(w->GetTypeCode(), c.typeCode) << c.text;
        auto* button = static_cast<CButtonWidget*>(w);
        EXPECT_EQ(button->GetPushOffsetX(), c.pushX) << c.text;
        EXPECT_EQ(button->GetPushOffsetY(), c.pushY) << c.text;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(button->GetImage(i) != nullptr, c.images[i]) << c.text << " image " << i;
        if (auto* box = dynamic_cast<CCheckboxWidget*>(w)) {
            for (int32_t i = 0; i < 3; ++i)
                EXPECT_EQ(box->GetSelImage(i) != nullptr, c.selImages[i]) << c.text << " selected image " << i;
        }
        w->Destroy(1);
    }
}

struct SStaticCase {
    const char* text;
    const char* shown;
    const char* textId;
    uint32_t align, top, bottom, selected;
};

TEST_F(KindKeysTest, StaticTextReadsAlignmentColoursAndTextOrTextId)
{
    const SStaticCase cases[] = {
        {"<static/>", nullptr, nullptr, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"<static Text='Hello' TextAlign='HVx'/>", "Hello", nullptr, ALIGN_HCENTER | ALIGN_VCENTER, 0xFFFFFFFFu,
         0xFFFFFFFFu, 0xFFFFFFFFu},
        {"<static TextAlign='br' TextTopColor='0xFF102030' TextBottomColor='0x80000000' "
         "SelectedTextColor='0xFFFF0000'/>",
         nullptr, nullptr, ALIGN_BOTTOM | ALIGN_RIGHT, 0xFF102030u, 0x80000000u, 0xFFFF0000u},
        {"<static TextID='TITLE' Text='Own'/>", "From the base", "TITLE", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"<static TextID='NONE' Text='Own'/>", nullptr, "NONE", 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"<static text='lower' textalign='H' TextTopColor='blue'/>", nullptr, nullptr, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
         0xFFFFFFFFu},
    };
    for (const SStaticCase& c : cases) {
        CWidget* w = Build(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_EQ(w->GetTypeCode(), FourCC("stat")) << c.text;
        EXPECT_TRUE(w->GetFlagWord() & WIDGET_MOUSE_TO_PARENT) << c.text;
        auto* s = static_cast<CStaticWidget*>(w);
        EXPECT_STREQ(s->GetText(), c.shown) << c.text;
        EXPECT_STREQ(s->GetTextId(), c.textId) << c.text;
        EXPECT_EQ(s->GetAlign(), c.align) << c.text;
        EXPECT_EQ(s->GetTopColour(), c.top) << c.text;
        EXPECT_EQ(s->GetBottomColour(), c.bottom) << c.text;
        EXPECT_EQ(s->GetSelectedColour(), c.selected) << c.text;
        EXPECT_EQ(s->GetFont(), nullptr) << c.text;
        w->Destroy(1);
    }
}

TEST_F(KindKeysTest, BitmapIsUnhittableUntilItHasChildrenAndHoldsOneImageReference)
{
    const struct {
        const char* text;
        bool hit;
        bool image;
    } cases[] = {
        {"<bitmap/>", false, false},
        {"<bitmap Image='a.png'/>", false, true},
        {"<bitmap Image='missing.png'/>", false, false},
        {"<bitmap image='a.png'><button/></bitmap>", true, false},
    };
    for (const auto& c : cases) {
        CWidget* w = Build(c.text);
        ASSERT_NE(w, nullptr) << c.text;
        EXPECT_EQ(w->GetTypeCode(), FourCC("bitm")) << c.text;
        EXPECT_EQ((w->GetFlagWord() & WIDGET_NO_HIT) == 0, c.hit) << c.text;
        EXPECT_EQ(static_cast<CBitmapWidget*>(w)->GetImage() != nullptr, c.image) << c.text;
        if (c.image) {
            EXPECT_EQ(resources.image->AddRef(), 3) << c.text;
            resources.image->Release();
        }
        w->Destroy(1);
    }
}

TEST_F(KindKeysTest, ScreenReadsNoCommonKeysAndHoldsItsControls)
{
    CWidget* w = Build("<screen left='5' width='100' name='S'><button name='Start' left='7'/><static/></screen>");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetTypeCode(), FourCC("SCRN"));
    EXPECT_EQ(w->GetLeft(), 0);
    EXPECT_EQ(w->GetWidth(), 0);
    EXPECT_STREQ(w->GetName(), nullptr);
    ASSERT_EQ(w->GetChildCount(), 2u);
    EXPECT_EQ(w->GetChild(0)->GetLeft(), 7);
    auto* screen = static_cast<CScreenWidget*>(w);
    screen->Attach(desktop);
    EXPECT_EQ(desktop->GetChildCount(), 2u);
    screen->Detach(desktop);
    EXPECT_EQ(desktop->GetChildCount(), 0u);
    w->Destroy(1);
}

} // namespace
} // namespace kv::test
