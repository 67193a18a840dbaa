// Image, frame and font entries by name, the nine-part frame drawing and
// the shared text pool.

#include <string>
#include <vector>

#include <algorithm>

#include "engine/draw2d/font.h"
#include "platform/font/fake/fake_font.h"
#include "platform/font/font.h"
#include "kv/GuiImage.h"
#include "kv/IImage.h"
#include "plugins/gui/gui_image.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_static.h"
#include "plugins/gui/string_pool.h"
#include "plugins/gui/tests/gui_fixture.h"

namespace kv::gui::testing {
namespace {

int32_t References(IImage* image)
{
    image->AddRef();
    return image->Release();
}

struct ResourcesTest : GuiFixture {
    int32_t ReadTexture(const std::string& attributes)
    {
        IConfigNode* element = ParseElement("<texture " + attributes + "/>");
        EXPECT_NE(element, nullptr) << attributes;
        const int32_t result = element ? ReadTextureSection(element) : -1;
        if (element)
            element->Release();
        return result;
    }
    int32_t ReadFont(const std::string& attributes)
    {
        IConfigNode* element = ParseElement("<font " + attributes + "/>");
        EXPECT_NE(element, nullptr) << attributes;
        const int32_t result = element ? ReadFontSection(element) : -1;
        if (element)
            element->Release();
        return result;
    }
    // The vertices the batch handed to the kernel, over every upload.
    std::vector<SVertex2D> Drawn()
    {
        std::vector<SVertex2D> all;
        for (const auto* call : kernel.Find("SetDynamicVertices")) {
            const std::vector<SVertex2D> some = call->DataAs<SVertex2D>(0);
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }
    void RenderFrame()
    {
        kernel.ClearLog();
        const float clip[4] = {0, 0, 800, 600};
        gui->Render(clip);
    }
};

TEST_F(ResourcesTest, TextureEntriesCutTheirTextureIntoFramesAndParts)
{
    textures.Add("strip.png", 32, 256);
    const struct {
        const char* attributes;
        int32_t frameCount, frameHeight, partCount, partWidth;
    } cases[] = {
        {R"(Frames="4")", 4, 64, 1, 32},
        {R"(FrameHeight="32")", 8, 32, 1, 32},
        {R"(Frames="0")", 1, 256, 1, 32},
        {R"(Frames="-3")", 1, 256, 1, 32},
        {R"(Frames="300")", 1, 256, 1, 32},
        {R"(FrameHeight="0")", 1, 256, 1, 32},
        {R"(Parts="2" FrameHeight="300")", 1, 256, 2, 16},
        {R"(PartWidth="8" Frames="2")", 2, 128, 4, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadTexture(std::string(R"(Name="cells" Src="strip.png" )") + c.attributes), 0);
        SGuiImage* entry = FindImage("cells", false, GUI_IMAGE_PLAIN);
        ASSERT_NE(entry, nullptr) << c.attributes;
        EXPECT_EQ(entry->frameCount, c.frameCount) << c.attributes;
        EXPECT_EQ(entry->frameHeight, c.frameHeight) << c.attributes;
        EXPECT_EQ(entry->partCount, c.partCount) << c.attributes;
        EXPECT_EQ(entry->partWidth, c.partWidth) << c.attributes;
    }
}

TEST_F(ResourcesTest, EntriesAreFoundByExactNameAndRedefinedInPlace)
{
    CImage* first = textures.Add("a.png", 8, 8);
    CImage* second = textures.Add("b.png", 16, 16);
    EXPECT_EQ(ReadTexture(R"(Name="frame" Mode="Frame" Src="a.png" TopLeftOffset="2, 3" BottomRightOffset="6,5" InnerTiled="1")"), 0);
    auto* frame = static_cast<SGuiFrameImage*>(FindImage("frame", false, GUI_IMAGE_PLAIN));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mode, uint32_t(GUI_IMAGE_FRAME));
    EXPECT_EQ(frame->topLeftX, 2);
    EXPECT_EQ(frame->topLeftY, 3);
    EXPECT_EQ(frame->bottomRightX, 6);
    EXPECT_EQ(frame->bottomRightY, 5);
    EXPECT_EQ(frame->tiled, uint32_t(GUI_TILED_INNER));
    EXPECT_EQ(FindImage("Frame", false, GUI_IMAGE_PLAIN), nullptr);

