// The engine services object on the staged core library: its file system
// reads the files the tests write, its plug-in manager finds the image
// loaders and the configuration reader in the game folder.

#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/module_memory.h"
#include "core/testing/log_lines.h"
#include "core/testing/scratch_folder.h"
#include "engine/services/engine_services.h"
#include "engine/services/font_scope.h"
#include "engine/draw2d/font.h"
#include "engine/image/testing/png_writer.h"
#include "engine/scene/mesh.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/testing/mesh_fixtures.h"
#include "engine/base/testing/recording_drawcore.h"
#include "engine/tests/fake_shader.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "platform/font/fake/fake_font.h"
#include "core/testing/config_module_fixture.h"

namespace kv::testing {
namespace {

int32_t References(IImage* image)
{
    image->AddRef();
    return image->Release();
}

const char* const MESH_SHADER = R"(<?xml version="1.0"?>
<shaderdeclaration>
	<var type="texture" value="tex0" />
	<shader>
		<pass>
			<stage>
				<texture value="!tex0" />
			</stage>
		</pass>
		<pass>
			<light value="false" />
		</pass>
	</shader>
</shaderdeclaration>
)";

class EngineServicesTest : public kv::test::ConfigModuleTest {
protected:
    void SetUp() override
    {
        m_data = m_scratch.Path();
        const SPngLayout layout = {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, false};
        const std::vector<uint8_t> png = WritePng(layout, 4, 4, MakePngPixels(layout, 4, 4));
        Write("Bitmaps/Wood.png", std::string(png.begin(), png.end()));
        Write("Shader/Mesh.sha", MESH_SHADER);

        ConfigModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        m_fileSystem = static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1));
        ASSERT_NE(m_fileSystem, nullptr);
        const std::string roots = std::string(KV_GAME_DIR ";" KV_GAME_DIR "/Plugins;" KV_GAME_DIR "/Plugins/loader;") +
                                  m_data.string();
        ASSERT_EQ(m_fileSystem->AddRootFolders(roots.c_str()), RESULT_OK);
        m_usedBefore = m_memory->GetUsedMemory();
        m_services = new CEngineServices(&m_kernel, m_system, &m_fonts);
        ASSERT_NE(m_services, nullptr);
    }

    void TearDown() override
    {
        if (m_services) {
            m_services->ClearFonts();
            m_services->ClearTextures();
            m_services->ClearMeshes();
            m_services->ClearTextBase();
            EXPECT_EQ(m_services->Release(), 0u) << "a reference left behind";
            // Files opened with the stream cache stay in it until flushed.
            m_fileSystem->FlushCache();
            EXPECT_EQ(m_memory->GetUsedMemory(), m_usedBefore) << "memory left behind";
        }
        EXPECT_EQ(m_kernel.GetReferenceCount(), 1) << "the kernel's reference is given back";
        if (m_fileSystem)
            m_fileSystem->Release();
        ConfigModuleTest::TearDown();
    }

    void Write(const std::string& path, const std::string& bytes) { m_scratch.WriteText(path, bytes); }

    void WriteMeshFile(const std::string& path, const SMeshFile& mesh)
    {
        const std::vector<uint8_t> bytes = WriteMesh(mesh);
        Write(path, std::string(bytes.begin(), bytes.end()));
    }

    kv::test::CScratchFolder m_scratch{"kv_services"};
    std::filesystem::path m_data;
    IFileSystem* m_fileSystem = nullptr;
    CRecordingDrawcore m_kernel;
    font::CFakeFontSystem m_fonts{6, 12};
    CEngineServices* m_services = nullptr;
    uint32_t m_usedBefore = 0;
};

