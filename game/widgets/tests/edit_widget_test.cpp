// The edit field: typing, caret keys, selection, deletion, the clipboard,
// scrolling, pointer selection and drawing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/draw2d/batch2d.h"
#include "engine/draw2d/font.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "game/widgets/edit_widget.h"
#include "kv/InputEvent.h"
#include "platform/clipboard/fake/fake_clipboard.h"
#include "platform/font/fake/fake_font.h"

namespace kv::testing {
namespace {

// Every glyph is 10 pixels wide; a 200 pixel field shows 16 characters
// between its 20 pixel margins.
struct EditTest : ::testing::Test {
    const int32_t liveBlocks = core::StaticMemory().GetLiveBlocks();
    font::CFakeFontSystem fonts{10, 16};
    CFont* font = new CFont(&fonts);
    CEditWidget* edit = new CEditWidget();

    void SetUp() override
    {
        ASSERT_EQ(font->Build("Verdana", 8, 0), 1);
        edit->SetFont(font);
        edit->SetSize(200, 20);
    }
    void TearDown() override
    {
        edit->Destroy(1);
        font->Release();
        EXPECT_EQ(CWidget::GetFocus(), nullptr);
        EXPECT_EQ(CWidget::GetCapture(), nullptr);
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            edit->OnChar(uint8_t(*p), 0);
    }
};

// One step of a sequence: a key press ('k'), a character ('c') or a
// selection set directly ('s', anchor in key, caret in modifiers).
struct SStep {
    char kind;
    int32_t code;
    int32_t modifiers;
};

struct SSequenceCase {
    const char* name;
    const char* start;
    int32_t startCaret;
    std::vector<SStep> steps;
    const char* text;
    int32_t caret, anchor;
};

TEST_F(EditTest, KeyAndCharacterSequencesGiveTextCaretAndSelection)
{
    const SSequenceCase cases[] = {
        {"three letters", "", 0, {{'c', 'a', 0}, {'c', 'b', 0}, {'c', 'c', 0}}, "abc", 3, 3},
        {"insert at the front moves the tail intact", "abcdefgh", 0, {{'c', 'x', 0}}, "xabcdefgh", 1, 1},
        {"shift left twice then type replaces two",
         "abcdefgh",
         5,
         {{'k', KEY_LEFT, MOD_LSHIFT}, {'k', KEY_LEFT, MOD_RSHIFT}, {'c', 'z', 0}},
         "abczfgh",
         4,
         4},
        {"end", "abcdef", 2, {{'k', KEY_END, 0}}, "abcdef", 6, 6},
        {"shift end selects to the end", "abcdef", 2, {{'k', KEY_END, MOD_LSHIFT}}, "abcdef", 6, 2},
        {"shift home selects to the start", "abcdef", 4, {{'k', KEY_HOME, MOD_LSHIFT}}, "abcdef", 0, 4},
        {"left at 0 stays", "ab", 0, {{'k', KEY_LEFT, 0}}, "ab", 0, 0},
        {"right at the end stays", "ab", 2, {{'k', KEY_RIGHT, 0}}, "ab", 2, 2},
        {"plain left collapses a selection", "abcdef", 4,
         {{'k', KEY_LEFT, MOD_LSHIFT}, {'k', KEY_LEFT, 0}}, "abcdef", 2, 2},
        {"control delete deletes to the end", "abcdef", 2, {{'k', KEY_DELETE, MOD_LCONTROL}}, "ab", 2, 2},
        {"delete deletes the next character", "abcdef", 2, {{'k', KEY_DELETE, 0}}, "abdef", 2, 2},
        {"delete at the end changes nothing", "abc", 3, {{'k', KEY_DELETE, 0}}, "abc", 3, 3},
        {"shift delete deletes the previous character", "abcdef", 2, {{'k', KEY_DELETE, MOD_RSHIFT}}, "acdef", 1, 1},
        {"delete removes a selection", "abcdef", 1, {{'k', KEY_END, MOD_LSHIFT}, {'k', KEY_DELETE, 0}}, "a", 1, 1},
        {"backspace", "abc", 2, {{'c', 8, 0}}, "ac", 1, 1},
        {"backspace at 0", "abc", 0, {{'c', 8, 0}}, "abc", 0, 0},
        {"backspace removes a selection", "abcdef", 0, {{'k', KEY_END, MOD_LSHIFT}, {'c', 8, 0}}, "", 0, 0},
        {"two tabs insert eight spaces", "ab", 1, {{'c', 9, 0}, {'c', 9, 0}}, "a        b", 9, 9},
        {"return and 127 insert nothing", "ab", 1, {{'c', 13, 0}, {'c', 127, 0}, {'c', 7, 0}}, "ab", 1, 1},
        {"high characters keep their low byte", "", 0, {{'c', 0x1E9, 0}}, "\xE9", 1, 1},
        {"selection past the text is held to it", "abc", 3, {{'s', 50, 99}, {'c', 'x', 0}}, "abcx", 4, 4},
        {"negative selection is held to the text", "abc", 3, {{'s', -7, -9}, {'c', 'x', 0}}, "xabc", 1, 1},
    };
    for (const SSequenceCase& c : cases) {
        CEditWidget* field = new CEditWidget();
        field->SetFont(font);
        field->SetSize(200, 20);
        field->ReplaceSelection(c.start, -1);
        field->SetSelection(-1, c.startCaret);
        for (const SStep& step : c.steps) {
            if (step.kind == 'k')
                EXPECT_TRUE(field->OnKeyDown(step.code, step.modifiers)) << c.name;
            else if (step.kind == 's')
                field->SetSelection(step.code, step.modifiers);
            else
                field->OnChar(step.code, step.modifiers);
        }
        EXPECT_STREQ(field->GetText(), c.text) << c.name;
        EXPECT_EQ(field->GetLength(), int32_t(strlen(c.text))) << c.name;
        EXPECT_EQ(field->GetCaret(), c.caret) << c.name;
        EXPECT_EQ(field->GetAnchor(), c.anchor) << c.name;
        field->Destroy(1);
    }
}

TEST_F(EditTest, CharacterResultsSayWhichAreConsumed)
{
    const struct {
        int32_t character;
        bool consumed;
    } cases[] = {{8, true}, {9, true}, {13, true}, {32, true}, {'a', true}, {127, false}, {0, false}, {31, false}};
    for (const auto& c : cases)
        EXPECT_EQ(edit->OnChar(c.character, 0), c.consumed) << c.character;
    EXPECT_FALSE(edit->OnKeyDown(KEY_UP, 0));
}

struct SKeyRecorder {
    std::vector<int32_t> seen;
    void OnKey(CWidget*, int32_t key, int32_t modifiers) { seen.insert(seen.end(), {key, modifiers}); }
};

TEST_F(EditTest, KeyDelegateSeesEveryPressIncludingUnhandledOnes)
{
    SKeyRecorder recorder;
    edit->onKey.Bind<&SKeyRecorder::OnKey>(&recorder);
    edit->OnKeyDown(KEY_UP, MOD_LALT);
    edit->OnKeyDown(KEY_END, 0);
    EXPECT_EQ(recorder.seen, (std::vector<int32_t>{KEY_UP, MOD_LALT, KEY_END, 0}));
}

TEST_F(EditTest, ShiftDeleteCutsTheSelectionToTheClipboard)
{
    clipboard::CFakeClipboard board;
    Type("hello world");
    edit->SetSelection(6, 11);
    EXPECT_TRUE(edit->OnKeyDown(KEY_DELETE, MOD_LSHIFT));
    EXPECT_EQ(board.text, "world");
    EXPECT_STREQ(edit->GetText(), "hello ");

    // Without a selection nothing goes to the clipboard.
    edit->OnKeyDown(KEY_DELETE, MOD_LSHIFT);
    EXPECT_EQ(board.setCount, 1);
    EXPECT_STREQ(edit->GetText(), "hello");

    // A refusing clipboard still deletes.
    board.refuse = true;
    edit->SetSelection(0, 2);
    edit->CutSelection();
    EXPECT_STREQ(edit->GetText(), "llo");
}

TEST_F(EditTest, TextGrowsPastTheInitialCapacityByDoublingUpToTheLimit)
{
    EXPECT_EQ(edit->GetCapacity(), 512);
    const std::string long_(600, 'q');
    Type(long_.c_str());
    EXPECT_EQ(edit->GetLength(), 600);
    EXPECT_EQ(edit->GetCapacity(), 1024);
    EXPECT_EQ(std::string(edit->GetText()), long_);

    // Typed a character at a time, the text is moved a few times: growing
    // to fit exactly would copy it at every key (19,400 times here).
    const uint32_t allocations = core::StaticMemory().GetAllocationCount();
    Type(std::string(20000 - 600, 'r').c_str());
    EXPECT_EQ(edit->GetLength(), 20000);
    EXPECT_EQ(edit->GetCapacity(), 32768);
    EXPECT_LE(core::StaticMemory().GetAllocationCount() - allocations, 5u);
    EXPECT_EQ(edit->GetText()[19999], 'r');

    // A replacement past twice the capacity takes what it needs; the next
    // growth stops at the limit.
    const std::string large(700000, 'l');
    edit->ReplaceSelection(large.c_str(), int32_t(large.size()));
    EXPECT_EQ(edit->GetCapacity(), 720000);
    edit->ReplaceSelection(long_.c_str(), int32_t(long_.size()));
    EXPECT_EQ(edit->GetCapacity(), CEditWidget::MAX_LENGTH);
    EXPECT_EQ(edit->GetLength(), 720600);
}

TEST_F(EditTest, ReplacementPastTheLimitIsRefusedWhole)
{
    Type("ab");
    const std::string huge(size_t(CEditWidget::MAX_LENGTH), 'h');
    edit->ReplaceSelection(huge.c_str(), int32_t(huge.size()));
    EXPECT_STREQ(edit->GetText(), "ab");
    EXPECT_EQ(edit->GetCaret(), 2);
    edit->SetSelection(0, 2);
    edit->ReplaceSelection(huge.c_str(), int32_t(huge.size()));
    EXPECT_EQ(edit->GetLength(), CEditWidget::MAX_LENGTH);
}

TEST_F(EditTest, CaretRunningOffEitherSideScrollsItBackIntoView)
{
    // 160 pixels free, measured from the field's edge: the caret is in view
    // from 21 to 160. Running off the right it lands 120 pixels of text after
    // the first shown character; off the left the margin counts towards the
    // quarter (40 pixels) it is brought back by.
    Type("abcdefghijklmnop");
    EXPECT_EQ(edit->GetScroll(), 3);
    EXPECT_EQ(edit->IndexToPixel(16), 150);
    edit->OnKeyDown(KEY_HOME, 0);
    EXPECT_EQ(edit->GetScroll(), 0);
    edit->OnKeyDown(KEY_END, 0);
    EXPECT_EQ(edit->GetScroll(), 4);
    EXPECT_EQ(edit->IndexToPixel(16), 140);
    edit->SetSelection(-1, 5);
    edit->ScrollToCaret();
    EXPECT_EQ(edit->GetScroll(), 4);
    edit->CaretLeft(false);
    EXPECT_EQ(edit->GetScroll(), 2);
    EXPECT_EQ(edit->IndexToPixel(edit->GetCaret()), 40);
}

TEST_F(EditTest, AbsurdSizesStillScrollWithinTheText)
{
    const struct {
        int32_t width;
        int32_t scroll; // after typing 30 characters
    } cases[] = {{INT32_MIN, 30}, {INT32_MAX, 0}, {0, 30}, {-40, 30}};
    for (const auto& c : cases) {
        edit->SetSelection(0, edit->GetLength());
        edit->DeleteSelection();
        edit->SetSize(c.width, 20);
        Type("abcdefghijklmnopqrstuvwxyz0123");
        EXPECT_EQ(edit->GetScroll(), c.scroll) << c.width;
        edit->CaretHome(false);
        EXPECT_EQ(edit->GetScroll(), 0) << c.width;
    }
}

TEST_F(EditTest, PixelsMapToTheCharacterAfterTheOnePressed)
{
    Type("abcdefghijklmnopqrstuvwxyz");
    edit->SetSelection(-1, 0);
    edit->ScrollToCaret();
    edit->SetSelection(-1, 10);
    const struct {
        int32_t scroll; // caret put there and scrolled
        int32_t x, index;
    } cases[] = {
        {0, 20, 0}, {0, 21, 1}, {0, 29, 1}, {0, 30, 2}, {0, 5000, 26}, {0, -5000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit->PixelToIndex(c.x), c.index) << c.x;

    edit->CaretEnd(false);
    ASSERT_GT(edit->GetScroll(), 1);
    const int32_t scroll = edit->GetScroll();
    EXPECT_EQ(edit->PixelToIndex(20), scroll);
    // Left of the origin the search gives the last index whose text up to
    // the first shown character is wider than the distance.
    EXPECT_EQ(edit->PixelToIndex(15), scroll - 1);
    EXPECT_EQ(edit->PixelToIndex(5), scroll - 2);
    EXPECT_EQ(edit->PixelToIndex(-5), scroll - 3);
    EXPECT_EQ(edit->PixelToIndex(INT32_MIN), 0);
    EXPECT_EQ(edit->PixelToIndex(INT32_MAX), 26);
}

TEST_F(EditTest, DraggingThePointerSelectsAndTheFieldTakesFocusAndCapture)
{
    Type("abcdef");
    edit->OnMouseDown(190, 5, 0);
    EXPECT_EQ(CWidget::GetFocus(), edit);
    EXPECT_EQ(CWidget::GetCapture(), edit);
    EXPECT_EQ(edit->GetCaret(), 6);
    edit->OnMouseMove(41, 5);
    EXPECT_EQ(edit->GetAnchor(), 6);
    EXPECT_EQ(edit->GetCaret(), 3);
    edit->OnMouseUp(41, 5, 0);
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
    edit->OnMouseMove(20, 5);
    EXPECT_EQ(edit->GetCaret(), 3);
    CWidget::SetFocus(nullptr);
}

TEST_F(EditTest, RenderingDrawsShadowTextAndCaretOnlyWithFocus)
{
    CRecordingDrawcore kernel;
    CFakeShader shader{1};
    CBatch2D* batch = new CBatch2D(&kernel, SScreenRect{0, 0, 640, 480}, &shader);
    Type("ab");
    const float clip[4] = {0, 0, 640, 480};
    const auto quads = [&] {
        edit->Render(100, 50, clip, batch);
        batch->Flush(0);
        const auto calls = kernel.Find("SetDynamicVertices");
        size_t vertices = 0;
        for (const auto* call : calls)
            vertices += call->DataAs<SVertex2D>(0).size();
        kernel.ClearLog();
        return vertices / 6;
    };
    EXPECT_EQ(quads(), 4u); // two characters, shadow and text
    CWidget::SetFocus(edit);
    EXPECT_EQ(quads(), 5u);
    CWidget::SetFocus(nullptr);

    edit->SetFont(nullptr);
    EXPECT_EQ(quads(), 0u);
    batch->Release();
}

} // namespace
} // namespace kv::testing
