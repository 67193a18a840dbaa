#pragma once
// A control showing one cell of an image entry, optionally stepping
// through the image's frames on a timer.

#include <cstdint>

#include "kv/Ref.h"
#include "plugins/gui/gui_control.h"

struct IImage;
struct SGuiImage;

namespace kv::gui {

enum GuiPlayMode : uint32_t {
    PLAY_LOOP = 0,
    PLAY_PING_PONG = 1,
};

class CGuiImage final : public CGuiControl {
public:
    static CGuiImage* New() { return new CGuiImage; }

    CGuiImage();
    ~CGuiImage() override;
    const char* GetTypeName() override { return "GuiImage"; }
    const char* ScriptClassName() const override { return "CGuiImage"; }
    CGuiControl* Clone(CGuiControl* newParent, const char* cloneName) override;
    void Create(CGuiControl* newParent, const char* controlName, uint32_t createFlags) override;
    int32_t ReadProperties(IConfigNode* node) override;
    void Draw(float x, float y, const SGuiRect& clip) override;

    // Holds a reference to the new image's texture and gives back the old.
    void SetImage(SGuiImage* newImage);
    // A non-zero interval starts or re-times the frame timer.
    void SetUpdate(uint32_t interval);
    bool StepFrame(float elapsed, int32_t user);

    uint32_t updateInterval = 0;
    SGuiImage* image = nullptr;
    int32_t frame = 0;
    int32_t part = 0;
    uint32_t playMode = PLAY_LOOP;
    uint32_t direction = 0; // ping-pong: 0 forwards, 1 backwards
    CRef<IImage> heldTexture; // the reference SetImage took
};

} // namespace kv::gui