TEST_F(EngineServicesTest, TexturesAreCachedByExactNameWithAReferenceForEachCaller)
{
    IImage* first = m_services->GetTexture("Bitmaps/Wood.png");
    IImage* second = m_services->GetTexture("Bitmaps/Wood.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(References(first), 3) << "the cache's and one per caller";
    // The file layer finds the file whatever the case; the cache does not.
    IImage* otherCase = m_services->GetTexture("Bitmaps/wood.png");
    ASSERT_NE(otherCase, nullptr);
    EXPECT_NE(otherCase, first);
    EXPECT_EQ(m_services->GetTextureCount(), 2u);

    EXPECT_EQ(m_services->GetTexture("Bitmaps/Missing.png"), nullptr);
    EXPECT_EQ(m_services->FindTexture("Bitmaps/Missing.png"), 0);
    EXPECT_EQ(m_services->GetTextureCount(), 2u) << "a failed load is not cached";

    // LoadImage hands out a new image each time and keeps none.
    IImage* loaded = m_services->LoadImage("Bitmaps/Wood.png");
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, first);
    EXPECT_EQ(References(loaded), 1);
    loaded->Release();

    for (IImage* image : {first, second, otherCase})
        image->Release();
    EXPECT_EQ(References(first), 1);
    m_services->ClearTextures();
    EXPECT_EQ(m_services->GetTextureCount(), 0u);
    EXPECT_EQ(m_services->FindTexture("Bitmaps/Wood.png"), 0);
}

TEST_F(EngineServicesTest, MeshesAreCachedByTheirStoredNameAndBadFilesLeaveTheCache)
{
    SMeshFile crate = TriangleMesh(1);
    crate.name = "Meshes/Crate";
    WriteMeshFile("Meshes/Crate.msh", crate);
    SMeshFile old = crate;
    old.version = 2;
    WriteMeshFile("Meshes/Old.msh", old);
    std::vector<uint8_t> cut = WriteMesh(crate);
    cut.resize(cut.size() - 1);
    Write("Meshes/Cut.msh", std::string(cut.begin(), cut.end()));

    CMesh* first = m_services->GetMesh("Meshes/Crate");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_services->GetMesh("Meshes/Crate"), first);
    EXPECT_EQ(first->Release(), 2) << "the cache's and the second caller's";
    EXPECT_EQ(m_services->GetMeshCount(), 1u);
    EXPECT_EQ(m_services->GetRefCount(), 2u) << "the mesh holds the services";

    EXPECT_EQ(m_services->GetMesh("Meshes/Missing"), nullptr);
    EXPECT_EQ(m_services->GetMesh("Meshes/Cut"), nullptr) << "a file that ends early";
    EXPECT_EQ(m_services->GetMeshCount(), 1u);
    EXPECT_EQ(m_services->GetRefCount(), 2u) << "the refused mesh gave its reference back";

    // A mesh of another version is kept, drawing nothing; having no stored
    // name it is never found again.
    CMesh* empty = m_services->LoadMesh("Meshes/Old");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetPrimitiveCount(), 0u);
    empty->Release();

    first->Release();
    m_services->ClearMeshes();
    EXPECT_EQ(m_services->GetMeshCount(), 0u);
    EXPECT_EQ(m_services->GetRefCount(), 1u);
}

TEST_F(EngineServicesTest, MeshLoadsItsOwnShaderAndBindsItsResolvedTextures)
{
    SMeshFile file = TriangleMesh(1);
    file.name = "Meshes/Crate";
    file.materials = {{"Bitmaps/Missing.png", "tex1"}, {"Bitmaps/Wood.png", "tex0"}};
    WriteMeshFile("Meshes/Crate.msh", file);
    CMesh* mesh = m_services->GetMesh("Meshes/Crate");
    ASSERT_NE(mesh, nullptr);

    ASSERT_EQ(mesh->Render(&m_kernel, nullptr), 1);
    IImage* wood = m_services->GetTexture("Bitmaps/Wood.png");
    ASSERT_NE(wood, nullptr);
    const std::string bound = "SetTexture(0, #" + std::to_string(wood->GetId()) + ")";
    const std::vector<std::string> draws = m_kernel.Texts({"SetTexture", "Draw"});
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0], bound);
    EXPECT_EQ(draws[1], "Draw(3, 0, 0, 1, 0, 3)");
    EXPECT_EQ(draws[2], draws[1]) << "one draw per pass";
    ASSERT_EQ(mesh->GetImageCount(), 1u) << "the missing texture is left out";
    EXPECT_STREQ(mesh->GetImage(0)->variable, "tex0");
    EXPECT_FALSE(mesh->IsResolved()) << "tried again at the next render";

    // An override shader takes the mesh's textures; no shader file is read.
    CFakeShader shader(1);
    ASSERT_EQ(mesh->Render(&m_kernel, &shader), 1);
    EXPECT_EQ(shader.texture, wood);
    EXPECT_EQ(shader.log, (std::vector<std::string>{"SetTexture(tex0)", "ApplyPass(0)", "EndPass"}));

    wood->Release();
    mesh->Release();
}

