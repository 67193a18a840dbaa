#pragma once
// One description file being built: what it makes is counted against the
// file's budgets where it is made, and what it changes is noted, so that a
// file that passes a budget part way is taken back whole. The files a
// script of the file loads are built as part of it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/draw2d/font.h"
#include "kv/IImage.h"
#include "kv/Ref.h"

struct SGuiImage;

namespace kv::gui {

class CGuiControl;
class CGuiSystem;
struct SFontCache;
struct SGuiClassEntry;
struct SGuiTemplate;
struct STooltip;

// Controls a file makes nest at most this deep: a child of the desktop, a
// template and the tooltip box are at depth 1. Deeper trees are refused
// whole, as the widget library refuses deep screen files.
constexpr int32_t MAX_CONTROL_DEPTH = 32;
// The most controls one file may make, every copy of a template counted as
// the controls it makes. A template copied into a template doubles what
// each copy makes; the budget keeps a few hundred bytes of file from
// making millions of controls.
constexpr uint64_t MAX_FILE_CONTROLS = 65536;
// The most image entries one file may make, as many as controls. An entry
// the file changes again costs nothing more.
constexpr uint64_t MAX_FILE_IMAGES = 65536;
// Files a script loads while a file is read nest at most this deep (the
// file IGui::LoadFile is given is at depth 1); a load deeper still, such as
// the next one of a file that loads itself, is refused.
constexpr int32_t MAX_FILE_NESTING = 8;
// The most loads the scripts of one outermost file, and of the files it
// loads, may ask for, refused or not. The nesting limit bounds the depth but
// not the breadth: a file that loads itself k times at every level asks for
// k^8 loads (19 million for 8). A file built of a few others asks for a
// handful; with 256, one file reads at most 256 others, each under the
// file's other budgets, and every load asked for past them is refused at
// once.
constexpr uint32_t MAX_FILE_LOADS = 256;

// Why a load a script asks for is refused.
enum class LoadRefusal {
    NONE,
    TOO_DEEP,
    TOO_MANY,
};

enum class FileRefusal {
    NONE,
    TOO_DEEP,
    TOO_MANY_CONTROLS,
    TOO_MUCH_FONT,
    TOO_MANY_IMAGES,
};

class CFileBuild {
public:
    // Notes what the GUI system holds and becomes the current build; the
    // files loaded while it is current are part of it, so there is one at
    // a time.
    explicit CFileBuild(CGuiSystem& gui);
    // Keeps what the file made unless it was refused; no longer current.
    ~CFileBuild();
    CFileBuild(const CFileBuild&) = delete;
    CFileBuild& operator=(const CFileBuild&) = delete;

    // The file being loaded, or null.
    static CFileBuild* Current();

    // A control the file made, where it stands in the tree.
    void CountControl(const CGuiControl& control);
    // A font the file built.
    void CountFont(CFont& font);
    // An image entry the file made.
    void CountImage();
    FileRefusal Refusal() const { return m_refusal; }
    bool Refused() const { return m_refusal != FileRefusal::NONE; }

    // Before the file changes an entry: the entry is kept alive to the end
    // of the file, and what it held is kept to be put back.
    void NoteImage(SGuiImage* image, bool made);
    void NoteFont(SFontCache* entry);
    void NoteTooltipUse(STooltip* entry);
    // A line the file's building logs: written when the file is kept,
    // dropped with everything else when it is refused.
    void DeferLog(const char* line) { m_log.emplace_back(line); }

    // The desktop's children are laid out when the file is read, once,
    // whatever number of its levels made desktop children.
    void LayOutDesktopLater() { m_desktopLayoutDue = true; }
    // Whether a layout is due; none is due afterwards.
    bool TakeDesktopLayout() { return std::exchange(m_desktopLayoutDue, false); }

    // How deep the file being read is nested: 1 for the file this build
    // was made for. A nested file is read between Enter and Leave.
    int32_t FileDepth() const { return m_fileDepth; }
    void EnterFile() { ++m_fileDepth; }
    void LeaveFile() { --m_fileDepth; }
    // A load a script asks for while this build is current, counted against
    // the loads budget: NONE when it may go on, else why it is refused.
    LoadRefusal AskToLoad();
    // True only for the first load of this build refused for that reason,
    // so that each reason is logged at most once per outermost file.
    bool FirstRefusedFor(LoadRefusal reason);

    // Takes back everything the file made and changed.
    void Undo();

private:
    void Keep();

    struct SImageState {
        SGuiImage* image;
        bool made;
        CRef<IImage> texture;
        int32_t partCount, partWidth, frameCount, frameHeight;
        int32_t topLeftX, topLeftY, bottomRightX, bottomRightY;
        uint32_t tiled;
    };
    struct SFontState {
        SFontCache* entry;
        CRef<CFont> font;
        uint32_t style;
        std::string face;
        int32_t size;
    };
    struct SClassState {
        SGuiClassEntry* entry;
        SGuiTemplate* templates;
        int32_t counter;
    };

    CGuiSystem& m_gui;
    FileRefusal m_refusal = FileRefusal::NONE;
    bool m_finished = false;
    uint64_t m_controls = 0;
    uint64_t m_fontBytes = 0;
    uint64_t m_imagesMade = 0;
    bool m_desktopLayoutDue = false;
    int32_t m_fileDepth = 1;
    uint32_t m_loadsAsked = 0;
    bool m_loggedTooDeep = false;
    bool m_loggedTooMany = false;
    // What the system held before the file.
    CGuiControl* m_lastDesktopChild;
    CGuiControl* m_tooltipBox;
    uint32_t m_tooltipDelay, m_tooltipHideDelay;
    STooltip* m_tooltips;
    SFontCache* m_fonts;
    std::vector<SClassState> m_classes;
    // What the file changed, in order.
    std::vector<SImageState> m_images;
    std::vector<SFontState> m_fontStates;
    std::vector<STooltip*> m_tooltipUses;
    std::vector<std::string> m_log;
};

} // namespace kv::gui
