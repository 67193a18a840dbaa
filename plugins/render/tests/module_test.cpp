// The kernel's life: one shared object, its reference count, its lookups
// and what Init needs from the system object.

#include <algorithm>

#include "core/dynamic_array.h"
#include "plugins/render/tests/kernel_fixture.h"

namespace kv::render::testing {
namespace {

using namespace gfx9;

struct ModuleFixture : KernelFixture {
    // Works on a copy of the descriptor, so a changed id does not reach the module's own list. The
    // result is not stored in the harness's kernel member, so its destructor will not release it:
    // each test gives back the references it took.
    IDrawcore* Request(uint32_t id = FourCC("IRKL"))
    {
        SPlugInDescriptor descriptor = *PlugInList()[0];
        descriptor.id = id;
        return CreateKernel(&system, &descriptor, CreateRecordedDirect3D);
    }
};

TEST(RenderModuleDescriptor, OffersTheKernelInterfaceVersion20)
{
    SPlugInDescriptor** list = PlugInList();
    ASSERT_NE(list[0], nullptr);
    // A null entry ends the list, so this also proves that one interface is offered.
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[0]->id, FourCC("IRKL"));
    EXPECT_EQ(list[0]->category, FourCC("d3d "));
    EXPECT_EQ(list[0]->kind, uint32_t(PLUGIN_KIND_INTERFACE));
    EXPECT_EQ(list[0]->apiVersion, 1u);
    EXPECT_EQ(list[0]->version, 20);
    EXPECT_STREQ(list[0]->name, "Drawcore Modul");
    EXPECT_STREQ(list[0]->description, "Drawcore Module of the KV engine");
    EXPECT_STREQ(list[0]->comment, "Direct X Implementation of the 3D module");
}

TEST_F(ModuleFixture, RequestsShareOneKernelUntilTheLastReleaseDestroysIt)
{
    // Taken before the first request, so the comparison after the last release shows that the
    // kernel gave back every block it took from this memory manager.
    int32_t blocksBefore = system.memory.GetLiveBlocks();
    IDrawcore* first = Request();
    IDrawcore* second = Request();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Module().entry.Count(), 2);
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(second->Release(), 0);
    EXPECT_EQ(Module().kernel, nullptr);
    EXPECT_EQ(system.memory.GetLiveBlocks(), blocksBefore);
    // A request after destruction builds a new kernel, whose count starts again at 1.
    IDrawcore* third = Request();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(Module().entry.Count(), 1);
    EXPECT_EQ(third->Release(), 0);
}

TEST_F(ModuleFixture, OtherInterfaceIdsCreateNothing)
{
    EXPECT_EQ(Request(FourCC("IINP")), nullptr);
    EXPECT_EQ(Module().kernel, nullptr);
}

TEST_F(ModuleFixture, QueryInterfaceAnswersItsOwnCodeAndAny)
{
    IDrawcore* drawcore = Request();
    EXPECT_EQ(drawcore->QueryInterface(0), drawcore);
    EXPECT_EQ(drawcore->QueryInterface(FourCC("IRKL")), drawcore);
    // One reference from Request and one from each of the two answered queries make 3. The refused
    // query below must leave the count alone.
    EXPECT_EQ(Module().entry.Count(), 3);
    EXPECT_EQ(drawcore->QueryInterface(FourCC("IMEM")), nullptr);
    EXPECT_EQ(Module().entry.Count(), 3);
    while (drawcore->Release() > 0) {
    }
}

// The request holds the only reference, so a single Release destroys the kernel. The device has to
// go before the Direct3D object that made it, and the comparison of the whole log checks that
// order.
TEST_F(ModuleFixture, ReleasingTheKernelWithAnOpenDeviceShutsTheDeviceDown)
{
    IDrawcore* drawcore = Request();
    ASSERT_EQ(drawcore->Init(), 1);
    ASSERT_EQ(drawcore->SetDisplayMode(640, 480, 32, 0, 0, 1), 1);
    recorder->Clear();
    EXPECT_EQ(drawcore->Release(), 0);
    EXPECT_EQ(recorder->calls, (Calls{"Release(device)", "Release(direct3d)"}));
}

TEST_F(ModuleFixture, InitWithoutAFileSystemOrConfigurationReaderGivesZero)
{
    IDrawcore* drawcore = Request();
    system.withheld = {FourCC("FSYS")};
    EXPECT_EQ(drawcore->Init(), 0);
    // Assigning replaces the list, so the file system is offered again and Init gets past it to
    // the missing reader.
    system.withheld = {FourCC("ICFG")};
    EXPECT_EQ(drawcore->Init(), 0);
    EXPECT_EQ(system.fileSystem.references, 1); // the reference Init took is given back
    EXPECT_TRUE(recorder->calls.empty());       // no Direct3D object was made
    drawcore->Release();
}