TEST_F(EngineServicesTest, ShaderFilesWithoutATechniqueGiveNull)
{
    Write("Shader/Empty.sha", "<?xml version=\"1.0\"?>\n<shaderdeclaration><var type=\"texture\" value=\"t\" />"
                              "</shaderdeclaration>\n");
    EXPECT_EQ(m_services->LoadShaderFile("Shader/Empty.sha"), nullptr);
    EXPECT_EQ(m_services->LoadShaderFile("Shader/Missing.sha"), nullptr);
    IShader* shader = m_services->LoadShaderFile("Shader/Mesh.sha");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetPassCount(), 2u);
    EXPECT_EQ(shader->Release(), 0);
}

TEST_F(EngineServicesTest, TextsAreFoundByExactIdAndASecondFileAddsToTheFirst)
{
    Write("Gui/Texts.xml", R"(<?xml version="1.0"?>
<Textbase>
	<Text TextID="Menu.Play" TextString="Play" />
	<Text TextID="Menu.Quit" TextString="Quit" />
	<Text TextID="Menu.Play" TextString="Second" />
</Textbase>
)");
    Write("Gui/More.xml", "<?xml version=\"1.0\"?>\n<Textbase><Text TextID=\"Extra\" TextString=\"More\" />"
                          "</Textbase>\n");
    Write("Gui/Other.xml", "<?xml version=\"1.0\"?>\n<Other><Text TextID=\"Lost\" TextString=\"x\" /></Other>\n");
    m_services->LoadTextBase("Gui/Texts.xml");
    m_services->LoadTextBase("Gui/Missing.xml");
    m_services->LoadTextBase("Gui/Other.xml");
    m_services->LoadTextBase("Gui/More.xml");

    struct SCase {
        const char* id;
        const char* text;
    };
    const SCase cases[] = {
        {"Menu.Play", "Play"}, {"Menu.Quit", "Quit"}, {"Extra", "More"},
        {"menu.play", nullptr}, {"Lost", nullptr},    {nullptr, nullptr},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.id ? test.id : "null id");
        const char* text = m_services->GetText(test.id);
        if (test.text)
            EXPECT_STREQ(text, test.text);
        else
            EXPECT_EQ(text, nullptr);
    }
    EXPECT_EQ(m_services->GetTextCount(), 4u);
    m_services->ClearTextBase();
    EXPECT_EQ(m_services->GetText("Menu.Play"), nullptr);
}

TEST_F(EngineServicesTest, FontsAreSharedByEveryRequestOfTheSameFaceFileSizeAndDrawing)
{
    // Names the font system answers with one face file: a screen file once
    // built a font of its own for each of twenty such names.
    for (const char* name : {"Verdana", "Tahoma", "Face 7"})
        m_fonts.SetFaceFile(name, "sans.ttf");
    struct SCase {
        const char* face;
        int32_t size;
        uint32_t flags;
        const char* font; // rows naming the same font share one
    };
    const SCase cases[] = {
        // Faces.
        {"Verdana", 8, 0, "sans 8"},
        {"Tahoma", 8, 0, "sans 8"},
        {"Face 7", 8, 0, "sans 8"},
        {"Courier", 8, 0, "courier 8"},
        {"verdana", 8, 0, "verdana 8"}, // a file of its own in the fake; fontconfig would answer sans
        // Heights.
        {"Tahoma", 9, 0, "sans 9"},
        {"Verdana", 9, 0, "sans 9"},
        {"Verdana", 300, 0, "sans 256"},
        {"Face 7", MAX_FONT_SIZE, 0, "sans 256"},
        // Flags: only the bold, italic and underline bits draw differently.
        {"Verdana", 8, 8, "sans 8"},
        {"Tahoma", 8, 0x10, "sans 8"},
        {"Face 7", 8, 0xFFFFFFF8u, "sans 8"},
        {"Verdana", 8, 1, "sans 8 bold"},
        {"Tahoma", 8, 1 | 8, "sans 8 bold"},
        {"Verdana", 8, 2, "sans 8 italic"},
        {"Verdana", 8, 4, "sans 8 underline"},
        {"Face 7", 8, 7, "sans 8 all"},
        {"Verdana", 8, 7 | 0x100, "sans 8 all"},
    };
    std::map<std::string, CFont*> fonts;
    // Every row asked twice, in both orders, finds the font of its name.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const SCase& c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size) + " " + std::to_string(c.flags));
            CFont* font = m_services->GetFont(c.face, c.size, c.flags);
            ASSERT_NE(font, nullptr);
            const auto [known, added] = fonts.emplace(c.font, font);
            EXPECT_EQ(font, known->second);
            font->Release();
        }
    }
    std::set<CFont*> distinct;
    for (const auto& [name, font] : fonts)
        distinct.insert(font);
    EXPECT_EQ(distinct.size(), fonts.size()) << "rows of different fonts share none";
    EXPECT_EQ(m_services->GetFontCount(), fonts.size());
    EXPECT_EQ(m_fonts.Requests().size(), fonts.size()) << "one face opened per font";
    EXPECT_EQ(m_services->GetFont("Verdana", 0, 0), nullptr) << "a size no face is built at";
    EXPECT_EQ(m_services->GetFontCount(), fonts.size());
    EXPECT_EQ(m_services->GetFont("Tahoma", 8, 0)->Release(), 1) << "the cache keeps one reference";
}

