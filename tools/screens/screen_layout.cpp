/*
 * Lays out the game's five screens for one display mode as trees of elements and turns such trees
 * into XML. LayOutScreens builds one CLayout for the mode and hands it to a function per screen,
 * which places its controls through it. On the way the layout records in the caller's SScreenData
 * the images to paint, the texts by id and the labels whose fit is to be checked, so that data is
 * complete once all modes have been laid out. Positions on a screen count from its corner, those
 * inside a box or button from that parent's corner.
 */
#include "tools/screens/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/screens/control_names.h"
#include "game/state/camera_mode.h"
#include "game/widgets/widget_kinds.h"

namespace kv::screens {

namespace controls = kv::game::controls;

// One pass over the characters, so the ampersand of an entity just written is not escaped again:
// a<b becomes a&lt;b. Apostrophes stay as they are, which is right while attributes are written in
// double quotes. UTF-8 bytes pass through unchanged.
std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Appends without looking for the key, so setting a key twice would write the attribute twice,
// which XML forbids. Attributes are written in the order they were set. The returned reference
// lets calls be chained.
SElement& SElement::Set(const std::string& key, const std::string& value)
{
    attributes.emplace_back(key, value);
    return *this;
}

SElement& SElement::Set(const std::string& key, int32_t value)
{
    return Set(key, std::to_string(value));
}

// Takes the child by value, so it must be complete before it is added: later changes to the
// caller's element do not reach the tree. It returns the parent, so chained calls add siblings.
SElement& SElement::Add(SElement child)
{
    children.push_back(std::move(child));
    return *this;
}

namespace {

// Writes an element and, one tab deeper, its children in the order they were added. Values are
// escaped but kinds and keys are not, so those must be plain XML names.
void WriteElement(const SElement& element, int32_t depth, std::string& out)
{
    out.append(size_t(depth), '\t');
    out += "<" + element.kind;
    for (const auto& [key, value] : element.attributes)
        out += " " + key + "=\"" + EscapeXml(value) + "\"";
    if (element.children.empty()) {
        out += " />\n";
        return;
    }
    out += ">\n";
    for (const SElement& child : element.children)
        WriteElement(child, depth + 1, out);
    out.append(size_t(depth), '\t');
    out += "</" + element.kind + ">\n";
}

// The face the static texts name; the build checks that it is installed.
const char* const FACE = "DejaVu Sans";

// Alpha comes first, then red, green and blue; the leading FF makes these colours opaque.
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr uint32_t PALE_BLUE = 0xFFC6D6F2u;
constexpr uint32_t GOLD_TOP = 0xFFFFF1B0u;
constexpr uint32_t GOLD_BOTTOM = 0xFFE8A820u;

constexpr float MAX_SCALE = 1.25f;

// Two tables with the same index: the attribute a button's image goes under, and the ending of
// that image's file name. The index is also the state the image is painted in, 1 for the lit plate
// and 2 for the pressed one, so the orders must stay in step.
const char* const BUTTON_STATES[3] = {"normal", "mouseover", "mopressed"};
const char* const STATE_SUFFIX[3] = {"normal", "hover", "pressed"};

// Pixels of the mode, already scaled. Right and Bottom give the first column and row past the
// rectangle.
struct SRect {
    int32_t left, top, width, height;
    int32_t Right() const { return left + width; }
    int32_t Bottom() const { return top + height; }
};

struct STextStyle {
    // In units of the 800 x 600 design; Text scales it with the layout.
    float points;
    bool bold;
    const char* align; // "hv" centred, "v" left
    uint32_t top, bottom;
};

const STextStyle BUTTON_TEXT = {15, true, "hv", WHITE, PALE_BLUE};
const STextStyle LABEL_TEXT = {14, true, "v", WHITE, PALE_BLUE};
const STextStyle CENTRED_LABEL_TEXT = {14, true, "hv", WHITE, PALE_BLUE};
const STextStyle BODY_TEXT = {13, false, "hv", WHITE, PALE_BLUE};
const STextStyle QUESTION_TEXT = {15, true, "hv", WHITE, PALE_BLUE};
const STextStyle HEADER_TEXT = {22, true, "hv", GOLD_TOP, GOLD_BOTTOM};
const STextStyle HINT_TEXT = {11, false, "v", 0xFFE0E8F8u, 0xFFA8B8D8u};

// Positions and sizes of a layout drawn for 800 x 600, scaled to fit the
// mode and centred; the fixed-size images keep their pixel size, so on the
// largest screens the layout grows no more than MAX_SCALE to stay in
// proportion with them.
class CLayout {
public:
    CLayout(SDisplayMode mode, SScreenData& data) : m_mode(mode), m_data(data)
    {
        // The smaller ratio keeps the whole design on the screen. The scale must be set before the
        // origins, since S uses it. At 1024 x 768 both ratios are 1.28, so MAX_SCALE holds it to
        // 1.25: the layout is 1000 x 750 pixels and starts at 12, 9.
        m_scale = std::min({float(mode.width) / 800.0f, float(mode.height) / 600.0f, MAX_SCALE});
        m_originX = (mode.width - S(800)) / 2;
        m_originY = (mode.height - S(600)) / 2;
    }

