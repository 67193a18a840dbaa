// The shipped screens checked in the staged game folder: for every width of
// the display-mode list, each screen file loads through the widget desktop,
// its fonts from the installed faces, with every control the game looks up,
// in the kind it expects; every image and text it names resolves; and every
// image name the counters and option displays can format for the shipped
// collections and modes exists.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/rules/collection.h"
#include "game/screens/screen_controls.h"
#include "game/screens/screen_folder.h"
#include "game/screens/screens.h"
#include "game/state/screen_sizes.h"
#include "game/app/testing/screen_fixture.h"
#include "engine/services/engine_services.h"
#include "game/widgets/display_widgets.h"
#include "game/widgets/screen_widget.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "platform/font/freetype/freetype_font.h"

namespace kv::game::test {
namespace {

// The bit depths of the formats of the modes the render layer offers.
const int32_t BIT_DEPTHS[] = {16, 32};

// Attributes whose value is an image file, by the widget kinds that read them.
const char* const IMAGE_KEYS[] = {"Image", "normal", "mouseover", "mopressed", "selnormal", "selmouseover",
                                  "selmopressed"};
// The looks every button must have. The three sel names in the list above are checked when present
// but may be left out.
const char* const BUTTON_LOOKS[] = {"normal", "mouseover", "mopressed"};

// Nothing is put between the two parts, so ScreenFolder must end its result with the separator.
std::string FilePath(int32_t width, const SScreenFile& file)
{
    return ScreenFolder(width) + file.fileName;
}

// Runs on the staged files as they are, with real fonts in place of the base fixture's choice. The
// helpers append faults to a list instead of failing at once, so that one run can name every bad
// entry.
class ScreenDataTest : public ScreenTest {
protected:
    // A screen file holds its fonts under a budget: the shipped ones fit.
    font::IFontSystem* Fonts() override { return m_fonts.get(); }
    void SetUp() override
    {
        ScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        m_services->LoadTextBase("Gui/TextEnglish.xml");
        // With an empty text base each text id of each screen would be reported as missing; this
        // stops with the one real cause instead.
        ASSERT_GT(m_services->GetTextCount(), 0u) << "no text base in the game folder";
    }

    // The parsed screen file, or null.
    IConfigNode* ParseFile(const std::string& path)
    {
        IStream* stream = m_fileSystem->OpenFile(path.c_str(), OPEN_READ, 0, CACHE_BYPASS);
        if (!stream)
            return nullptr;
        // The stream is needed only for parsing and is released whatever the result. The document,
        // which may be null, belongs to the caller, who must release it.
        IConfigNode* document = m_config->Parse(stream);
        stream->Release();
        return document;
    }

    // A missing attribute and an empty one both come back as an empty string, so callers cannot
    // tell them apart.
    std::string Attribute(IConfigNode* element, const char* key)
    {
        char* value = element->GetString(key, nullptr, 0, nullptr);
        if (!value)
            return "";
        // GetString hands over a buffer that must go back to the game's allocator, so the text is
        // copied before the buffer is freed.
        std::string copy = value;
        m_memory->Free(value);
        return copy;
    }

    // Every element below node: images and text ids that do not resolve,
    // images outside the screen images' folder, and buttons without all
    // three looks, as lines naming them.
    void CheckNames(IConfigNode* node, const std::string& where, std::vector<std::string>* faults)
    {
        // FirstChild and NextSibling each give a reference that is released here. The next sibling
        // is fetched before the release, since it is reached through the current node.
        for (IConfigNode* child = node->FirstChild(nullptr); child;) {
            if (child->GetType() == CONFIG_NODE_ELEMENT) {
                const std::string kind = child->GetName();
                const std::string name = Attribute(child, "name");
                // Gives lines such as: Gui/800/IG.xml bitmap 'TIME_0'. Elements without a name are
                // told apart by kind only.
                const std::string at = where + " " + kind + (name.empty() ? "" : " '" + name + "'");
                for (const char* key : IMAGE_KEYS) {
                    const std::string image = Attribute(child, key);
                    if (image.empty())
                        continue;
                    // Searching backwards from position 0 can match only at the very start, so
                    // this tests for a prefix. An image outside the folder is still looked up
                    // below and can give a second fault.
                    if (image.rfind("Bitmaps/Gui/", 0) != 0)
                        faults->push_back(at + ": image " + image + " outside Bitmaps/Gui/");
                    IImage* texture = m_services->GetTexture(image.c_str());
                    if (texture)
                        texture->Release();
                    else
                        faults->push_back(at + ": image " + image);
                }
                const std::string id = Attribute(child, "TextID");
                if (!id.empty() && !m_services->GetText(id.c_str()))
                    faults->push_back(at + ": text id " + id);
                if (kind == "button")
                    for (const char* look : BUTTON_LOOKS)
                        if (Attribute(child, look).empty())
                            faults->push_back(at + ": no " + look + " image");
                // Children get the same file path, so a fault names its file and element but not
                // the elements around it.
                CheckNames(child, where, faults);
            }
            IConfigNode* next = child->NextSibling(nullptr);
            child->Release();
            child = next;
        }
    }

