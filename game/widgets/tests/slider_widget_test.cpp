// The slider: knob placement from the value, values from presses, drags and
// the wheel, and the track and ticks it draws.

#include <gtest/gtest.h>

#include <vector>

#include "core/memory.h"
#include "engine/draw2d/batch2d.h"
#include "engine/tests/fake_shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "game/widgets/slider_widget.h"
#include "kv/Types.h"

namespace kv::testing {
namespace {

// Drives one slider by direct calls, with no desktop between the test and the widget. SliderTest
// builds it with a knob attached and binds its onChange to this recorder, so a test can compare
// both the state after an input and the list of values reported on the way. Presses take the mouse
// capture and releases give it up, and TearDown checks that none is left. The drawing test sends
// the slider through a real batch onto a recording kernel and counts vertices.
struct SChangeRecorder {
    std::vector<int32_t> values;
    void OnChange(CWidget*, int32_t value) { values.push_back(value); }
};

// A vertical slider 20 x 100 with a 12 pixel knob: 86 pixels of travel
// starting 7 pixels in.
struct SliderTest : ::testing::Test {
    // Declared before slider because members are initialised in order: the count has to be taken
    // before the slider is allocated.
    const int32_t liveBlocks = core::StaticMemory().GetLiveBlocks();
    CSliderWidget* slider = new CSliderWidget();
    SChangeRecorder recorder;