    // S scales a length, X and Y a position on the screen; inside a box or button positions need S
    // alone, without the origin. Values are rounded one by one, so sums may differ by a pixel: at
    // a scale of 1.25, S(5) + S(5) is 12 but S(10) is 13.
    int32_t S(float design) const { return int32_t(std::lround(design * m_scale)); }
    int32_t X(float design) const { return m_originX + S(design); }
    int32_t Y(float design) const { return m_originY + S(design); }
    // The design y at which a line of the 800 x 600 layout lies when it
    // keeps its share of the screen's height, as the menu scene's figures
    // do, instead of growing with the layout.
    int32_t HeightShare(float design) const { return int32_t(std::lround(design * float(m_mode.height) / 600.0f)); }
    int32_t Width() const { return m_mode.width; }
    int32_t Height() const { return m_mode.height; }
    int32_t CentreX() const { return m_mode.width / 2; }
    // Takes pixels of the mode, not design units: callers scale with S or Y first, or pass a fixed
    // image size as it is.
    SRect Centred(int32_t width, int32_t height, int32_t top) const
    {
        return {CentreX() - width / 2, top, width, height};
    }

    // Writes the rectangle unscaled. An empty name leaves the attribute out, as for labels and
    // other elements without a control name.
    static SElement Place(const char* kind, const std::string& name, SRect r)
    {
        SElement e{kind, {}, {}};
        if (!name.empty())
            e.Set("name", name);
        e.Set("left", r.left).Set("top", r.top).Set("width", r.width).Set("height", r.height);
        return e;
    }

    // Does not ask for the image to be painted: Frame records its own, and the digits, dots and
    // lock sign named by other callers are painted by PaintFixed for all modes alike. With an
    // empty image the attribute is left out.
    SElement Bitmap(const std::string& name, SRect r, const std::string& image)
    {
        SElement e = Place(ElementOf(WidgetKind::Bitmap), name, r);
        if (!image.empty())
            e.Set("Image", image);
        return e;
    }

    SElement Frame(ImageKind kind, const std::string& name, SRect r)
    {
        const char* prefix = kind == ImageKind::Box ? "Box" : kind == ImageKind::Panel ? "Panel" : "Title";
        // The name holds kind and size, so frames alike in both share one file and one request. A
        // title of 620 x 120 at a scale of 1.25 becomes Bitmaps/Gui/Title_775x150.png.
        const std::string image = Sized(prefix, r.width, r.height) + ".png";
        m_data.images[image] = {kind, r.width, r.height, 0, false};
        return Bitmap(name, r, image);
    }

    SElement Text(const std::string& name, SRect r, const std::string& id, const std::string& english,
                  const STextStyle& style)
    {
        SElement e = Place(ElementOf(WidgetKind::Static), name, r);
        e.Set("Font", FACE).Set("Fontheight", S(style.points));
        if (style.bold)
            e.Set("Fontflag", "B");
        e.Set("TextAlign", style.align).Set("TextTopColor", Hex(style.top)).Set("TextBottomColor", Hex(style.bottom));
        // Without an id the element gets no text, no entry in the text base and no fit check.
        if (!id.empty()) {
            AddText(id, english);
            e.Set("TextID", id);
            // The label keeps the same scaled size as Fontheight, so LabelsFit measures what the
            // screen file asks for. At a scale of 1.25, 14 points become 17.5, rounded to 18,
            // which it measures at 24 pixels.
            m_data.labels.push_back({english, style.bold, S(style.points), r.width, r.height});
        }
        return e;
    }

    SElement Button(const std::string& name, SRect r, const std::string& id, const std::string& english)
    {
        SElement e = Place(ElementOf(WidgetKind::Button), name, r);
        // One image request per state. Buttons of one size share the three plates, because the
        // label is a child element and not part of the image.
        for (int32_t state = 0; state < 3; ++state) {
            const std::string image = Sized("Button", r.width, r.height) + "_" + STATE_SUFFIX[state] + ".png";
            m_data.images[image] = {ImageKind::Button, r.width, r.height, state, false};
            e.Set(BUTTON_STATES[state], image);
        }
        e.Set("PushOffset", "1,2");
        // The label fills the button; it hands the pointer on to the button.
        e.Add(Text("", {0, 0, r.width, r.height}, id, english, BUTTON_TEXT));
        return e;
    }