TEST_F(EngineServicesTest, AFilesFontsAreHeldToItsBudgetAndAFileThatPassesItKeepsNone)
{
    // The fake face at 40 points and more is a texture of 1024 x 1024 texels
    // of 2 bytes: 32 of them fill the budget exactly.
    constexpr uint64_t FONT_BYTES = 1024 * 1024 * 2;
    static_assert(MAX_FILE_FONT_BYTES == 32 * FONT_BYTES);
    m_fonts.SetFaceFile("Tahoma", "Verdana");
    const auto sizes = [](int32_t first, int32_t last) {
        std::vector<int32_t> all;
        for (int32_t size = first; size <= last; ++size)
            all.push_back(size);
        return all;
    };
    const auto with = [](std::vector<int32_t> first, const std::vector<int32_t>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    const std::vector<const char*> ONE_NAME = {"Verdana"}, TWO_NAMES = {"Verdana", "Tahoma"};
    struct SCase {
        const char* why;
        std::vector<int32_t> before; // sizes asked for outside a scope first
        std::vector<int32_t> file;   // sizes the file asks for, in order
        std::vector<const char*> names;
        int repeats; // times the file asks for each size by each name
        bool fits;
        size_t handedOut;    // fonts the file was given
        size_t builtForFile; // faces opened for the file
        uint32_t cached;     // fonts cached while the scope lives
    };
    const SCase cases[] = {
        {"32 fonts fill the budget exactly", {}, sizes(40, 71), ONE_NAME, 1, true, 32, 32, 32},
        {"a 33rd passes it, and nothing is built after", {}, sizes(40, 80), ONE_NAME, 1, false, 32, 33, 33},
        {"a font asked again and by another name counts once", {}, sizes(40, 71), TWO_NAMES, 3, true, 192, 32, 32},
        {"fonts cached before count too", sizes(40, 49), sizes(40, 72), ONE_NAME, 1, false, 32, 23, 33},
        {"fonts cached before and not asked for cost nothing", sizes(40, 71), sizes(100, 131), ONE_NAME, 1, true, 32,
         32, 64},
        // 256 x 256 texels below 20 points, 512 x 512 from 20.
        {"small fonts count what their textures take", {}, with(sizes(40, 70), sizes(4, 19)), ONE_NAME, 1, true, 47,
         47, 47},
        {"and pass the budget as the large ones do", {}, with(sizes(40, 70), sizes(4, 20)), ONE_NAME, 1, false, 47, 48,
         48},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.why);
        m_services->ClearFonts();
        for (int32_t size : c.before)
            m_services->GetFont("Verdana", size, 0)->Release();
        const size_t opened = m_fonts.Requests().size();
        std::vector<CFont*> handed;
        CFontScope* scope = m_services->OpenFontScope();
        for (int32_t size : c.file)
            for (int i = 0; i < c.repeats; ++i)
                for (const char* name : c.names)
                    if (CFont* font = scope->GetFont(name, size, 0))
                        handed.push_back(font);
        EXPECT_EQ(!scope->PassedBudget(), c.fits);
        EXPECT_EQ(m_fonts.Requests().size() - opened, c.builtForFile);
        EXPECT_EQ(m_services->GetFontCount(), c.cached);
        // The fonts of a refused file leave the cache with the scope, those
        // asked for outside one stay; what the file was given lives on until
        // its widgets let go.
        scope->Release();
        EXPECT_EQ(m_services->GetFontCount(), c.fits ? c.cached : c.before.size());
        EXPECT_EQ(handed.size(), c.handedOut);
        for (CFont* font : handed) {
            EXPECT_GT(font->GetLineHeight(), 0);
            font->Release();
        }
        // Outside a scope nothing is held to a budget: every font is built
        // and keeps its texture, while the emptied fonts of the file may be
        // built into them.
        std::vector<CFont*> outside;
        for (int32_t size : sizes(200, 233))
            if (CFont* font = m_services->GetFont("Verdana", size, 0)) {
                outside.push_back(font);
                font->Release();
            }
        EXPECT_EQ(outside.size(), 34u);
        for (CFont* font : outside)
            EXPECT_TRUE(font->HasTexture());
        EXPECT_GE(m_services->GetFontCount(), c.before.size() + 34);
        EXPECT_LE(m_services->GetFontCount(), (c.fits ? c.cached : c.before.size()) + 34);
    }
}

