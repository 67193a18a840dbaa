// The dialog frame: zones by the border, dragging the interior and resizing
// by edges and corners.

#include <gtest/gtest.h>

#include "core/memory.h"
#include "game/widgets/dialog_widget.h"

namespace kv::testing {
namespace {

struct DialogTest : ::testing::Test {
    const int32_t liveBlocks = core::StaticMemory().GetLiveBlocks();
    CDialogWidget* dialog = new CDialogWidget();

    void SetUp() override
    {
        dialog->SetPosition(100, 100);
        dialog->SetSize(200, 100);
        dialog->SetBorderSize(5);
    }
    void TearDown() override
    {
        dialog->Destroy(1);
        EXPECT_EQ(CWidget::GetCapture(), nullptr);
        EXPECT_EQ(core::StaticMemory().GetLiveBlocks(), liveBlocks);
    }
};

TEST_F(DialogTest, ZonesFollowTheBorder)
{
    const struct {
        int32_t x, y, zone;
    } cases[] = {
        {100, 50, ZONE_MOVE},   {2, 50, ZONE_LEFT},         {198, 50, ZONE_RIGHT},       {100, 2, ZONE_TOP},
        {100, 98, ZONE_BOTTOM}, {0, 0, ZONE_TOP_LEFT},      {199, 0, ZONE_TOP_RIGHT},    {0, 99, ZONE_BOTTOM_LEFT},
        {199, 99, ZONE_BOTTOM_RIGHT}, {INT32_MAX, INT32_MIN, ZONE_TOP_RIGHT},
    };
    for (const auto& c : cases) {
        dialog->UpdateZone(c.x, c.y);
        EXPECT_EQ(dialog->GetZone(), c.zone) << c.x << "," << c.y;
    }
    dialog->SetBorderSize(0);
    dialog->UpdateZone(0, 0);
    EXPECT_EQ(dialog->GetZone(), ZONE_MOVE);
}

TEST_F(DialogTest, DraggingMovesOrResizesByTheZonePressed)
{
    // Press at the point, move by (+10, +20) in the frame's coordinates.
    const struct {
        int32_t x, y;
        int32_t left, top, width, height;
    } cases[] = {
        {100, 50, 110, 120, 200, 100}, // interior moves the frame
        {198, 50, 100, 100, 210, 100}, // right edge
        {2, 50, 110, 100, 190, 100},   // left edge
        {100, 98, 100, 100, 200, 120}, // bottom edge
        {100, 2, 100, 120, 200, 80},   // top edge
        {199, 99, 100, 100, 210, 120}, // bottom-right corner
        {0, 0, 110, 120, 190, 80},     // top-left corner
    };
    for (const auto& c : cases) {
        dialog->SetPosition(100, 100);
        dialog->SetSize(200, 100);
        dialog->OnMouseMove(c.x, c.y);
        dialog->OnMouseDown(c.x, c.y, 111);
        ASSERT_EQ(CWidget::GetCapture(), dialog);
        dialog->OnMouseMove(c.x + 10, c.y + 20);
        dialog->OnMouseUp(c.x + 10, c.y + 20, 111);
        EXPECT_EQ(dialog->GetLeft(), c.left) << c.x << "," << c.y;
        EXPECT_EQ(dialog->GetTop(), c.top) << c.x << "," << c.y;
        EXPECT_EQ(dialog->GetWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(dialog->GetHeight(), c.height) << c.x << "," << c.y;
    }
}

TEST_F(DialogTest, OnlyThePrimaryButtonOfAMovableDialogTakesTheCapture)
{
    EXPECT_FALSE(dialog->OnMouseDown(50, 50, 112));
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
    dialog->SetMovable(false);
    EXPECT_TRUE(dialog->OnMouseDown(50, 50, 111));
    EXPECT_EQ(CWidget::GetCapture(), nullptr);
}

} // namespace
} // namespace kv::testing