    // The rectangle must be square: the file name holds just the width, and PaintArrow takes both
    // directions of its triangle from the width. Two arrows of one width but different heights
    // would claim the same file.
    SElement Arrow(const std::string& name, SRect r, bool pointsRight)
    {
        SElement e = Place(ElementOf(WidgetKind::Button), name, r);
        for (int32_t state = 0; state < 3; ++state) {
            const std::string image = std::string(pointsRight ? "Bitmaps/Gui/ArrowRight_" : "Bitmaps/Gui/ArrowLeft_") +
                                      std::to_string(r.width) + "_" + STATE_SUFFIX[state] + ".png";
            m_data.images[image] = {ImageKind::Arrow, r.width, r.height, state, pointsRight};
            e.Set(BUTTON_STATES[state], image);
        }
        return e;
    }

    void AddText(const std::string& id, const std::string& english)
    {
        // The first text stays. Meeting an id again is normal, since the layout of another mode
        // adds the same texts and ButtonOk serves several boxes; a different text under the same
        // id is reported but does not stop the run.
        auto [it, added] = m_data.texts.emplace(id, english);
        if (!added && it->second != english)
            fprintf(stderr, "text id %s has two texts\n", id.c_str());
    }

private:
    static std::string Sized(const char* prefix, int32_t width, int32_t height)
    {
        return std::string("Bitmaps/Gui/") + prefix + "_" + std::to_string(width) + "x" + std::to_string(height);
    }
    static std::string Hex(uint32_t colour)
    {
        char text[16];
        // Eight digits with leading zeros keep alpha in the first two places whatever its value.
        snprintf(text, sizeof text, "0x%08X", colour);
        return text;
    }