TEST_F(EngineServicesTest, FontsNoOneHoldsGiveUpTheirTexturesWhenOthersNeedTheRoomAndAreFilledAgainInPlace)
{
    // The fake face at 40 points and more is a texture of 2 MiB: 32 of them
    // fill the budget, and room for the largest font is 16 of them.
    constexpr uint64_t FONT_BYTES = 1024 * 1024 * 2;
    const auto ask = [&](CFontScope* scope, int32_t first, int32_t last) {
        std::vector<CFont*> fonts;
        for (int32_t size = first; size <= last; ++size) {
            fonts.push_back(scope->GetFont("Verdana", size, 0));
            fonts.back()->Release();
        }
        return fonts;
    };
    const auto textured = [](const std::vector<CFont*>& fonts) {
        size_t count = 0;
        for (CFont* font : fonts)
            count += font->HasTexture() ? 1 : 0;
        return count;
    };
    // Asked for outside a scope, and held by a scope that stays open: never
    // emptied.
    CFont* kept = m_services->GetFont("Verdana", 200, 0);
    CFontScope* open = m_services->OpenFontScope();
    CFont* held = open->GetFont("Verdana", 201, 0);

    // Twenty fonts past those two: more than the room for the largest font
    // leaves, held by the scope while it lives.
    CFontScope* first = m_services->OpenFontScope();
    const std::vector<CFont*> early = ask(first, 40, 59);
    first->Release();
    const size_t opened = m_fonts.Requests().size();
    CFontScope* second = m_services->OpenFontScope();
    EXPECT_EQ(ask(second, 40, 59), early);
    EXPECT_EQ(m_fonts.Requests().size(), opened) << "fonts within the budget keep their textures";
    second->Release();

    // Room for the largest font before a new one is built: the six least
    // recently asked for give up their textures, and the new font is built
    // into the image of the first of them, which leaves the cache. The
    // version moves on, so that the render kernel rebuilds its copy.
    const uint32_t used = m_memory->GetUsedMemory();
    const uint32_t version = early[0]->GetVersion();
    CFontScope* third = m_services->OpenFontScope();
    EXPECT_EQ(ask(third, 100, 100), std::vector<CFont*>{early[0]}) << "the emptied font's image is reused";
    EXPECT_TRUE(early[0]->HasTexture());
    EXPECT_GT(early[0]->GetVersion(), version);
    EXPECT_EQ(textured(std::vector<CFont*>(early.begin() + 1, early.begin() + 6)), 0u) << "they gave up theirs";
    EXPECT_EQ(textured(std::vector<CFont*>(early.begin() + 6, early.end())), early.size() - 6);
    EXPECT_LE(m_services->GetFontBytes(), MAX_FILE_FONT_BYTES);
    EXPECT_LE(m_memory->GetUsedMemory(), used - 4 * FONT_BYTES) << "the emptied textures went back";
    EXPECT_EQ(m_services->GetFontCount(), 2u + 20);
    EXPECT_TRUE(kept->HasTexture());
    EXPECT_TRUE(held->HasTexture());
    third->Release();

    // Asked for again, an emptied font is filled again as the same font,
    // after the least recently asked for textured one made room.
    CFontScope* again = m_services->OpenFontScope();
    EXPECT_EQ(ask(again, 41, 41), std::vector<CFont*>{early[1]});
    EXPECT_TRUE(early[1]->HasTexture());
    EXPECT_FALSE(early[6]->HasTexture());
    EXPECT_EQ(m_fonts.Requests().size(), opened + 1 + 1);
    EXPECT_EQ(m_services->GetFontCount(), 2u + 20);
    // A scope outlives a cleared cache.
    m_services->ClearFonts();
    again->Release();
    open->Release();
    held->Release();
    EXPECT_EQ(m_services->GetFontCount(), 0u);
    EXPECT_GT(kept->GetLineHeight(), 0);
    kept->Release();
}

