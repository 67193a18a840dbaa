/*
 * Checks how an image travels from a path to a finished object: which loader is chosen, which
 * results are refused, and whether references and memory blocks are given back. Most tests
 * register loaders with a fake plug-in manager, let the loading object discover them, and then
 * load a path through a fake file system and a recording kernel. The first group uses fake loaders
 * whose output is scripted level by level; the second puts the DDS and PNG loaders in their place.
 * Registration has to come before discovery, and the loader list has to be cleared before the
 * fixture counts its blocks.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/testing/fake_file_system.h"
#include "engine/image/image.h"
#include "engine/image/image_desc.h"
#include "engine/image/image_loading.h"
#include "engine/image/testing/dds_writer.h"
#include "engine/image/testing/loader_fakes.h"
#include "engine/image/testing/loader_fixture.h"
#include "engine/image/testing/png_writer.h"
#include "engine/image/pixel_format.h"
#include "engine/base/testing/recording_drawcore.h"
#include "kv/IImage.h"
#include "plugins/ddsloader/dds_loader.h"
#include "plugins/pngloader/png_loader.h"

using kv::CImageLoading;
using kv::FourCC;
using kv::test::CFakeFileSystem;
using kv::testing::CFakeLoader;
using kv::testing::CFakePlugInManager;

namespace {

// The defaults describe a loader that discovery accepts, so a test overrides just the field it
// wants refused. Kind 3 is accepted as well as kind 2.
SPlugInDescriptor Descriptor(const char* id, uint32_t category = FourCC("d2d "), uint32_t kind = 2,
                             uint32_t apiVersion = 1)
{
    // FourCC takes an array of five characters, so id must hold four characters and a terminator.
    // A shorter string would be read past its end.
    return {FourCC(*reinterpret_cast<const char(*)[5]>(id)), category, kind, apiVersion, "", id, "", "", 1};
}

// The byte size is stated apart from the width, height and pitch so that a case can make them
// disagree, as with 4 x 4 at pitch 16 in 63 bytes instead of 64. With pixels false the level
// claims its size but gets no block.
struct SLevelSpec {
    uint32_t width, height, pitch, byteSize;
    bool pixels = true;
};

// A decoder that allocates the levels as a loader would, then answers result.
CFakeLoader::Decoder Levels(ImageFormat format, std::vector<SLevelSpec> specs, int32_t result = 0)
{
    // The captures are copies because the decoder runs after Levels has returned and its arguments
    // are gone.
    return [=](IStream*, SImageDesc* descriptor) {
        // Allocation comes before the result is returned, so a failing decoder still leaves blocks
        // in the descriptor for the caller to free.
        kv::AllocateImageLevels(descriptor, uint32_t(specs.size()));
        descriptor->format = format;
        for (size_t i = 0; i < specs.size(); ++i) {
            SImageLevel& level = descriptor->levels[i];
            level.width = specs[i].width;
            level.height = specs[i].height;
            level.pitch = specs[i].pitch;
            if (specs[i].pixels) {
                kv::AllocateLevelPixels(&level, specs[i].byteSize);
                // The pattern differs from level to level: byte 3 is 21 in level 0 and 22 in level
                // 1.
                for (uint32_t b = 0; b < level.byteSize; ++b)
                    level.pixels[b] = uint8_t(b * 7 + i);
            } else {
                level.byteSize = specs[i].byteSize;
            }
        }
        return result;
    };
}

// One loading object together with the fakes it works on. The base fixture keeps count of live
// memory blocks, which is how the tests notice anything left behind.
class ImageLoadingTest : public kv::testing::CLoaderFixture {
protected:
    void TearDown() override
    {
        // The list holds descriptor copies and loader references, so it is emptied before the base
        // fixture's check. A test may already have cleared it, so a second call has to be
        // harmless.
        loading.ClearImageLoaders();
        CLoaderFixture::TearDown();
    }

    void Register(const char* id, IImageLoader* loader) { manager.Register(Descriptor(id), loader); }
    // A fake loader that outlives the loader list.
    CFakeLoader& Fake(const char* extension, CFakeLoader::Decoder decoder)
    {
        // A deque keeps earlier elements in place when it grows, so references returned by
        // previous calls stay valid. A vector could move them.
        return fakes.emplace_back(extension, std::move(decoder));
    }
    IImage* Load(const char* path) { return loading.LoadImage(path, &files, &kernel); }

    // Declared before loading and therefore destroyed after it, since members go in reverse order.
    std::deque<CFakeLoader> fakes;
    CImageLoading loading;
    CFakePlugInManager manager;
    CFakeFileSystem files;
    kv::testing::CRecordingDrawcore kernel;
};

// Six plug-ins are registered and two are kept. The others fail on category, on interface version,
// on kind, or because creation yields null.
TEST_F(ImageLoadingTest, DiscoveryTakesImageLoadersInRegistrationOrder)
{
    CFakeLoader& first = Fake(".a", Levels(FORMAT_A8R8G8B8, {{1, 1, 4, 4}}));
    CFakeLoader& second = Fake(".a", Levels(FORMAT_A8R8G8B8, {{1, 1, 4, 4}}));
    CFakeLoader& ignored = Fake(".a", Levels(FORMAT_A8R8G8B8, {{1, 1, 4, 4}}));
    manager.Register(Descriptor("IRKL", FourCC("d3d "), 1), &ignored);
    manager.Register(Descriptor("LONE"), &first);
    manager.Register(Descriptor("LAPI", FourCC("d2d "), 2, 2), &ignored);
    manager.Register(Descriptor("LKD1", FourCC("d2d "), 1), &ignored);
    manager.Register(Descriptor("LNUL"), nullptr);
    manager.Register(Descriptor("LTWO", FourCC("d2d "), 3), &second);
    loading.DiscoverImageLoaders(&manager);

    EXPECT_EQ(loading.GetLoaderCount(), 2u);
    // The three creations are LONE, LNUL and LTWO. A plug-in whose descriptor does not fit is
    // turned down before it is created, which is why the ignored loader ends with no reference.
    EXPECT_EQ(manager.CreateCount(), 3);
    EXPECT_EQ(ignored.GetReferenceCount(), 0);
    EXPECT_EQ(first.GetReferenceCount(), 1);
    EXPECT_EQ(second.GetReferenceCount(), 1);

    IImageLoader* found = loading.FindImageLoader(".a");
    EXPECT_EQ(found, &first);
    // One reference belongs to the list and one to the caller of FindImageLoader, who has to
    // release it.
    EXPECT_EQ(first.GetReferenceCount(), 2);
    found->Release();

    // Clearing frees the descriptor copies (the fixture checks the blocks)
    // and releases every loader.
    loading.ClearImageLoaders();
    EXPECT_EQ(loading.GetLoaderCount(), 0u);
    EXPECT_EQ(first.GetReferenceCount(), 0);
    EXPECT_EQ(second.GetReferenceCount(), 0);
}

// The two loaders for .a decode to widths 2 and 4, so the width of the image tells which of them
// ran.
TEST_F(ImageLoadingTest, FirstRegisteredLoaderOfAnExtensionWins)
{
    CFakeLoader& other = Fake(".b", Levels(FORMAT_A8R8G8B8, {{1, 1, 4, 4}}));
    CFakeLoader& first = Fake(".a", Levels(FORMAT_A8R8G8B8, {{2, 1, 8, 8}}));
    CFakeLoader& second = Fake(".a", Levels(FORMAT_A8R8G8B8, {{4, 1, 16, 16}}));
    Register("LOTH", &other);
    Register("LFST", &first);
    Register("LSND", &second);
    loading.DiscoverImageLoaders(&manager);
    // The content does not matter, as the fake decoder never reads its stream.
    files.AddFile("x.a", {1, 2, 3});

    IImage* image = Load("x.a");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2u);
    image->Release();
    EXPECT_EQ(first.LoadCount(), 1);
    EXPECT_EQ(second.LoadCount(), 0);
    // The search stops at the first loader that accepts, so a later one is not even asked.
    EXPECT_TRUE(second.AskedExtensions().empty());
    // The refusing loader's query reference was given back, and so was
    // the chosen one's.
    EXPECT_EQ(other.GetReferenceCount(), 1);
    EXPECT_EQ(first.GetReferenceCount(), 1);
    // One load makes one open request, and the path reaches the file system unchanged.
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].path, "x.a");
    EXPECT_EQ(files.requests[0].openMode, 0u);
    EXPECT_EQ(files.requests[0].shareMode, 0x100u);
    EXPECT_EQ(files.requests[0].cacheMode, 2u);
}

// The extension is cut at the last dot of the whole path, even when that dot sits in a folder
// name, and its case is kept. A file is opened only after a loader has accepted the extension, so
// .PNG opens nothing when the loader knows .png.
TEST_F(ImageLoadingTest, ExtensionRunsFromTheLastDotAsWritten)
{
    CFakeLoader& loader = Fake(".png", Levels(FORMAT_A8R8G8B8, {{1, 1, 4, 4}}));
    Register("LPNG", &loader);
    loading.DiscoverImageLoaders(&manager);
    const struct {
        const char* path;
        const char* asked; // null: no loader is asked
        bool opened;
    } cases[] = {
        {"Bitmaps/Gui/Cursor1.png", ".png", true},
        {"archive.v2/readme", ".v2/readme", false},
        {"picture.PNG", ".PNG", false},
        {"noextension", nullptr, false},
    };
    for (const auto& c : cases) {
        // The loader and the file system are shared by the cases and their logs keep growing, so
        // each case is judged by what it adds.
        const size_t asked = loader.AskedExtensions().size();
        const size_t opened = files.requests.size();
        EXPECT_EQ(Load(c.path), nullptr) << c.path; // no file behind any of them
        if (c.asked) {
            ASSERT_EQ(loader.AskedExtensions().size(), asked + 1) << c.path;
            EXPECT_EQ(loader.AskedExtensions().back(), c.asked) << c.path;
        } else {
            EXPECT_EQ(loader.AskedExtensions().size(), asked) << c.path;
        }
        EXPECT_EQ(files.requests.size(), opened + (c.opened ? 1 : 0)) << c.path;
    }
    // Neither a refused extension nor a missing file may keep the reference taken while asking.
    EXPECT_EQ(loader.GetReferenceCount(), 1);
}

// Each case must end without an image and without a live block, whether the decoder reports
// failure or reports success with levels that do not add up.
TEST_F(ImageLoadingTest, FailingOrLyingLoadersLeaveNothingBehind)
{
    // Level 0 at 4 x 4 needs 4 rows of 16 bytes, so 63 bytes are one short, and at pitch 20 the
    // last row starts at 60 and runs past 64. Level 1 must be 2 x 2, which rules out 3 x 2 and 2 x
    // 1. DXT1 at 8 x 8 is four blocks of 8 bytes, so 31 is one short of 32.
    const struct {
        const char* name;
        ImageFormat format;
        std::vector<SLevelSpec> levels;
        int32_t result;
    } cases[] = {
        {"fails after allocating", FORMAT_A8R8G8B8, {{4, 4, 16, 64}, {2, 2, 8, 16}}, 8},
        {"fails before allocating", FORMAT_A8R8G8B8, {}, 2},
        {"no levels", FORMAT_A8R8G8B8, {}, 0},
        {"level 0 smaller than its size", FORMAT_A8R8G8B8, {{4, 4, 16, 63}}, 0},
        {"pitch reaches past the block", FORMAT_A8R8G8B8, {{4, 4, 20, 64}}, 0},
        {"level 1 of another width", FORMAT_A8R8G8B8, {{4, 4, 16, 64}, {3, 2, 12, 24}}, 0},
        {"level 1 of another height", FORMAT_A8R8G8B8, {{4, 4, 16, 64}, {2, 1, 8, 8}}, 0},
        {"level without pixels", FORMAT_A8R8G8B8, {{4, 4, 16, 64, false}}, 0},
        {"compressed level short of its blocks", FORMAT_DXT1, {{8, 8, 4, 31}}, 0},
        {"format neither kernel nor table serves", FORMAT_UNKNOWN, {{4, 4, 16, 64}}, 0},
        {"more levels than any image has", FORMAT_A8R8G8B8,
         std::vector<SLevelSpec>(40, SLevelSpec{1, 1, 4, 4}), 0},
    };
    // With the format refused by the kernel, that case goes on to the conversion table, which has
    // no row for it either.
    kernel.SetTextureFormatAccepted(FORMAT_UNKNOWN, false);
    for (const auto& c : cases) {
        CFakeLoader& loader = Fake(".img", Levels(c.format, c.levels, c.result));
        // A fake starts without references and these are not registered anywhere, so one is taken
        // before the decoder gets the loader.
        loader.AddRef();
        EXPECT_EQ(kv::DecodeImage(&loader, nullptr, &kernel), nullptr) << c.name;
        EXPECT_EQ(loader.LoadCount(), 1) << c.name;
        EXPECT_EQ(LiveBlocksSinceMark(), 0) << c.name;
    }
}

// Runs the DDS and PNG loaders through the same registration and discovery as the fakes.
class RealLoadersTest : public ImageLoadingTest {
protected:
    void SetUp() override
    {
        ImageLoadingTest::SetUp();
        dds = static_cast<IImageLoader*>(
            kv::dds::CDdsLoader::CreatePlugIn(system, &kv::dds::g_descriptor));
        png = static_cast<IImageLoader*>(
            kv::png::CPngLoader::CreatePlugIn(system, &kv::png::g_descriptor));
        // A fatal failure in SetUp keeps the test body from running, so no test sees a null
        // loader.
        ASSERT_TRUE(dds && png);
        Register("LDDS", dds);
        Register("LPNG", png);
        loading.DiscoverImageLoaders(&manager);
        // The creation references are dropped once discovery has taken its own. Releasing earlier
        // could destroy the loaders before the list holds them.
        dds->Release();
        png->Release();
        // Marking comes last, so blocks allocated during set-up lie before the mark.
        Mark();
    }

    // GetMip returns a bare address, so the caller has to state the size. The bytes are copied and
    // stay usable after the image is released.
    static std::vector<uint8_t> Mip(IImage* image, uint32_t level, uint32_t bytes)
    {
        const auto* at = static_cast<const uint8_t*>(image->GetMip(level));
        return std::vector<uint8_t>(at, at + bytes);
    }

    IImageLoader* dds = nullptr;
    IImageLoader* png = nullptr;
};

TEST_F(RealLoadersTest, PngArrivesAsTopDownBgra)
{
    const kv::testing::SPngLayout layout = {"palette", PNG_COLOR_TYPE_PALETTE, 4, true, true, false};
    const std::vector<uint8_t> rgba = kv::testing::MakePngPixels(layout, 9, 5);
    files.AddFile("Bitmaps/t.png", kv::testing::WritePng(layout, 9, 5, rgba));
    IImage* image = Load("Bitmaps/t.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFormat(), FORMAT_A8R8G8B8);
    EXPECT_EQ(image->GetMipCount(), 1u);
    // Rows are expected back to back, 36 bytes for 9 pixels and 180 in all. Pixel 10 is the second
    // pixel of the second row, so flipped or padded rows would fail the comparison.
    const std::vector<uint8_t> pixels = Mip(image, 0, 9 * 5 * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Red and blue change places, while green and alpha stay where they are.
        const uint8_t expected[4] = {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]};
        ASSERT_EQ(0, memcmp(&pixels[i], expected, 4)) << i / 4;
    }
    image->Release();
}

// Six levels take the width from 32 down to 1, well below the size of a block. Level 0 is 8 x 2
// blocks of 16 bytes, 256 in all.
TEST_F(RealLoadersTest, CompressedLevelsArriveWhole)
{
    const kv::testing::SDdsSurface surface = kv::testing::CompressedSurface(FourCC("DXT5"), 32, 8, 6);
    files.AddFile("t.dds", kv::testing::WriteDds(surface));
    IImage* image = Load("t.dds");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetFormat(), FORMAT_DXT5);
    ASSERT_EQ(image->GetMipCount(), 6u);
    for (uint32_t level = 0; level < 6; ++level)
        EXPECT_EQ(Mip(image, level, uint32_t(surface.levels[level].size())), surface.levels[level]) << level;
    image->Release();
}

// When the kernel refuses a format, the conversion table names one replacement, and the load
// succeeds only if the kernel takes that one.
TEST_F(RealLoadersTest, RefusedFormatsAreConvertedWhenTheTargetIsTaken)
{
    struct Case {
        const char* name;
        kv::testing::SDdsSurface surface;
        // FORMAT_UNKNOWN as refusedTarget means that the kernel accepts the replacement.
        ImageFormat refused, refusedTarget;
        ImageFormat expected; // FORMAT_UNKNOWN: no image
    };
    const Case cases[] = {
        {"R8G8B8 to X8R8G8B8", kv::testing::UncompressedSurface(24, 0xFF00, 0, 8, 2, 4), FORMAT_R8G8B8,
         FORMAT_UNKNOWN, FORMAT_X8R8G8B8},
        {"A8R8G8B8 to A4R4G4B4", kv::testing::UncompressedSurface(32, 0xFF00, 0xFF000000, 4, 4, 3),
         FORMAT_A8R8G8B8, FORMAT_UNKNOWN, FORMAT_A4R4G4B4},
        {"target refused too", kv::testing::UncompressedSurface(24, 0xFF00, 0, 4, 4, 1), FORMAT_R8G8B8,
         FORMAT_X8R8G8B8, FORMAT_UNKNOWN},
        {"no conversion row", kv::testing::CompressedSurface(FourCC("DXT1"), 4, 4, 1), FORMAT_DXT1,
         FORMAT_UNKNOWN, FORMAT_UNKNOWN},
    };
    for (const Case& c : cases) {
        // A new kernel for each case keeps one case's refusals from reaching the next.
        kv::testing::CRecordingDrawcore refusing;
        refusing.SetTextureFormatAccepted(c.refused, false);
        // With the target refused as well, the load gives up. It does not convert a second time,
        // although X8R8G8B8 has a row of its own.
        if (c.refusedTarget != FORMAT_UNKNOWN)
            refusing.SetTextureFormatAccepted(c.refusedTarget, false);
        files.AddFile("c.dds", kv::testing::WriteDds(c.surface));
        IImage* image = loading.LoadImage("c.dds", &files, &refusing);
        if (c.expected == FORMAT_UNKNOWN) {
            EXPECT_EQ(image, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->GetFormat(), c.expected) << c.name;
        ASSERT_EQ(image->GetMipCount(), c.surface.levels.size()) << c.name;
        for (uint32_t level = 0; level < image->GetMipCount(); ++level) {
            const std::vector<uint8_t>& source = c.surface.levels[level];
            uint32_t convertedSize = 0;
            // The expected bytes come from the table's own converter, so what is checked here is
            // that each level passes through it whole. At 8 x 2, 48 bytes of 24-bit pixels become
            // 64.
            const auto* row = kv::FindFormatConversion(c.refused);
            uint8_t* converted = row->converter(source.data(), uint32_t(source.size()), &convertedSize);
            const std::vector<uint8_t> expected(converted, converted + convertedSize);
            // The converter returns a new block that the caller must free, after its bytes have
            // been copied.
            kv::ModuleMemory()->Free(converted);
            EXPECT_EQ(Mip(image, level, convertedSize), expected) << c.name << " level " << level;
        }
        image->Release();
    }
}

} // namespace