TEST_F(KernelFixture, CapabilitiesAnswerFromTheDeviceAndEightStages)
{
    // Set before Kernel() runs Init. The three values differ, so an answer taken from the wrong
    // field shows up. The 8 texture stages are not scripted here, and an index at or past
    // CAPABILITY_COUNT answers 0.
    recorder->script.caps.maxActiveLights = 5;
    recorder->script.caps.maxVertexBlendMatrixIndex = 3;
    recorder->script.caps.maxVertexShaderConst = 96;
    Drawcore& drawcore = Kernel();
    const struct {
        uint32_t index;
        uint32_t answer;
    } cases[] = {{CAPABILITY_MAX_ACTIVE_LIGHTS, 5},
                 {CAPABILITY_MAX_VERTEX_BLEND_MATRIX_INDEX, 3},
                 {CAPABILITY_MAX_VERTEX_BLEND_MATRIX_INDEX_AGAIN, 3},
                 {CAPABILITY_VERTEX_SHADER_CONSTANTS, 96},
                 {CAPABILITY_CACHED_TEXTURE_STAGES, 8},
                 {CAPABILITY_COUNT, 0},
                 {1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(drawcore.GetCapability(c.index), c.answer) << "capability " << c.index;
    EXPECT_EQ(drawcore.ReservedA(12345), 1);
    EXPECT_EQ(drawcore.ReservedC(1, 2), 0);
}

TEST_F(KernelFixture, InitAdjustsFilterSettingsAndTheTextureAspectLimit)
{
    // A point mip filter alone keeps mipmapping but turns trifilter off; with neither mip filter,
    // mipmapping is off. A reported aspect of 0 is replaced by the larger side, 2048 for 2048 x
    // 1024, or by 1 when the sizes are 0 as well. A square-only device gets 1 even though it
    // reports 8.
    const struct {
        uint32_t filterCaps;
        uint32_t textureCaps;
        uint32_t maxWidth, maxHeight, aspect;
        int32_t mipmapping, trifilter;
        uint32_t aspectLimit;
    } cases[] = {
        {D3DPTFILTERCAPS_MIPFPOINT, 0, 2048, 1024, 0, 1, 0, 2048},
        {0, 0, 2048, 2048, 8, 0, 1, 8},
        {D3DPTFILTERCAPS_MIPFLINEAR, D3DPTEXTURECAPS_SQUAREONLY, 2048, 2048, 8, 1, 1, 1},
        {D3DPTFILTERCAPS_MIPFLINEAR, 0, 0, 0, 0, 1, 1, 1},
    };
    for (const auto& c : cases) {
        // Init runs once per kernel, so each row needs its own harness, which also takes over the
        // recorder slot.
        KernelHarness fixture;
        fixture.recorder->script.caps.textureFilterCaps = c.filterCaps;
        fixture.recorder->script.caps.textureCaps = c.textureCaps;
        fixture.recorder->script.caps.maxTextureWidth = c.maxWidth;
        fixture.recorder->script.caps.maxTextureHeight = c.maxHeight;
        fixture.recorder->script.caps.maxTextureAspectRatio = c.aspect;
        Drawcore& drawcore = fixture.Kernel();
        EXPECT_EQ(drawcore.GetSettings().mipmapping, c.mipmapping) << "filter caps " << c.filterCaps;
        EXPECT_EQ(drawcore.GetSettings().trifilter, c.trifilter) << "filter caps " << c.filterCaps;
        EXPECT_EQ(drawcore.GetCaps().maxTextureAspectRatio, c.aspectLimit) << "filter caps " << c.filterCaps;
    }
    // The inner harnesses emptied the slot when they were destroyed, so the fixture's own recorder
    // is put back.
    CurrentRecorder() = recorder;
}

TEST_F(KernelFixture, InitProbesEachCompressedFormat)
{
    recorder->script.unsupportedFormats = {D3DFMT_DXT3};
    Drawcore& drawcore = Kernel();
    // Counts through the enum, which relies on the five DXT values being consecutive.
    for (uint32_t format = FORMAT_DXT1; format <= FORMAT_DXT5; ++format)
        EXPECT_EQ(drawcore.IsFormatSupported(ImageFormat(format)), format == FORMAT_DXT3 ? 0 : 1) << format;
    EXPECT_EQ(drawcore.IsFormatSupported(FORMAT_P8), 1);
}

TEST_F(KernelFixture, TextureFormatQueryAsksTheDeviceOnTheBackBufferFormat)
{
    recorder->script.unsupportedFormats = {D3DFMT_P8, D3DFMT_DXT2};
    Drawcore& drawcore = KernelWithDevice();
    const struct {
        ImageFormat format;
        int32_t answer;
    } cases[] = {{FORMAT_A8R8G8B8, 1}, {FORMAT_P8, 0}, {FORMAT_DXT2, 0}, {FORMAT_DXT1, 1}, {FORMAT_UNKNOWN, 0},
                 {ImageFormat(18), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(drawcore.CheckTextureFormat(c.format), c.answer) << c.format;
    // The log was emptied after the mode was set, so the first call belongs to the first row. In
    // it 22 is X8R8G8B8, the back buffer's format, 3 is the texture resource type and 21 is the
    // A8R8G8B8 being asked about.
    EXPECT_EQ(TakeCalls().front(), "CheckDeviceFormat(0, 1, 22, 0, 3, 21)");
}

TEST_F(KernelFixture, ModeListKeepsTheModesOfTheCurrentDepthAndIsCopiedToTheCaller)
{
    Drawcore& drawcore = Kernel();
    CArrayOf<SDisplayMode> modes;
    EXPECT_EQ(drawcore.GetDisplayModes(&modes.Untyped()), 1);
    // The script holds four modes; the 16-bit 800 x 600 one is left out and the others keep their
    // order, which puts 1024 x 768 at index 2.
    ASSERT_EQ(modes.GetCount(), 3u);
    EXPECT_EQ(modes.At(2).width, 1024u);
    EXPECT_EQ(modes.At(2).format, uint32_t(D3DFMT_X8R8G8B8));
}

TEST_F(KernelFixture, AnEmptyModeListGivesZero)
{
    // The harness constructor filled in the standard modes, so they are removed before the kernel
    // is made.
    recorder->script.modes.clear();
    CArrayOf<SDisplayMode> modes;
    EXPECT_EQ(Kernel().GetDisplayModes(&modes.Untyped()), 0);
    EXPECT_EQ(modes.GetCount(), 0u);
}

// The caller's array holds records of another size: copying modes into it
// would read past each mode or cut it short.
TEST_F(KernelFixture, AModeArrayOfAnotherElementSizeGetsNoModes)
{
    Drawcore& drawcore = Kernel();
    for (uint32_t elementSize : {4u, 8u, 32u}) {
        CDynamicArray modes(elementSize);
        EXPECT_EQ(drawcore.GetDisplayModes(&modes), 0) << elementSize;
        EXPECT_EQ(modes.GetCount(), 0u) << elementSize;
    }
}

TEST(RenderResultNames, NamedResultsAndSignedDecimalOtherwise)
{
    // A result without a name is printed as a signed number: D3DERR_DEVICENOTRESET is 0x88760869,
    // which as a 32-bit signed value is -2005530519.
    const struct {
        Result result;
        const char* text;
    } cases[] = {{D3D_OK, "D3D_OK"},
                 {D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
                 {D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
                 {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
                 {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
                 {D3DERR_DEVICENOTRESET, "-2005530519"},
                 {-1, "-1"}};
    // There is no harness here, so the test installs a memory manager of its own for the module.
    const kv::test::CModuleMemoryScope savedMemory;
    core::CMemory memory;
    SetModuleMemory(&memory);
    for (const auto& c : cases)
        EXPECT_STREQ(ResultName(c.result).GetText(), c.text);
    // Done by hand because memory is declared after savedMemory and so is destroyed first; the
    // module would otherwise point at a dead manager until the scope ended.
    savedMemory.Restore();
}

TEST(RenderFormatBits, BitsPerPixelOfTheDeviceFormats)
{
    // Compressed formats count per pixel of a 4 x 4 block: DXT1 stores 8 bytes for 16 pixels,
    // which is 4 bits, and DXT5 stores 16 bytes, which is 8. Unused bits count too, so X8R8G8B8
    // and D24X4S4 are both 32.
    const struct {
        uint32_t format;
        uint32_t bits;
    } cases[] = {{D3DFMT_DXT1, 4},     {D3DFMT_DXT5, 8},      {D3DFMT_R8G8B8, 24}, {D3DFMT_R5G6B5, 16},
                 {D3DFMT_D24X4S4, 32}, {D3DFMT_D15S1, 16},    {D3DFMT_P8, 8},      {D3DFMT_X8R8G8B8, 32}};
    FakeSystem system;
    for (const auto& c : cases)
        EXPECT_EQ(FormatBits(&system, c.format), c.bits) << c.format;
}

} // namespace
} // namespace kv::render::testing
