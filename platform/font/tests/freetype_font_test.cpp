// The FreeType faces on the fonts the system has installed (DejaVu from
// fonts-dejavu-core), headless.

#include <gtest/gtest.h>

#include <vector>

#include "platform/font/freetype/freetype_font.h"

namespace kv::font {
namespace {

// A square 8-bit picture that starts blank, with a coverage view for faces to draw into. The view
// points into pixels, so pixels has to stay declared before coverage, and a copied picture would
// still draw into the original's pixels.
struct SPicture {
    std::vector<uint8_t> pixels;
    SCoverage coverage;
    explicit SPicture(uint32_t side) : pixels(size_t(side) * side), coverage{pixels.data(), side, side, side} {}
    // Counts pixels at half coverage or more, so faint antialiased edges are not taken for ink.
    uint32_t Lit() const
    {
        uint32_t lit = 0;
        for (uint8_t p : pixels)
            lit += p >= 0x80;
        return lit;
    }
};

TEST(FontPixelSize, PointSizesBecomePixelsAt96DotsPerInchRounded)
{
    // The scale is 96/72: 8 points give 10.67 and round to 11, while 9 give exactly 12. A negative
    // size keeps its sign and rounds by magnitude, so -8 gives -11.
    const struct {
        int32_t size, pixels;
    } cases[] = {{8, 11}, {9, 12}, {12, 16}, {0, 0}, {-8, -11}};
    for (const auto& c : cases)
        EXPECT_EQ(PixelsPerEm(c.size), c.pixels) << c.size;
}

TEST(FontCodePage, HighControlRangeMapsThroughCodePage1252)
{
    // Only 0x80 to 0x9F differ from Unicode in this code page. The cases on both sides (0x41,
    // 0xA0, 0xFF) map to themselves, and 0x81, which the code page leaves unassigned, is expected
    // as 0.
    const struct {
        uint8_t byte;
        uint32_t code;
    } cases[] = {{0x41, 0x41}, {0x80, 0x20AC}, {0x81, 0}, {0x92, 0x2019}, {0x9F, 0x0178}, {0xA0, 0xA0}, {0xFF, 0xFF}};
    for (const auto& c : cases)
        EXPECT_EQ(CodePage1252ToUnicode(c.byte), c.code) << int(c.byte);
}

TEST(FreeTypeFont, NamedFaceMeasuresAndDrawsInsideItsCell)
{
    auto fonts = CreateFreeTypeFontSystem();
    auto face = fonts->OpenFace("DejaVu Sans", 12, 0);
    ASSERT_NE(face, nullptr);
    const SCharExtent w = face->Measure('W');
    const SCharExtent i = face->Measure('i');
    // 12 points are 16 pixels per em, so the cell is at least that high, with up to 6 rows of room
    // for the font's own line spacing. Height belongs to the face and width to the character.
    EXPECT_GE(w.height, 16);
    EXPECT_LE(w.height, 22);
    EXPECT_EQ(i.height, w.height);
    EXPECT_GT(w.width, i.width);
    EXPECT_GT(i.width, 0);

    SPicture picture(64);
    face->Draw('W', 10, 20, picture.coverage);
    EXPECT_GT(picture.Lit(), 20u);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            if (picture.pixels[y * 64 + x] >= 0x80) {
                // The pen position is the cell's top left corner, not a baseline. One column of
                // overhang is allowed on the right, none on the other sides.
                EXPECT_GE(x, 10u);
                EXPECT_LT(x, uint32_t(10 + w.width + 1));
                EXPECT_GE(y, 20u);
                EXPECT_LT(y, uint32_t(20 + w.height));
            }
}

TEST(FreeTypeFont, SpaceDrawsNothingAndTheEuroByteHasAGlyph)
{
    // The font system is held only by a temporary that ends with this statement, so the face must
    // work without its caller keeping the system.
    auto face = CreateFreeTypeFontSystem()->OpenFace("DejaVu Sans", 12, 0);
    ASSERT_NE(face, nullptr);
    SPicture space(64), euro(64);
    face->Draw(' ', 0, 0, space.coverage);
    // Byte 0x80 reaches the euro glyph only through the code page mapping; taken as a Unicode
    // value it would be a control character.
    face->Draw(0x80, 0, 0, euro.coverage);
    EXPECT_EQ(space.Lit(), 0u);
    EXPECT_GT(euro.Lit(), 10u);
}

TEST(FreeTypeFont, MissingFaceFallsBackToTheDefaultFace)
{
    auto fonts = CreateFreeTypeFontSystem();
    auto face = fonts->OpenFace("No Such Face Anywhere", 10, 0);
    ASSERT_NE(face, nullptr);
    EXPECT_GT(face->Measure('A').width, 0);
    EXPECT_GT(face->Measure('A').height, 0);
}

TEST(FreeTypeFont, BoldAndUnderlineDrawMoreInk)
{
    auto fonts = CreateFreeTypeFontSystem();
    auto regular = fonts->OpenFace("DejaVu Sans", 12, 0);
    auto bold = fonts->OpenFace("DejaVu Sans", 12, FACE_BOLD);
    auto underlined = fonts->OpenFace("DejaVu Sans", 12, FACE_UNDERLINE);
    ASSERT_TRUE(regular && bold && underlined);
    // All three draw the same narrow letter at the same place, so the counts differ only by the
    // style's extra ink.
    SPicture plain(64), heavy(64), lined(64);
    regular->Draw('l', 4, 4, plain.coverage);
    bold->Draw('l', 4, 4, heavy.coverage);
    underlined->Draw('l', 4, 4, lined.coverage);
    EXPECT_GT(heavy.Lit(), plain.Lit());
    EXPECT_GT(lined.Lit(), plain.Lit());
}

TEST(FreeTypeFont, SizesBelowOnePointOpenNoFace)
{
    auto fonts = CreateFreeTypeFontSystem();
    // PixelsPerEm itself accepts zero and negative sizes, so the refusal has to come from
    // OpenFace.
    for (int32_t size : {0, -5})
        EXPECT_EQ(fonts->OpenFace("DejaVu Sans", size, 0), nullptr) << size;
}

TEST(FreeTypeFont, RequestsShareAnIdentityExactlyWhenTheyDrawAlike)
{
    auto fonts = CreateFreeTypeFontSystem();
    const SFaceIdentity regular = fonts->IdentifyFace("DejaVu Sans", 12, 0);
    // An empty file stands for no face. Without this check, identities that all came back empty
    // would compare equal and prove nothing.
    ASSERT_FALSE(regular.file.empty());
    EXPECT_EQ(regular.pixels, 16);
    EXPECT_EQ(regular.drawn, 0u);
    const struct {
        const char* why;
        const char* face;
        int32_t size;
        uint32_t flags;
        bool same; // as the regular face of 12 points
    } cases[] = {
        {"the same request", "DejaVu Sans", 12, 0, true},
        {"the name in other letters", "dejavu sans", 12, 0, true},
        {"a bit that draws nothing", "DejaVu Sans", 12, 8, true},
        {"every bit past underline", "DejaVu Sans", 12, 0xFFFFFFF8u, true},
        {"another size", "DejaVu Sans", 13, 0, false},
        {"bold", "DejaVu Sans", 12, FACE_BOLD, false},
        {"italic", "DejaVu Sans", 12, FACE_ITALIC, false},
        {"underline", "DejaVu Sans", 12, FACE_UNDERLINE, false},
        {"another family", "DejaVu Serif", 12, 0, false},
    };
    // The flags 8 and 0xFFFFFFF8 leave the low three bits clear, so they must not change the
    // identity.
    for (const auto& c : cases)
        EXPECT_EQ(fonts->IdentifyFace(c.face, c.size, c.flags) == regular, c.same) << c.why;
    // An underline is drawn over the same font file, so only the drawn flags can tell this request
    // from the regular one.
    EXPECT_EQ(fonts->IdentifyFace("DejaVu Sans", 12, FACE_UNDERLINE).file, regular.file);
    EXPECT_EQ(fonts->IdentifyFace("DejaVu Sans", 12, FACE_UNDERLINE).drawn, uint32_t(FACE_UNDERLINE));
    EXPECT_TRUE(fonts->IdentifyFace("DejaVu Sans", 0, 0).file.empty()) << "a size no face opens at";
}

TEST(FreeTypeFont, NamesNoFaceAnswersShareTheDefaultFaceAndDrawAlike)
{
    auto fonts = CreateFreeTypeFontSystem();
    const SFaceIdentity first = fonts->IdentifyFace("No Such Face 1", 20, FACE_BOLD);
    ASSERT_FALSE(first.file.empty());
    SPicture firstW(64);
    fonts->OpenFace("No Such Face 1", 20, FACE_BOLD)->Draw('W', 2, 2, firstW.coverage);
    for (const char* name : {"No Such Face 2", "Face0", ""}) {
        EXPECT_EQ(fonts->IdentifyFace(name, 20, FACE_BOLD), first) << name;
        // Each name gets a blank picture, because the comparison below covers every pixel value
        // and not just the count of lit ones.
        SPicture w(64);
        fonts->OpenFace(name, 20, FACE_BOLD)->Draw('W', 2, 2, w.coverage);
        EXPECT_EQ(w.pixels, firstW.pixels) << name;
    }
}

TEST(FreeTypeFont, DrawingPastThePictureEdgesIsCut)
{
    auto face = CreateFreeTypeFontSystem()->OpenFace("DejaVu Sans", 30, FACE_UNDERLINE);
    ASSERT_NE(face, nullptr);
    SPicture picture(16);
    // 30 points are 40 pixels per em, far more than the 16-pixel side. The offsets cut the letter
    // at the left and top (-20, -5), at the right and bottom (10), and leave it wholly outside
    // (100).
    for (int32_t offset : {-20, -5, 10, 100})
        face->Draw('M', offset, offset, picture.coverage);
    EXPECT_GT(picture.Lit(), 0u);
}

} // namespace
} // namespace kv::font