    // The pointer returned is borrowed: callers must not release it, and it lasts only while the
    // cache holds the image.
    IImage* Texture(const std::string& name)
    {
        IImage* texture = m_services->GetTexture(name.c_str());
        if (texture)
            texture->Release(); // the cache keeps its own reference
        return texture;
    }

    // Created with the fixture object, before SetUp runs, so Fonts can hand it out during the base
    // setup.
    std::unique_ptr<font::IFontSystem> m_fonts = font::CreateFreeTypeFontSystem();
};

// Each widget of the tree outside the mode's screen, and each bitmap whose
// image is not the widget's size (a bitmap shows its image unscaled).
void CheckPlacement(CWidget* widget, const SScreenSize& mode, const std::string& where, std::vector<std::string>* faults)
{
    // Only descendants are checked, not the widget passed in; the first call passes the screen
    // itself.
    for (uint32_t i = 0; i < widget->GetChildCount(); ++i) {
        CWidget* child = widget->GetChild(i);
        int32_t x = 0, y = 0;
        // Starts from the child's own corner, 0 and 0, and turns it into screen coordinates, so
        // that nested controls are measured against the screen and not their parent.
        CWidget::LocalToScreen(child, &x, &y);
        const std::string at = where + " '" + (child->GetName() ? child->GetName() : "") + "'";
        // The right and bottom edges may touch the border: on a width of 800, a control at 700
        // that is 100 wide still fits.
        if (x < 0 || y < 0 || x + child->GetWidth() > mode.width || y + child->GetHeight() > mode.height)
            faults->push_back(at + " lies outside the screen");
        if (child->GetTypeCode() == CONTROL_BITMAP) {
            IImage* image = static_cast<CBitmapWidget*>(child)->GetImage();
            // A bitmap may have no image in its file and get one during play; such a control has
            // nothing to compare yet.
            if (image && (int32_t(image->GetWidth()) != child->GetWidth() ||
                          int32_t(image->GetHeight()) != child->GetHeight()))
                faults->push_back(at + " is not the size of its image");
        }
        CheckPlacement(child, mode, where, faults);
    }
}

TEST_F(ScreenDataTest, EveryScreenFileLoadsWithTheControlsTheGameLooksUpInTheirKinds)
{
    for (const SScreenSize& mode : SCREEN_SIZES) {
        for (const SScreenFile& file : SCREEN_FILES) {
            const std::string path = FilePath(mode.width, file);
            CScreenWidget* screen = LoadDialog(path.c_str());
            ASSERT_NE(screen, nullptr) << path;
            EXPECT_EQ(screen->GetTypeCode(), FourCC("SCRN")) << path;
            for (uint32_t i = 0; i < file.controlCount; ++i) {
                const SScreenControl& control = file.controls[i];
                CWidget* widget = screen->FindByName(control.name);
                // Fatal, because the kind check below reads through this pointer.
                ASSERT_NE(widget, nullptr) << path << ": " << control.name;
                if (control.typeCode != CONTROL_ANY) {
                    EXPECT_EQ(widget->GetTypeCode(), control.typeCode) << path << ": " << control.name;
                }
            }
            // The boxes wait hidden until the game asks for them.
            for (const char* box :
                 {"DialogBack", "DialogFinish", "DialogNotSaved", "DialogProgressNotSaved", "LEVEL_FREED"}) {
                // Not every screen has these boxes, so an absent one is passed over and only a
                // present one must have its visible bit clear.
                if (CWidget* widget = screen->FindByName(box)) {
                    EXPECT_FALSE(widget->GetFlagWord() & WIDGET_VISIBLE) << path << ": " << box;
                }
            }
            // Each screen is destroyed before the next is loaded, so the screens of all widths are
            // not alive together.
            screen->Destroy(1);
        }
    }
}

TEST_F(ScreenDataTest, EveryImageAndTextIdAScreenFileNamesResolvesInTheGameFolder)
{
    // Collected over all widths and files and reported after the loops, so one bad name does not
    // hide the others. A file that cannot be parsed still ends the test at once.
    std::vector<std::string> faults;
    for (const SScreenSize& mode : SCREEN_SIZES) {
        for (const SScreenFile& file : SCREEN_FILES) {
            const std::string path = FilePath(mode.width, file);
            IConfigNode* document = ParseFile(path);
            ASSERT_NE(document, nullptr) << path;
            // The document is the parent of the root element, so starting here checks the root's
            // own attributes as well.
            CheckNames(document, path, &faults);
            document->Release();
        }
    }
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

TEST_F(ScreenDataTest, EveryControlLiesOnTheScreenOfItsWidthAndEveryBitmapFitsItsImage)
{
    std::vector<std::string> faults;
    for (const SScreenSize& mode : SCREEN_SIZES) {
        for (const SScreenFile& file : SCREEN_FILES) {
            const std::string path = FilePath(mode.width, file);
            CScreenWidget* screen = LoadDialog(path.c_str());
            ASSERT_NE(screen, nullptr) << path;
            CheckPlacement(screen, mode, path, &faults);
            screen->Destroy(1);
        }
    }
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// Covers names that are put together while the game runs, which a check of the screen files alone
// cannot find.
TEST_F(ScreenDataTest, EveryImageTheCountersAndOptionDisplaysCanNameExistsAtTheSizeOfItsControl)
{
    const CArrayOf<CollectionEntry*>& collections = m_game->board.collectionList;
    ASSERT_GT(collections.GetCount(), 0u) << "no collections in the game folder";
    // Pairs an image with one control that shows it. A single control stands for its row: the
    // digits are measured against MOVE_0 only, not against the other MOVE_ or TIME_ controls.
    struct SNamed {
        std::string image;
        const char* screen; // "LS", "OP" or "IG" at 800
        const char* control;
    };
    std::vector<SNamed> names;
    for (char c = '0'; c <= '9'; ++c)
        names.push_back({std::string("Bitmaps/Gui/") + c + "_green.png", "IG", "MOVE_0"});
    names.push_back({"Bitmaps/Gui/Colon_green.png", "IG", "TIME_1"});
    for (const char* word : {"Easy", "Normal", "Hard"})
        names.push_back({std::string("Bitmaps/Gui/") + word + ".png", "LS", "COLL_DIFF"});
    // The title is used unchanged as the file name, so a collection called Short needs
    // Bitmaps/Gui/Short.png. Renaming a collection therefore means renaming its picture.
    for (uint32_t i = 0; i < collections.GetCount(); ++i)
        names.push_back({std::string("Bitmaps/Gui/") + collections.At(i)->title + ".png", "LS",
                         "COLL_NAME"});
    names.push_back({"Bitmaps/Gui/Red_dot.png", "OP", "SFX_0"});
    names.push_back({"Bitmaps/Gui/Blue_dot.png", "OP", "MUS_9"});
    // Every width needs a picture, since the options can show any of these modes, but all are
    // measured against the control of the 800 screen.
    for (const SScreenSize& mode : SCREEN_SIZES)
        names.push_back({"Bitmaps/Gui/" + std::to_string(mode.width) + ".png", "OP", "RESOLUTION"});
    for (int32_t depth : BIT_DEPTHS)
        names.push_back({"Bitmaps/Gui/" + std::to_string(depth) + "bit.png", "OP", "BITDEPTH"});

    for (const SNamed& named : names) {
        IImage* image = Texture(named.image);
        ASSERT_NE(image, nullptr) << named.image;
        const std::string path = std::string("Gui/800/") + named.screen + ".xml";
        CScreenWidget* screen = LoadDialog(path.c_str());
        ASSERT_NE(screen, nullptr) << path;
        CWidget* control = screen->FindByName(named.control);
        ASSERT_NE(control, nullptr) << named.control;
        // Sizes must be equal, not merely fit, because a bitmap does not scale its image. The
        // image's unsigned sizes are cast to match the signed ones of the control.
        EXPECT_EQ(int32_t(image->GetWidth()), control->GetWidth()) << named.image;
        EXPECT_EQ(int32_t(image->GetHeight()), control->GetHeight()) << named.image;
        screen->Destroy(1);
    }
}

TEST_F(ScreenDataTest, TheCursorPointsFromItsTopLeftPixel)
{
    IImage* cursor = Texture("Bitmaps/Gui/Cursor1.png");
    ASSERT_NE(cursor, nullptr);
    // The code below reads each pixel as one 32-bit word with alpha in its top byte, which holds
    // for this format only.
    ASSERT_EQ(cursor->GetFormat(), FORMAT_A8R8G8B8);
    const auto* pixels = static_cast<const uint32_t*>(cursor->GetMip(0));
    ASSERT_NE(pixels, nullptr);
    const uint32_t width = cursor->GetWidth();
    // Rows follow each other without a gap: in an image 32 pixels wide, the pixel at x 0, y 31 is
    // word 31 * 32 + 0 = 992. The shift by 24 leaves alpha alone, from 0 to 255.
    const auto alpha = [&](uint32_t x, uint32_t y) { return pixels[y * width + x] >> 24; };
    EXPECT_GT(alpha(0, 0), 0x80u) << "the hot spot is the arrow's tip";
    // The top right and bottom left corners must be fully clear, so a plain filled square would
    // not pass as an arrow. The bottom right corner is left unchecked.
    EXPECT_EQ(alpha(width - 1, 0), 0u);
    EXPECT_EQ(alpha(0, cursor->GetHeight() - 1), 0u);
}

} // namespace
} // namespace kv::game::test