    // A second definition keeps the entry and its mode and swaps the texture.
    EXPECT_EQ(ReadTexture(R"(Name="frame" Mode="Single" Src="b.png")"), 0);
    EXPECT_EQ(FindImage("frame", false, GUI_IMAGE_PLAIN), frame);
    EXPECT_EQ(frame->mode, uint32_t(GUI_IMAGE_FRAME));
    EXPECT_EQ(frame->texture, second);
    EXPECT_EQ(References(first), 1);

    // GetImage adds a reference for the caller; an unknown name gives null.
    SGuiImage* got = gui->GetImage("frame");
    EXPECT_EQ(got, frame);
    EXPECT_EQ(References(second), 3);
    second->Release();
    EXPECT_EQ(gui->GetImage("nothing"), nullptr);

    // Without a name the section ends; a source that does not load drops the entry.
    EXPECT_EQ(ReadTexture(R"(Src="a.png")"), 1);
    EXPECT_EQ(ReadTexture(R"(Name="missing" Src="none.png")"), 0);
    EXPECT_EQ(FindImage("missing", false, GUI_IMAGE_PLAIN), nullptr);
    // Without a source, GetImage loads a texture named like the entry.
    EXPECT_EQ(ReadTexture(R"(Name="a.png")"), 0);
    SGuiImage* lazy = gui->GetImage("a.png");
    ASSERT_NE(lazy, nullptr);
    EXPECT_EQ(lazy->texture, first);
    first->Release();
}

TEST_F(ResourcesTest, AnImageControlGivesBackTheTextureReferenceItTook)
{
    CImage* first = textures.Add("a.png", 8, 8);
    CImage* second = textures.Add("b.png", 8, 8);
    ReadTexture(R"(Name="picture" Src="a.png")");
    SGuiImage* entry = FindImage("picture", false, GUI_IMAGE_PLAIN);
    CGuiImage* image = CGuiImage::New();
    image->Create(Desktop(), "image", GUI_VISIBLE);
    image->SetImage(entry);
    EXPECT_EQ(References(first), 3);
    // The entry is redefined while the control shows it.
    ReadTexture(R"(Name="picture" Src="b.png")");
    image->SetImage(entry);
    EXPECT_EQ(References(first), 1);
    EXPECT_EQ(References(second), 3);
    delete image;
    EXPECT_EQ(References(second), 2);
}

TEST_F(ResourcesTest, AnEntryDroppedWhileAControlShowsItLivesUntilTheControlLetsGo)
{
    textures.Add("a.png", 8, 8);
    ReadTexture(R"(Name="picture" Src="a.png" Frames="2")");
    SGuiImage* entry = FindImage("picture", false, GUI_IMAGE_PLAIN);
    CGuiImage* image = CGuiImage::New();
    image->Create(Desktop(), "image", GUI_VISIBLE);
    image->SetSize(8, 4);
    image->SetImage(entry);
    // Redefined with a source that does not load: the entry leaves the list.
    EXPECT_EQ(ReadTexture(R"(Name="picture" Src="gone.png")"), 0);
    EXPECT_EQ(FindImage("picture", false, GUI_IMAGE_PLAIN), nullptr);
    RenderFrame();
    EXPECT_EQ(image->image, entry);
    EXPECT_EQ(entry->frameCount, 2);
    delete image; // the last user: the entry goes with it
}

TEST_F(ResourcesTest, NinePartFrameStretchesItsInnerPiecesAndNeverGoesNegative)
{
    textures.Add("frame.png", 30, 30);
    ReadTexture(R"(Name="box" Mode="F" Src="frame.png" TopLeftOffset="10,10" BottomRightOffset="20,20")");
    CGuiImage* image = CGuiImage::New();
    image->Create(Desktop(), "framed", GUI_VISIBLE);
    image->SetImage(FindImage("box", false, GUI_IMAGE_PLAIN));
    image->SetPosition(100, 50);

    image->SetSize(50, 40); // inner 30 x 20
    RenderFrame();
    const std::vector<SVertex2D> pieces = Drawn();
    ASSERT_EQ(pieces.size(), 9u * 6u);
    // Top-left corners of the pieces in drawing order, half a pixel up and left.
    const float corners[9][2] = {{100, 50}, {110, 50}, {140, 50}, {140, 60}, {140, 80},
                                 {110, 80}, {100, 80}, {100, 60}, {110, 60}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(pieces[size_t(i) * 6].x, corners[i][0] - 0.5f) << i;
        EXPECT_EQ(pieces[size_t(i) * 6].y, corners[i][1] - 0.5f) << i;
    }
    EXPECT_EQ(pieces[8 * 6 + 5].x, 139.5f); // the centre spans the inner 30
    EXPECT_EQ(pieces[8 * 6 + 5].y, 79.5f);

    // Smaller than its borders: no piece reaches back over the control.
    image->SetSize(12, 12);
    RenderFrame();
    for (const SVertex2D& v : Drawn()) {
        EXPECT_GE(v.x, 99.5f);
        EXPECT_GE(v.y, 49.5f);
        EXPECT_LE(v.x, 120.5f);
        EXPECT_LE(v.y, 70.5f);
    }
    delete image;
}

TEST_F(ResourcesTest, FontEntriesByNameAndAStaticTextDrawnWithOne)
{
    EXPECT_EQ(ReadFont(R"(Name="big" Size="20" Bold="true" Face="Arial")"), 0);
    SFontCache* big = FindFont("big", false);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->style, uint32_t(font::FACE_BOLD));
    ASSERT_NE(big->font.Get(), nullptr);
    // A font from a file is not built; an unknown name gives the newest entry.
    EXPECT_EQ(ReadFont(R"(Name="file" Src="font.ttf")"), 0);
    EXPECT_EQ(gui->GetFont("file"), nullptr);
    EXPECT_EQ(FindFont("never", false), FindFont("file", false));
    CFont* font = gui->GetFont("big");
    ASSERT_EQ(font, big->font.Get());
    CFont* fallback = gui->GetFont("fntDefault");
    ASSERT_NE(fallback, nullptr);
    fallback->Release();