TEST_F(EngineServicesTest, FontsBuiltAnewTakeTheImagesOfEmptiedOnesSoThatASessionOfManyFilesMakesFewImages)
{
    // The render kernel keeps a device copy of every image id it drew until
    // the display mode changes: the images a session's fonts are built into
    // are those copies. Ten files, each asking fonts of a face of its own
    // (2 MiB of texture each), one after another as the screens load them;
    // a file of 33 such fonts passes its budget and is refused.
    struct SCase {
        const char* why;
        int32_t fonts; // per file
        bool holdFirst; // the first file's fonts are still held by the test
    };
    const SCase cases[] = {
        {"files that fit", 14, false},
        {"files refused for their fonts: their images wait as spares", 33, false},
        {"a font someone still holds is not built as another", 14, true},
        {"nor is a refused file's font someone still holds", 33, true},
    };
    constexpr int32_t FILES = 10;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.why);
        m_services->ClearFonts();
        std::set<uint64_t> images; // resource ids: a freed font's address may be taken again
        std::set<CFont*> first;
        for (int32_t file = 0; file < FILES; ++file) {
            const std::string face = "File" + std::to_string(file);
            CFontScope* scope = m_services->OpenFontScope();
            for (int32_t size = 40; size < 40 + c.fonts; ++size) {
                CFont* font = scope->GetFont(face.c_str(), size, 0);
                if (!font)
                    continue;
                images.insert(font->GetId());
                EXPECT_EQ(first.count(font), 0u) << face << " was given a font still held";
                if (file == 0 && c.holdFirst)
                    first.insert(font);
                else
                    font->Release();
            }
            EXPECT_EQ(scope->PassedBudget(), c.fonts > 32) << face;
            scope->Release();
        }
        // Without the reuse every file makes images of its own: ten files'
        // worth.
        EXPECT_LE(images.size(), first.size() + 2 * size_t(c.fonts));
        for (CFont* font : first) {
            EXPECT_GT(font->GetLineHeight(), 0);
            font->Release();
        }
    }
}

using kv::test::SLogLines;

TEST_F(EngineServicesTest, FontSizesAreHeldToWhatAScreenCanShowWithOneLogLine)
{
    struct SCase {
        int32_t asked;
        int32_t built;
        const char* logged; // null: nothing
    };
    const SCase cases[] = {
        {8, 8, nullptr},
        {MIN_FONT_SIZE, MIN_FONT_SIZE, nullptr},
        {MAX_FONT_SIZE, MAX_FONT_SIZE, nullptr},
        {20000, MAX_FONT_SIZE, "Font \"Verdana\" of size 20000 is built at size 256"},
        {MAX_FONT_SIZE + 1, MAX_FONT_SIZE, "Font \"Verdana\" of size 257 is built at size 256"},
        {INT32_MAX, MAX_FONT_SIZE, "Font \"Verdana\" of size 2147483647 is built at size 256"},
        {1, MIN_FONT_SIZE, "Font \"Verdana\" of size 1 is built at size 4"},
    };
    for (const SCase& c : cases) {
        // Each size asked of an empty cache: sizes past the range share a font.
        m_services->ClearFonts();
        SLogLines log(m_system);
        CFont* font = m_services->GetFont("Verdana", c.asked, 0);
        ASSERT_NE(font, nullptr) << c.asked;
        EXPECT_EQ(m_fonts.Requests().back().size, c.built) << c.asked;
        EXPECT_EQ(log.lines, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}) << c.asked;
        // The cache answers the same request again without another line.
        EXPECT_EQ(m_services->GetFont("Verdana", c.asked, 0), font);
        EXPECT_EQ(log.lines.size(), c.logged ? 1u : 0u) << c.asked;
        font->Release();
        font->Release();
    }
}

