/*
 * Draws one cell of a shared image entry and steps through its frames on a timer of the GUI
 * system. ReadProperties and Clone both end in SetImage, which takes a texture reference and a use
 * of the entry, fits the frame and part to the image and starts the timer through SetUpdate.
 * StepFrame then moves the frame that Draw turns into a source offset. The destructor gives back
 * the reference, the use and the timer.
 */
#include "plugins/gui/gui_image.h"

#include <algorithm>

#include "engine/draw2d/batch2d.h"
#include "kv/GuiImage.h"
#include "kv/IConfigNode.h"
#include "kv/IImage.h"
#include "plugins/gui/gui_globals.h"
#include "plugins/gui/gui_resources.h"
#include "plugins/gui/gui_system.h"

namespace kv::gui {
namespace {

// AddTimer and RemoveTimer get their callback from here, so both name the same one.
TimerCallback FrameTimer()
{
    return TimerThunk<CGuiImage, &CGuiImage::StepFrame>;
}

// An image whose texture had no rows may count no frames or parts; it
// still shows its one cell.
int32_t FrameCount(const SGuiImage& image)
{
    return std::max(image.frameCount, 1);
}
int32_t PartCount(const SGuiImage& image)
{
    return std::max(image.partCount, 1);
}

} // namespace

CGuiImage::CGuiImage()
{
    classCode = FourCC("img ");
}

CGuiImage::~CGuiImage()
{
    heldTexture.Reset();
    // This may free the entry, when it was dropped from the list and this control was its last
    // user.
    LeaveImage(image);
    image = nullptr;
    if (CGuiSystem* gui = Globals().gui)
        gui->RemoveTimer(this, FrameTimer());
}

void CGuiImage::Create(CGuiControl* newParent, const char* controlName, uint32_t createFlags)
{
    // OnButtonReleased tests GUI_EVENTS_TO_PARENT: a release over an image does not count as
    // consumed merely because the image is the hover.
    CGuiControl::Create(newParent, controlName, (createFlags & ~GUI_SIMPLE) | GUI_EVENTS_TO_PARENT);
}

int32_t CGuiImage::ReadProperties(IConfigNode* node)
{
    if (CGuiControl::ReadProperties(node) != 0)
        return 3;
    // The current values serve as defaults, so an attribute left out keeps what the control
    // already had.
    frame = node->GetInt("Frame", frame);
    part = node->GetInt("Part", part);
    const int32_t update = node->GetInt("Update", int32_t(updateInterval));
    updateInterval = uint32_t(std::max(update, 0));
    // A template keeps the interval without running a timer; Clone starts one for the copy.
    if (!(flags & GUI_TEMPLATE))
        SetUpdate(updateInterval);
    char text[257];
    if (ReadTextAttribute(node, "PlayMode", text, sizeof(text))) {
        if (text[0] == 'N' || text[0] == 'n')
            playMode = PLAY_LOOP;
        else if (text[0] == 'P' || text[0] == 'p')
            playMode = PLAY_PING_PONG;
    }
    CGuiSystem* gui = Globals().gui;
    if (gui && ReadTextAttribute(node, "Src", text, sizeof(text))) {
        // SetImage has shared the texture for this control by the time the reference that came
        // with GetImage is released.
        if (SGuiImage* found = gui->GetImage(text)) {
            SetImage(found);
            found->texture->Release();
        }
    }
    return 0;
}

void CGuiImage::SetImage(SGuiImage* newImage)
{
    // The reference given back is the one taken, even when the entry's
    // texture was replaced in between.
    heldTexture = CRef<IImage>::Share(newImage ? newImage->texture : nullptr);
    // The new entry is used before the old one is left: setting the same dropped entry again would
    // otherwise take its users to 0 and free it.
    UseImage(newImage);
    LeaveImage(image);
    image = newImage;
    if (!image)
        return;
    // A frame beyond the new image moves to its last one: frame 7 of a 4-frame image becomes 3.
    frame = std::clamp(frame, 0, FrameCount(*image) - 1);
    part = std::clamp(part, 0, PartCount(*image) - 1);
    if (autoSize & (AUTO_SIZE_WIDTH | AUTO_SIZE_HEIGHT))
        SetSize(image->partWidth, image->frameHeight);
    SetUpdate(FrameCount(*image) == 1 ? 0 : updateInterval);
}

void CGuiImage::SetUpdate(uint32_t interval)
{
    updateInterval = interval;
    if (interval == 0)
        return;
    if (CGuiSystem* gui = Globals().gui)
        gui->AddTimer(this, float(interval), FrameTimer(), 0);
}

bool CGuiImage::StepFrame(float, int32_t)
{
    if (!image)
        return false;
    const int32_t frames = FrameCount(*image);
    // Looping over 3 frames gives 0, 1, 2, 0; ping-pong gives 0, 1, 2, 1, 0, 1, turning without
    // showing an end frame twice. A single frame stays at 0 in both modes.
    if (playMode == PLAY_LOOP) {
        if (++frame >= frames)
            frame = 0;
    } else if (direction == 1) {
        if (--frame <= 0) {
            frame = 0;
            direction = 0;
        }
    } else if (frame + 1 >= frames) {
        direction = 1;
        frame = std::max(frame - 1, 0);
    } else {
        ++frame;
    }
    return true;
}

void CGuiImage::Draw(float x, float y, const SGuiRect& clip)
{
    if (!(flags & GUI_VISIBLE))
        return;
    const SGuiRect rect = IntersectClip({x, y, float(width), float(height)}, clip);
    CBatch2D* batch = Globals().batch.Get();
    if (image && heldTexture && batch) {
        const int32_t pw = image->partWidth, fh = image->frameHeight;
        // Parts lie side by side and frames one below the other: part 2 of 16-pixel parts starts
        // at x 32. With one part or frame the offset is 0.
        const int32_t sx = image->partCount > 1 ? part * pw : 0;
        const int32_t sy = image->frameCount > 1 ? frame * fh : 0;
        const int32_t rx = int32_t(rect.left), ry = int32_t(rect.top);
        const int32_t rw = int32_t(rect.width), rh = int32_t(rect.height);
        auto piece = [&](int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t srcX, int32_t srcY, int32_t srcW,
                         int32_t srcH, float depth) {
            if (dw <= 0 || dh <= 0)
                return;
            batch->DrawTexturedRect(heldTexture.Get(), dx, dy, uint32_t(dw), uint32_t(dh), depth, 0, alpha, srcX, srcY,
                                    srcW, srcH);
        };
        switch (image->mode) {
        case GUI_IMAGE_PLAIN:
            piece(rx, ry, rw, rh, sx, sy, pw, fh, 0.0f);
            break;
        case GUI_IMAGE_SINGLE:
            piece(rx, ry, rw, rh, 0, 0, pw, fh, 0.0f);
            break;
        case GUI_IMAGE_PLAIN_AT_BACK:
            piece(rx, ry, rw, rh, sx, sy, pw, fh, 1.0f);
            break;
        case GUI_IMAGE_FRAME: {
            const auto& f = static_cast<const SGuiFrameImage&>(*image);
            // The offsets cut the cell into nine pieces: corners keep their size, edges stretch
            // along one axis and the middle along both. For a 32-pixel cell with l 8 and r 24 in a
            // 100-pixel control, cw is 100 - 8 - 8 = 84 and the right border starts at 92.
            const int32_t l = f.topLeftX, t = f.topLeftY, r = f.bottomRightX, b = f.bottomRightY;
            // A control smaller than the borders has no inner part; the
            // borders are not drawn with negative sizes.
            const int32_t cw = std::max(rw - l - (pw - r), 0), ch = std::max(rh - t - (fh - b), 0);
            piece(rx, ry, l, t, sx, sy, l, t, 0.0f);
            piece(rx + l, ry, cw, t, sx + l, sy, r - l, t, 0.0f);
            piece(rx + l + cw, ry, pw - r, t, sx + r, sy, pw - r, t, 0.0f);
            piece(rx + l + cw, ry + t, pw - r, ch, sx + r, sy + t, pw - r, b - t, 0.0f);
            piece(rx + l + cw, ry + t + ch, pw - r, fh - b, sx + r, sy + b, pw - r, fh - b, 0.0f);
            piece(rx + l, ry + t + ch, cw, fh - b, sx + l, sy + b, r - l, fh - b, 0.0f);
            piece(rx, ry + t + ch, l, fh - b, sx, sy + b, l, fh - b, 0.0f);
            piece(rx, ry + t, l, ch, sx, sy + t, l, b - t, 0.0f);
            piece(rx + l, ry + t, cw, ch, sx + l, sy + t, r - l, b - t, 0.0f);
            break;
        }
        default:
            break;
        }
    }
    CGuiControl::Draw(x, y, clip);
}

CGuiControl* CGuiImage::Clone(CGuiControl* newParent, const char* cloneName)
{
    auto* copy = static_cast<CGuiImage*>(CGuiControl::Clone(newParent, cloneName));
    if (!copy)
        return nullptr;
    // These come before SetImage, which clamps the frame and part and starts the timer from the
    // interval.
    copy->playMode = playMode;
    copy->direction = direction;
    copy->part = part;
    copy->frame = frame;
    copy->updateInterval = updateInterval;
    copy->SetImage(image);
    // SetImage stores an interval of 0 for a one-frame image; this gives the copy the source's
    // interval again.
    if (updateInterval != 0)
        copy->SetUpdate(updateInterval);
    return copy;
}

} // namespace kv::gui