    SDisplayMode m_mode;
    // Belongs to the caller and must outlive the layout. The tool passes the same object for all
    // modes, so the requests add up.
    SScreenData& m_data;
    float m_scale = 1;
    int32_t m_originX = 0, m_originY = 0;
};

// Must match the names under which PaintFixed saves the digits; d runs from 0 to 9.
std::string Digit(int32_t d)
{
    return "Bitmaps/Gui/" + std::to_string(d) + "_green.png";
}

// A box over the middle of the screen with a question, or a message, and an
// optional second line, hidden until a handler shows it; the caller adds its
// buttons, of BOX_BUTTON_WIDTH x BOX_BUTTON_HEIGHT on the row at buttonTop.
constexpr float BOX_BUTTON_WIDTH = 130, BOX_BUTTON_HEIGHT = 50;

// Mixes two units: centreX is a pixel of the screen, width a length of the design. buttonTop comes
// back in pixels from the box's own top, ready for buttons added as its children.
SElement TextBox(CLayout& l, const char* name, int32_t centreX, float width, const std::string& line1,
                 const std::string& line2, const std::string& id1, const std::string& id2, int32_t* buttonTop)
{
    const bool twoLines = !id2.empty();
    const int32_t boxWidth = l.S(width);
    const SRect box = {centreX - boxWidth / 2, l.Height() / 2 - l.S(twoLines ? 105 : 95), boxWidth,
                       l.S(twoLines ? 210 : 190)};
    SElement e = l.Frame(ImageKind::Box, name, box);
    e.Set("visible", "false");
    e.Add(l.Text("", {l.S(20), l.S(28), box.width - l.S(40), l.S(38)}, id1, line1, QUESTION_TEXT));
    if (twoLines)
        e.Add(l.Text("", {l.S(20), l.S(66), box.width - l.S(40), l.S(34)}, id2, line2, BODY_TEXT));
    *buttonTop = box.height - l.S(26) - l.S(BOX_BUTTON_HEIGHT);
    return e;
}

// A yes/no box.
SElement ConfirmBox(CLayout& l, int32_t centreX, float width, const std::string& question1,
                    const std::string& question2, const std::string& id1, const std::string& id2)
{
    int32_t top = 0;
    SElement e = TextBox(l, controls::DIALOG_BACK, centreX, width, question1, question2, id1, id2, &top);
    const int32_t bw = l.S(BOX_BUTTON_WIDTH), bh = l.S(BOX_BUTTON_HEIGHT);
    const int32_t boxWidth = l.S(width);
    // The free width is split into four: one share outside each button and two between them. At a
    // scale of 1 and a width of 380, (380 - 260) / 4 = 30 puts Yes at 30 and No at 220, with 60
    // between.
    const int32_t side = (boxWidth - 2 * bw) / 4;
    e.Add(l.Button(controls::DIALOG_OK, {side, top, bw, bh}, "ButtonYes", "Yes"));
    e.Add(l.Button(controls::DIALOG_CANCEL, {boxWidth - side - bw, top, bw, bh}, "ButtonNo", "No"));
    return e;
}

// A message with one OK, the button named okName, in the middle.
SElement NoticeBox(CLayout& l, const char* name, const char* okName, float width, const std::string& line1,
                   const std::string& line2, const std::string& id1, const std::string& id2)
{
    int32_t top = 0;
    SElement e = TextBox(l, name, l.CentreX(), width, line1, line2, id1, id2, &top);
    const int32_t bw = l.S(BOX_BUTTON_WIDTH), bh = l.S(BOX_BUTTON_HEIGHT);
    // The left edge counts from the box, so half the free width centres the button: (460 - 130) /
    // 2 = 165 at a scale of 1.
    e.Add(l.Button(okName, {(l.S(width) - bw) / 2, top, bw, bh}, "ButtonOk", "OK"));
    return e;
}

SElement MainMenu(CLayout& l)
{
    SElement screen{ElementOf(WidgetKind::Screen), {{"name", "MainMenu"}}, {}};
    // The title stands over the keeper of the menu scene, whose figure keeps
    // its share of the screen's height at every size while the layout grows
    // no more than MAX_SCALE: on a screen taller than 4:3 (1280 x 1024) the
    // title's bottom keeps the share it has at 800 x 600, or the keeper's cap
    // would reach into it.
    const int32_t titleHeight = l.S(120);
    // The smaller top wins. At 800 x 600 both are 28. At 1280 x 1024 the title is 150 high and
    // Y(28) is 172, but the share of the height puts its bottom at 253, so it starts at 103.
    screen.Add(l.Frame(ImageKind::GameTitle, "Title",
                       l.Centred(l.S(620), titleHeight, std::min(l.Y(28), l.HeightShare(148) - titleHeight))));
    // The menu stands right of the middle, leaving the left to the keeper
    // that the menu scene shows there.
    const int32_t column = l.X(595);
    const int32_t panelWidth = l.S(320), buttonWidth = l.S(250);
    screen.Add(l.Frame(ImageKind::Panel, "MenuPanel", {column - panelWidth / 2, l.Y(180), panelWidth, l.S(300)}));
    // Three lists with one index: control name, text id and English text, from top to bottom. An
    // entry moved in one must move in the others.
    const char* const names[4] = {controls::START, controls::OPTIONS, controls::CREDITS, controls::EXIT};
    const char* const ids[4] = {"MenuStart", "MenuOptions", "MenuCredits", "MenuExit"};
    const char* const texts[4] = {"Start", "Options", "Credits", "Quit"};
    // At a scale of 1 the buttons start at 204, 272, 340 and 408, with 16 pixels between them. The
    // last ends at 460, inside the panel, which ends at 480.
    for (int32_t i = 0; i < 4; ++i)
        screen.Add(l.Button(names[i], {column - buttonWidth / 2, l.Y(204 + 68 * float(i)), buttonWidth, l.S(52)}, ids[i],
                            texts[i]));
    const int32_t hw = l.S(180), hh = l.S(44);
    // The right and bottom edges are fixed at 780 and 580 of the design, and the button's size is
    // taken off to find its corner.
    screen.Add(l.Button(controls::HOME, {l.X(780) - hw, l.Y(580) - hh, hw, hh}, "ButtonHome", "Home page"));
    // The quit box covers the locked menu buttons.
    screen.Add(ConfirmBox(l, column, 380, "Do you really want to quit?", "", "QuitQuestion", ""));
    return screen;
}

SElement LevelSelect(CLayout& l)
{
    SElement screen{ElementOf(WidgetKind::Screen), {{"name", "LevelSelect"}}, {}};
    // The collection: its title between two arrows, its difficulty below.
    const int32_t arrow = l.S(48), gap = l.S(14), margin = l.S(20);
    // The arrows grow with the layout while the title image keeps its pixel size, so either may be
    // the taller. The row takes the larger height and both are centred in it.
    const int32_t row = std::max(arrow, TITLE_HEIGHT);
    // Both panels keep to the screen's edges, leaving its middle to the board.
    const SRect top = l.Centred(TITLE_WIDTH + 2 * (arrow + gap + margin), l.S(14) + row + l.S(6) + WORD_HEIGHT + l.S(14),
                                l.S(12));
    screen.Add(l.Frame(ImageKind::Panel, "CollectionPanel", top));
    // The panel's size above is the sum of what follows, gaps included; a change to the rows here
    // has to be made there as well.
    const int32_t rowTop = top.top + l.S(14);
    screen.Add(l.Arrow(controls::COLL_PREV, {top.left + margin, rowTop + (row - arrow) / 2, arrow, arrow}, false));
    screen.Add(l.Bitmap(controls::COLL_NAME, {l.CentreX() - TITLE_WIDTH / 2, rowTop + (row - TITLE_HEIGHT) / 2, TITLE_WIDTH,
                                      TITLE_HEIGHT},
                        ""));
    screen.Add(l.Arrow(controls::COLL_NEXT, {top.Right() - margin - arrow, rowTop + (row - arrow) / 2, arrow, arrow}, true));
    screen.Add(l.Bitmap(controls::COLL_DIFF, {l.CentreX() - WORD_WIDTH / 2, rowTop + row + l.S(6), WORD_WIDTH, WORD_HEIGHT},
                        ""));

    // The level: "Level 01 of 12" between two arrows, then Back and Play.
    const SRect bottom = {l.X(20), l.Height() - l.S(20) - l.S(150), l.S(760), l.S(150)};
    // The panel takes its sides from the centred layout but its bottom from the screen's real
    // height, so it stays at the lower edge when the layout is smaller than the screen.
    screen.Add(l.Frame(ImageKind::Panel, "LevelPanel", bottom));
    const int32_t small = l.S(40), labelWidth = l.S(90), ofWidth = l.S(44), space = l.S(10);
    // The five spaces are the gaps between the six parts of the line: arrow, label, two digits,
    // "of", two digits, arrow. This must equal the steps x makes below, or the group is no longer
    // centred.
    const int32_t groupWidth = 2 * small + labelWidth + ofWidth + 4 * DIGIT_WIDTH + 5 * space;
    const int32_t lineTop = bottom.top + l.S(14), lineHeight = std::max(small, DIGIT_HEIGHT);
    int32_t x = l.CentreX() - groupWidth / 2;
    screen.Add(l.Arrow(controls::LEVEL_PREV, {x, lineTop + (lineHeight - small) / 2, small, small}, false));
    x += small + space;
    screen.Add(l.Text("", {x, lineTop, labelWidth, lineHeight}, "LevelLabel", "Level", CENTRED_LABEL_TEXT));
    x += labelWidth + space;
    const int32_t digitTop = lineTop + (lineHeight - DIGIT_HEIGHT) / 2;
    // The comparison serves as the digit, 0 for the first cell and 1 for the second, so the line
    // starts out as 01. The cells step by the fixed width of the digit images, not by a scaled
    // one.
    for (int32_t i = 0; i < 2; ++i, x += DIGIT_WIDTH)
        screen.Add(l.Bitmap(controls::LEVEL_DIGITS[i], {x, digitTop, DIGIT_WIDTH, DIGIT_HEIGHT}, Digit(i == 1)));
    x += space;
    screen.Add(l.Text("", {x, lineTop, ofWidth, lineHeight}, "LevelOf", "of", CENTRED_LABEL_TEXT));
    x += ofWidth + space;
    // The same pattern for the cells after "of": index 2 shows 0 and index 3 shows 1.
    for (int32_t i = 2; i < 4; ++i, x += DIGIT_WIDTH)
        screen.Add(l.Bitmap(controls::LEVEL_DIGITS[i], {x, digitTop, DIGIT_WIDTH, DIGIT_HEIGHT}, Digit(i == 3)));
    x += space;
    screen.Add(l.Arrow(controls::LEVEL_NEXT, {x, lineTop + (lineHeight - small) / 2, small, small}, true));

    const int32_t bw = l.S(160), bh = l.S(50), buttonTop = bottom.Bottom() - l.S(16) - bh;
    screen.Add(l.Button(controls::BACK, {bottom.left + margin, buttonTop, bw, bh}, "ButtonBack", "Back"));
    // Kept in a variable because the lock sign below lines up with its right edge and its middle.
    // The sign starts hidden, as the two share one place.
    const SRect play = {bottom.Right() - margin - bw, buttonTop, bw, bh};
    // The lock sign takes the place of Play while the level is still locked.
    screen.Add(l.Bitmap(controls::LEVEL_FREED,
                        {play.Right() - LOCKED_WIDTH, play.top + (bh - LOCKED_HEIGHT) / 2, LOCKED_WIDTH, LOCKED_HEIGHT},
                        "Bitmaps/Gui/Locked.png")
                   .Set("visible", "false"));
    screen.Add(l.Button(controls::PLAY, play, "ButtonPlay", "Play"));
    return screen;
}

// The frame of the options and credits screens with its heading.
SRect MenuPanel(CLayout& l, SElement& screen, const std::string& id, const std::string& heading)
{
    // Lies in the middle of the design: 65 above, 470 high and 65 below make 600. The contents are
    // added to the screen and not to the panel, so callers place them from the returned rectangle
    // in screen pixels.
    const SRect panel = l.Centred(l.S(600), l.S(470), l.Y(65));
    screen.Add(l.Frame(ImageKind::Panel, "MenuPanel", panel));
    screen.Add(l.Text("", {panel.left, panel.top + l.S(14), panel.width, l.S(50)}, id, heading, HEADER_TEXT));
    return panel;
}

SElement Options(CLayout& l)
{
    SElement screen{ElementOf(WidgetKind::Screen), {{"name", "Options"}}, {}};
    const SRect panel = MenuPanel(l, screen, "OptionsHeading", "Options");
    const int32_t rowHeight = l.S(40), labelLeft = panel.left + l.S(30), labelWidth = l.S(168);
    const int32_t valueLeft = panel.left + l.S(200);
    // Multiplies the rounded step, so the rows are evenly spaced at any scale. At a scale of 1 the
    // fifth row starts at 316 and ends at 356 within the panel, clear of the buttons at 396.
    auto rowTop = [&](int32_t row) { return panel.top + l.S(84) + row * l.S(58); };
    // The order fixes the row numbers used below: 0 and 1 for the volume dots, 2 for the screen
    // size, 3 for the colour depth and 4 for the folder. A new or moved row changes them all.
    const char* const ids[5] = {"OptionsEffects", "OptionsMusic", "OptionsScreen", "OptionsDepth", "OptionsFolder"};
    const char* const texts[5] = {"Effects", "Music", "Screen", "Colours", "Music folder"};
    for (int32_t row = 0; row < 5; ++row)
        screen.Add(l.Text("", {labelLeft, rowTop(row), labelWidth, rowHeight}, ids[row], texts[row], LABEL_TEXT));

    const int32_t arrow = l.S(36), space = l.S(10);
    // The values of the other rows start here too, so that they line up with the first dot and not
    // with the arrow before it.
    const int32_t dotsLeft = valueLeft + arrow + space;
    screen.Add(l.Arrow(controls::SFX_PREV, {valueLeft, rowTop(0) + (rowHeight - arrow) / 2, arrow, arrow}, false));
    for (int32_t row = 0; row < 2; ++row) {
        // Picks the names for the row, so one loop lays out both sets of dots. All start with the
        // blue image, the one for a step that is not set.
        const char* const* dots = row == 0 ? controls::SFX_DOTS : controls::MUS_DOTS;
        for (int32_t i = 0; i < controls::VOLUME_DOT_COUNT; ++i)
            screen.Add(l.Bitmap(dots[i],
                                {dotsLeft + i * DOT_STEP, rowTop(row) + (rowHeight - DOT_SIZE) / 2, DOT_SIZE, DOT_SIZE},
                                "Bitmaps/Gui/Blue_dot.png"));
    }
    // The last dot adds its own size and not a full step, so the arrow stands just one space
    // behind it.
    screen.Add(l.Arrow(controls::SFX_NEXT,
                       {dotsLeft + (controls::VOLUME_DOT_COUNT - 1) * DOT_STEP + DOT_SIZE + space, rowTop(0) + (rowHeight - arrow) / 2, arrow, arrow},
                       true));
    // No image is named for this or the colour depth, since the value depends on the player's
    // settings and not on the layout.
    screen.Add(l.Bitmap(controls::RESOLUTION, {dotsLeft, rowTop(2) + (rowHeight - MODE_HEIGHT) / 2, MODE_WIDTH, MODE_HEIGHT},
                        ""));
    screen.Add(l.Bitmap(controls::BITDEPTH, {dotsLeft, rowTop(3) + (rowHeight - DEPTH_HEIGHT) / 2, DEPTH_WIDTH, DEPTH_HEIGHT},
                        ""));
    // Has no id, so it gets no fixed text and no fit check. The width runs from the value column
    // to the panel's right margin.
    screen.Add(l.Text(controls::MUSIC_PATH, {dotsLeft, rowTop(4), panel.Right() - l.S(30) - dotsLeft, rowHeight}, "", "",
                      {12, false, "v", WHITE, PALE_BLUE}));

    const int32_t bw = l.S(160), bh = l.S(50), top = panel.Bottom() - l.S(24) - bh;
    // The two buttons leave a gap of 40 design units around the centre: this one ends 20 before it
    // and Back starts 20 after.
    screen.Add(l.Button(controls::OK, {l.CentreX() - l.S(20) - bw, top, bw, bh}, "ButtonOk", "OK"));
    screen.Add(l.Button(controls::BACK, {l.CentreX() + l.S(20), top, bw, bh}, "ButtonBack", "Back"));
    // Shown by OK when the settings document cannot be written; its OK goes
    // on to the main menu.
    screen.Add(NoticeBox(l, controls::DIALOG_NOT_SAVED, controls::DIALOG_OK, 460,
                         "The settings could not be saved.", "Your changes are kept until you quit the game.",
                         "NotSavedLine1", "NotSavedLine2"));
    return screen;
}

SElement Credits(CLayout& l)
{
    SElement screen{ElementOf(WidgetKind::Screen), {{"name", "Credits"}}, {}};
    const SRect panel = MenuPanel(l, screen, "CreditsHeading", "Credits");
    const char* const lines[7] = {
        "Tovrick 3D",
        "Push every box onto a goal.",
        "Design, code, levels and pictures:",
        "the Tovrick 3D team",
        "Type: DejaVu Sans",
        "Made with C++, SDL and OpenGL",
        "Thank you for playing!",
    };
    // The ids count from 1, CreditsLine1 to CreditsLine7. At a scale of 1 the last line starts at
    // 320 and ends at 356, above the buttons at 396; the array, this count and that room have to
    // agree.
    for (int32_t i = 0; i < 7; ++i)
        screen.Add(l.Text("", {panel.left + l.S(30), panel.top + l.S(80) + i * l.S(40), panel.width - l.S(60), l.S(36)},
                          "CreditsLine" + std::to_string(i + 1), lines[i], i == 0 ? CENTRED_LABEL_TEXT : BODY_TEXT));
    const int32_t bw = l.S(160), bh = l.S(50), top = panel.Bottom() - l.S(24) - bh;
    // The three buttons are centred 190 apart, which with a width of 160 leaves 30 between
    // neighbours.
    screen.Add(l.Button(controls::HOME, {l.CentreX() - l.S(190) - bw / 2, top, bw, bh}, "ButtonHome", "Home page"));
    screen.Add(l.Button(controls::INNO, {l.CentreX() - bw / 2, top, bw, bh}, "ButtonInstaller", "Installer"));
    screen.Add(l.Button(controls::BACK, {l.CentreX() + l.S(190) - bw / 2, top, bw, bh}, "ButtonBack", "Back"));
    return screen;
}

SElement InGame(CLayout& l)
{
    SElement screen{ElementOf(WidgetKind::Screen), {{"name", "InGame"}}, {}};
    // The counters in the top-left corner of the screen.
    const int32_t margin = l.S(16), labelWidth = l.S(96), inner = l.S(14);
    // The width is reckoned from the time characters, so the move digits fit as long as there are
    // no more of them than of those.
    const SRect hud = {margin, margin, 2 * inner + labelWidth + controls::TIME_CHARACTER_COUNT * DIGIT_WIDTH,
                       2 * inner + 2 * DIGIT_HEIGHT + l.S(8)};
    screen.Add(l.Frame(ImageKind::Panel, "CounterPanel", hud));
    const int32_t digitsLeft = hud.left + inner + labelWidth;
    const int32_t movesTop = hud.top + inner, timeTop = movesTop + DIGIT_HEIGHT + l.S(8);
    screen.Add(l.Text("", {hud.left + inner, movesTop, labelWidth, DIGIT_HEIGHT}, "GameMoves", "Moves", LABEL_TEXT));
    screen.Add(l.Text("", {hud.left + inner, timeTop, labelWidth, DIGIT_HEIGHT}, "GameTime", "Time", LABEL_TEXT));
    for (int32_t i = 0; i < controls::MOVE_DIGIT_COUNT; ++i) {
        SElement digit = l.Bitmap(controls::MOVE_DIGITS[i],
                                  {digitsLeft + i * DIGIT_WIDTH, movesTop, DIGIT_WIDTH, DIGIT_HEIGHT}, Digit(0));
        // The counter starts as a single 0 at the left, with the cells behind it hidden. This has
        // to be set before Add, which takes the element over.
        if (i > 0)
            digit.Set("visible", "false");
        screen.Add(std::move(digit));
    }
    const char* const start = "0:00";
    for (int32_t i = 0; i < controls::TIME_CHARACTER_COUNT; ++i) {
        // The length is tested first, as the start text has four characters and further cells
        // would read past it. Those cells get no image and are hidden below until a longer time
        // needs them.
        const std::string image = i >= 4 ? "" : start[i] == ':' ? "Bitmaps/Gui/Colon_green.png" : Digit(0);
        SElement character =
            l.Bitmap(controls::TIME_CHARACTERS[i], {digitsLeft + i * DIGIT_WIDTH, timeTop, DIGIT_WIDTH, DIGIT_HEIGHT},
                     image);
        if (i >= 4)
            character.Set("visible", "false");
        screen.Add(std::move(character));
    }

    // The keys along the bottom edge, on a dark panel of their own: the
    // light text must read over the brightest floor, wall and goal that a
    // camera brings under it. The buttons in the bottom-right corner.
    const int32_t bw = l.S(150), bh = l.S(46), top = l.Height() - margin - bh;
    // Centred on the height of the buttons: 46 less 32 leaves 7 above and below at a scale of 1.
    // Keys and buttons hang on the real screen edges, not on the centred layout.
    const SRect keys = {margin, top + (bh - l.S(32)) / 2, l.S(344), l.S(32)};
    screen.Add(l.Frame(ImageKind::Panel, "KeysPanel", keys));
    // The camera keys come from the game's own function, which the home page uses too, so both
    // name the same keys. The label is checked by LabelsFit, so a longer key text may need a wider
    // panel.
    screen.Add(l.Text(controls::UNDO, {keys.left + l.S(12), keys.top, keys.width - l.S(18), keys.height}, "GameKeys",
                      "Arrows: walk   " + kv::game::CameraKeysText() + ": camera   Esc: exit", HINT_TEXT));
    const SRect exit = {l.Width() - margin - bw, top, bw, bh};
    // Placed from the left edge of Exit, so the pair keeps its gap and moves together.
    screen.Add(l.Button(controls::RESTART, {exit.left - l.S(12) - bw, top, bw, bh}, "ButtonRestart", "Restart"));
    screen.Add(l.Button(controls::EXIT, exit, "ButtonExit", "Exit"));

    screen.Add(ConfirmBox(l, l.CentreX(), 460, "Are you sure?", "The moves of this level are lost.", "GameQuestion1",
                          "GameQuestion2"));

    // The level-finished box, shown by the game when the last box is home.
    const SRect box = l.Centred(l.S(460), l.S(230), l.Height() / 2 - l.S(115));
    SElement finish = l.Frame(ImageKind::Box, controls::DIALOG_FINISH, box);
    finish.Set("visible", "false");
    // From here on positions count from the box's corner, since these are its children. The next
    // two texts share one rectangle and both start hidden; showing both would print one over the
    // other.
    finish.Add(l.Text("", {0, l.S(18), box.width, l.S(50)}, "FinishHeading", "Well done!", HEADER_TEXT));
    finish.Add(l.Text(controls::LEV_FIN_DID, {l.S(20), l.S(80), box.width - l.S(40), l.S(34)}, "FinishNext",
                      "Level solved! On to the next one.", BODY_TEXT)
                   .Set("visible", "false"));
    finish.Add(l.Text(controls::LEV_FIN_LAST, {l.S(20), l.S(80), box.width - l.S(40), l.S(34)}, "FinishLast",
                      "That was the last level of the collection!", BODY_TEXT)
                   .Set("visible", "false"));
    const int32_t ow = l.S(150), oh = l.S(50);
    finish.Add(l.Button(controls::DIALOG_LEVEL_OK, {(box.width - ow) / 2, box.height - l.S(26) - oh, ow, oh}, "ButtonOk", "OK"));
    // Moved into the tree once all its children are in; finish must not be used after this.
    screen.Add(std::move(finish));
    // Shown after the finished box's OK when the progress file cannot be
    // written; its OK goes on to the next level.
    screen.Add(NoticeBox(l, controls::DIALOG_PROGRESS_NOT_SAVED, controls::DIALOG_PROGRESS_OK, 460,
                         "The progress could not be saved.", "The next level stays open until you quit.",
                         "ProgressNotSavedLine1", "ProgressNotSavedLine2"));
    return screen;
}

} // namespace

// The header names no encoding, which in XML means UTF-8, and the texts go out as the bytes they
// are.
std::string ToXml(const SElement& screen)
{
    std::string out = "<?xml version=\"1.0\"?>\n";
    WriteElement(screen, 0, out);
    return out;
}

// The page is two raw strings with the camera keys set between them. Those keys are not escaped,
// so they must hold no markup. The page text must not contain a closing bracket followed by a
// double quote, which would end the raw string.
std::string HomePage()
{
    return R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Tovrick 3D</title>
<style>
body { font-family: sans-serif; background: #101828; color: #e8eef8; max-width: 40em; margin: 3em auto; line-height: 1.5; }
h1 { color: #7fd07f; }
</style>
</head>
<body>
<h1>Tovrick 3D</h1>
<p>Tovrick 3D is a puzzle game: push every box onto a goal cell of the room.
Boxes can only be pushed, never pulled, and only one at a time.</p>
<h2>Keys</h2>
<ul>
<li>Up and Down: a step forward or back; Left and Right: turn</li>
<li>)" + kv::game::CameraKeysText() +
           R"(: camera views</li>
<li>Escape or the Exit button: leave the level (Y or Z confirms, N stays)</li>
<li>In the main menu: P opens the level select, Escape or Q quits (Y or Z confirms, N stays); in the other menus B goes back</li>
<li>A level is started with a click on Play in the level select</li>
</ul>
<p>This page ships with the game and is opened from its own folder; the game has no web site.</p>
</body>
</html>
)";
}

// One call handles one mode: it returns that mode's screens and adds their images, texts and
// labels to data. The caller makes a file from each name, so MM becomes MM.xml in the folder of
// the mode, and paints and checks after the last call.
std::vector<SScreenFile> LayOutScreens(SDisplayMode mode, SScreenData& data)
{
    CLayout layout(mode, data);
    std::vector<SScreenFile> files;
    files.push_back({"MM", MainMenu(layout)});
    files.push_back({"LS", LevelSelect(layout)});
    files.push_back({"OP", Options(layout)});
    files.push_back({"CR", Credits(layout)});
    files.push_back({"IG", InGame(layout)});
    return files;
}

} // namespace kv::screens