TEST_F(EngineServicesTest, SizesPastTheRangeShareTheOneFontTheyAreBuiltAs)
{
    // Twenty static texts of heights 300 to 319 in one screen file once
    // built twenty fonts of 256 pixels, each a texture of 32 MiB.
    struct SCase {
        const char* name;
        int32_t first, last; // the sizes asked for
        int32_t built;
        const char* logged; // the one line, for the first size
    };
    const SCase cases[] = {
        {"heights above the range", 300, 319, MAX_FONT_SIZE, "Font \"Verdana\" of size 300 is built at size 256"},
        {"the largest size and past it", MAX_FONT_SIZE, MAX_FONT_SIZE + 19, MAX_FONT_SIZE, nullptr},
        {"heights below the range", 1, MIN_FONT_SIZE, MIN_FONT_SIZE, "Font \"Verdana\" of size 1 is built at size 4"},
    };
    for (const SCase& c : cases) {
        m_services->ClearFonts();
        const size_t requests = m_fonts.Requests().size();
        SLogLines log(m_system);
        CFont* first = m_services->GetFont("Verdana", c.first, 0);
        ASSERT_NE(first, nullptr) << c.name;
        for (int32_t size = c.first; size <= c.last; ++size) {
            CFont* font = m_services->GetFont("Verdana", size, 0);
            EXPECT_EQ(font, first) << c.name << ": " << size;
            if (font)
                font->Release();
        }
        first->Release();
        EXPECT_EQ(m_fonts.Requests().size(), requests + 1) << c.name << ": one font built";
        EXPECT_EQ(m_fonts.Requests().back().size, c.built) << c.name;
        EXPECT_EQ(m_services->GetFontCount(), 1u) << c.name;
        EXPECT_EQ(log.lines, c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{}) << c.name;
    }
}

TEST_F(EngineServicesTest, SceneObjectsAreMadeByTypeAndReadFromObjectFiles)
{
    const SObjectContext context{m_services, nullptr};
    struct SCase {
        uint32_t type;
        bool made;
    };
    for (const SCase& test : {SCase{0, true}, SCase{1, true}, SCase{2, true}, SCase{3, true}, SCase{4, false}}) {
        SCOPED_TRACE(test.type);
        CSceneObject* object = m_services->CreateSceneObject(context, test.type);
        EXPECT_EQ(object != nullptr, test.made);
        if (object) {
            EXPECT_EQ(object->GetType(), test.type);
            EXPECT_EQ(object->Release(), 0u);
        }
    }

    // A light written by the engine's own record writer reads back through
    // the services object; a cut record and a missing file give nothing.
    CSceneObject* written = m_services->CreateSceneObject(context, 2);
    ASSERT_NE(written, nullptr);
    const std::string lightPath = (m_data / "Objects" / "Light.obj").string();
    IStream* file = m_fileSystem->OpenFile(lightPath.c_str(), OPEN_WRITE | OPEN_CREATE | OPEN_TRUNCATE, 0, CACHE_BYPASS);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(written->SaveBinary(file), 0);
    file->Release();
    written->Release();
    CSceneObject* light = m_services->LoadObjectFile("Objects/Light.obj");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetType(), 2u);
    EXPECT_EQ(light->Release(), 0u);

    Write("Objects/Cut.obj", std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(m_services->LoadObjectFile("Objects/Cut.obj"), nullptr) << "a record that ends early";
    EXPECT_EQ(m_services->LoadObjectFile("Objects/Missing.obj"), nullptr);
    EXPECT_EQ(m_services->GetRefCount(), 1u);
}


TEST_F(EngineServicesTest, AnswersItsOwnCodeAndZero)
{
    for (uint32_t code : {FourCC("IBSE"), 0u}) {
        EXPECT_EQ(m_services->QueryInterface(code), static_cast<IEngineServices*>(m_services));
        m_services->Release();
    }
    EXPECT_EQ(m_services->QueryInterface(FourCC("IMSH")), nullptr);
    EXPECT_EQ(m_services->GetRefCount(), 1u);
}

} // namespace
} // namespace kv::testing