    void SetUp() override
    {
        slider->SetSize(20, 100);
        CWidget* knob = new CWidget(FourCC("bitm"));
        knob->SetParent(slider);
        slider->AttachKnob(knob);
        // The size is given again now that a knob is attached, so the tests start from the layout
        // a resize produces: a knob of 20 x 12 and 86 pixels of travel.
        slider->SetSize(20, 100);
        // The slider keeps pointing at recorder, which is a member and so outlives the slider
        // destroyed in TearDown.
        slider->onChange.Bind<&SChangeRecorder::OnChange>(&recorder);
    }
    void TearDown() override
    {
        slider->Destroy(1);
        EXPECT_EQ(CWidget::GetCapture(), nullptr);
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
    int32_t KnobCentre() const { return slider->GetKnob()->GetTop() + slider->GetKnob()->GetHeight() / 2; }
};

TEST_F(SliderTest, DefaultsAndKnobSizeFollowTheOrientation)
{
    CSliderWidget* fresh = new CSliderWidget();
    EXPECT_EQ(fresh->GetMaximum(), 9);
    EXPECT_EQ(fresh->GetMinimum(), 0);
    EXPECT_FALSE(fresh->IsHorizontal());
    EXPECT_TRUE(fresh->DrawsTicks());
    EXPECT_EQ(fresh->GetTickColour(), 0xFFFFFFFFu);
    fresh->Destroy(1);

    EXPECT_EQ(slider->GetKnob()->GetWidth(), 20);
    EXPECT_EQ(slider->GetKnob()->GetHeight(), 12);
    EXPECT_EQ(slider->GetUsableLength(), 86);
}

TEST_F(SliderTest, ValuesPlaceTheKnobCentreAlongTheTrack)
{
    const struct {
        int32_t value, position, stored;
    } cases[] = {{0, 7, 0}, {9, 93, 9}, {5, 54, 5}, {-3, 7, 0}, {INT32_MAX, 93, 9}};
    // The centre is 7 + value * 86 / 9 in whole pixels: value 5 gives 7 + 47 = 54. Values outside
    // 0 to 9 are stored as the nearest end.
    for (const auto& c : cases) {
        slider->SetValue(c.value);
        EXPECT_EQ(slider->GetValue(), c.stored) << c.value;
        EXPECT_EQ(slider->GetPosition(), c.position) << c.value;
        EXPECT_EQ(KnobCentre(), c.position) << c.value;
        EXPECT_EQ(slider->GetKnob()->GetLeft(), 0) << c.value;
    }
}

TEST_F(SliderTest, PressesAndDragsSetTheValueAndReportIt)
{
    // The press is 43 pixels along the track, 43 * 9 / 86 = 4.5 steps, and the slider takes 5. The
    // knob then moves to the place of that value, 54, and not to the pointer at 50.
    slider->OnMouseDown(10, 50, 0);
    EXPECT_EQ(CWidget::GetCapture(), slider);
    EXPECT_EQ(slider->GetValue(), 5);
    EXPECT_EQ(KnobCentre(), 54);
    slider->OnMouseMove(10, 500);
    EXPECT_EQ(slider->GetValue(), 9);
    slider->OnMouseMove(10, -500);
    EXPECT_EQ(slider->GetValue(), 0);
    slider->OnMouseUp(10, -500, 0);
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
    slider->OnMouseMove(10, 50);
    EXPECT_EQ(slider->GetValue(), 0);
    // One report for each change: the release at the value already held adds none, and the move
    // after it is ignored because the capture is gone.
    EXPECT_EQ(recorder.values, (std::vector<int32_t>{5, 9, 0}));
}

TEST_F(SliderTest, WheelOverTheKnobMovesByFourWithinTheRange)
{
    const struct {
        int32_t start;
        bool up;
        int32_t value;
    } cases[] = {{2, true, 0}, {7, false, 9}, {5, true, 1}, {5, false, 9}};
    for (const auto& c : cases) {
        slider->SetValue(c.start);
        // Cleared after SetValue, so that only what the wheel reports is compared. The wheel
        // events go to the knob and must reach the slider from there; up lowers the value.
        recorder.values.clear();
        if (c.up)
            slider->GetKnob()->OnWheelUp();
        else
            slider->GetKnob()->OnWheelDown();
        EXPECT_EQ(slider->GetValue(), c.value) << c.start;
        EXPECT_EQ(recorder.values, std::vector<int32_t>{c.value}) << c.start;
    }
}

// The full int32_t span does not fit an int32_t, and equal or reversed ends give no positive span
// to divide by. The limits are compared through min and max because the third range is reversed.
TEST_F(SliderTest, AbsurdRangesKeepTheValueInside)
{
    const struct {
        int32_t minimum, maximum, press;
    } cases[] = {{INT32_MIN, INT32_MAX, 50}, {5, 5, 50}, {9, 0, 50}, {INT32_MIN, INT32_MAX, INT32_MAX}};
    for (const auto& c : cases) {
        slider->SetRange(c.minimum, c.maximum);
        slider->OnMouseDown(10, c.press, 0);
        slider->OnMouseUp(10, c.press, 0);
        EXPECT_GE(int64_t(slider->GetValue()), std::min<int64_t>(c.minimum, c.maximum)) << c.minimum;
        EXPECT_LE(int64_t(slider->GetValue()), std::max<int64_t>(c.minimum, c.maximum)) << c.minimum;
    }
}

TEST_F(SliderTest, TicksAreDrawnOnlyWhenAStepIsWiderThanTheTickSpace)
{
    CRecordingDrawcore kernel;
    CFakeShader shader{1};
    CBatch2D* batch = new CBatch2D(&kernel, SScreenRect{0, 0, 640, 480}, &shader);
    const float clip[4] = {0, 0, 640, 480};
    // The batch hands its vertices to the kernel only when flushed. The log is cleared afterwards
    // so that the next count starts from nothing.
    const auto lines = [&] {
        slider->Render(0, 0, clip, batch);
        batch->Flush(0);
        size_t vertices = 0;
        for (const auto* call : kernel.Find("SetDynamicVertices"))
            vertices += call->DataAs<SVertex2D>(0).size();
        kernel.ClearLog();
        return vertices;
    };
    const size_t nineSteps = lines();
    slider->SetRange(0, 100);
    const size_t trackOnly = lines();
    // Needed for the next check, which would also hold if nothing at all were drawn.
    EXPECT_GT(trackOnly, 0u);
    // Nine steps over 86 pixels are about 9 pixels each and get ticks; a hundred steps are less
    // than a pixel each and get none. Twelve lines against two make the factor 6.
    EXPECT_EQ(nineSteps, trackOnly * 6); // two track lines and ten ticks
    batch->Release();
}

} // namespace
} // namespace kv::testing