    CGuiStatic* text = CGuiStatic::New();
    text->Create(Desktop(), "label", GUI_VISIBLE);
    text->SetFont(font);
    text->SetPosition(40, 30);
    text->SetSize(200, 50);
    text->textColor = 0xFF112233u;
    text->SetText("AB");
    RenderFrame();
    std::vector<SVertex2D> glyphs = Drawn();
    ASSERT_EQ(glyphs.size(), 12u); // two glyph cells
    EXPECT_EQ(glyphs[0].color & 0xFFFFFFu, 0x112233u);
    EXPECT_GE(glyphs[0].x, 39.0f);
    EXPECT_GE(glyphs[0].y, 29.0f);

    // Centred both ways, the cells sit in the middle of the control.
    text->alignment = ALIGN_CENTER | ALIGN_MIDDLE;
    RenderFrame();
    glyphs = Drawn();
    ASSERT_EQ(glyphs.size(), 12u);
    float left = glyphs[0].x, right = glyphs[0].x;
    for (const SVertex2D& v : glyphs)
        left = std::min(left, v.x), right = std::max(right, v.x);
    EXPECT_NEAR((left + right) / 2.0f, 140.0f - 0.5f, 1.0f);

    // Nothing is drawn without text, and the text is gone with the control.
    text->SetText(nullptr);
    RenderFrame();
    EXPECT_TRUE(Drawn().empty());
    delete text;
}

TEST_F(ResourcesTest, FontSizesAreHeldToWhatAScreenCanShowWithOneLogLine)
{
    struct SCase {
        const char* attributes;
        int32_t built;
        const char* logged; // null: nothing
    };
    const SCase cases[] = {
        {R"(Name="f" Size="20")", 20, nullptr},
        {R"(Name="f" Size="0")", 12, nullptr},
        {R"(Name="f" Size="20000" Face="Arial")", MAX_FONT_SIZE, "Font \"Arial\" of size 20000 is built at size 256"},
        {R"(Name="f" Size="2")", MIN_FONT_SIZE, "Font \"Times New Roman\" of size 2 is built at size 4"},
    };
    for (const SCase& c : cases) {
        system.log.clear();
        EXPECT_EQ(ReadFont(c.attributes), 0) << c.attributes;
        SFontCache* entry = FindFont("f", false);
        ASSERT_NE(entry, nullptr) << c.attributes;
        ASSERT_NE(entry->font.Get(), nullptr) << c.attributes;
        // The fixture's font system is the fake one, which keeps every request.
        EXPECT_EQ(static_cast<font::CFakeFontSystem*>(gui->Fonts())->Requests().back().size, c.built)
            << c.attributes;
        EXPECT_EQ(system.log, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{})
            << c.attributes;
    }
}

TEST_F(ResourcesTest, TextPoolSharesTextsAndFindsThemPastAHole)
{
    EXPECT_EQ(CStringPool::Hash("abc"), 26499u);
    CStringPool pool(4, 3);
    const char* first = pool.Add("shared");
    EXPECT_EQ(pool.Add("shared"), first);
    EXPECT_EQ(pool.CountAt(pool.Find("shared")), 2);
    EXPECT_EQ(pool.Release("shared"), 1);
    EXPECT_EQ(pool.Release("shared"), 0);
    EXPECT_EQ(pool.Find("shared"), CStringPool::NOT_FOUND);
    EXPECT_EQ(pool.Release("shared"), 0);

    // Two texts of one slot: the second is placed after the first.
    std::vector<std::string> sameSlot;
    for (int i = 0; sameSlot.size() < 2; ++i) {
        const std::string text = "t" + std::to_string(i);
        if (CStringPool::Hash(text.c_str()) % 4 == 0)
            sameSlot.push_back(text);
    }
    const char* a = pool.Add(sameSlot[0].c_str());
    const char* b = pool.Add(sameSlot[1].c_str());
    EXPECT_EQ(pool.Find(sameSlot[1].c_str()), 1u);
    EXPECT_EQ(pool.Release(a), 0); // leaves a hole in front of b
    EXPECT_EQ(pool.Find(sameSlot[1].c_str()), 1u);
    EXPECT_EQ(pool.Add(sameSlot[1].c_str()), b);
    EXPECT_EQ(pool.Used(), 1u);

    // Running past the last slot grows the table; every text stays found.
    std::vector<std::string> many;
    for (int i = 0; i < 20; ++i)
        many.push_back("text" + std::to_string(i));
    for (const std::string& text : many)
        ASSERT_NE(pool.Add(text.c_str()), nullptr);
    EXPECT_GT(pool.Capacity(), 4u);
    for (const std::string& text : many)
        EXPECT_NE(pool.Find(text.c_str()), CStringPool::NOT_FOUND) << text;
}

TEST_F(ResourcesTest, TextPoolOfManyTextsGrowsOnlyAFewTimes)
{
    // The GUI system's pool: 1024 slots, growing by at least 30. Each growth
    // makes both arrays anew and places every text again; growing by 30
    // alone would take hundreds of growths for these texts.
    CStringPool pool(1024, 30);
    const uint32_t allocations = system.memory.GetAllocationCount();
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        ASSERT_NE(pool.Add(("OnCreate" + std::to_string(i)).c_str()), nullptr) << i;
    const uint32_t arrays = system.memory.GetAllocationCount() - allocations - uint32_t(count);
    EXPECT_LE(arrays, 2u * 16u) << "arrays made for a pool of " << pool.Capacity() << " slots";
    EXPECT_EQ(pool.Used(), uint32_t(count));
    for (int i = 0; i < count; i += 97)
        EXPECT_NE(pool.Find(("OnCreate" + std::to_string(i)).c_str()), CStringPool::NOT_FOUND) << i;
}

} // namespace
} // namespace kv::gui::testing
