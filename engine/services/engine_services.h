#pragma once
// The engine's resource manager, one per engine start: shader scripts,
// images, meshes and object files loaded through the file system; textures
// and meshes cached by exact name, fonts by the face they resolve to; the
// text base mapping text ids to strings; scene objects created by type.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/dynamic_array.h"
#include "core/module_memory.h"
#include "engine/base/engine_list.h"
#include "engine/image/image_loading.h"
#include "engine/scene/mesh.h"
#include "engine/objects/object_context.h"
#include "engine/scene/scene_services.h"
#include "kv/IEngineServices.h"
#include "kv/Ref.h"
#include "kv/RefCounted.h"
#include "platform/font/font.h"

struct IDrawcore;
struct IFileSystem;
struct IShader;
struct ISystem;

namespace kv {

class CFont;
class CSceneObject;

// The cache entries are IMemory blocks, constructed in place and destroyed
// before the block is freed.
struct STextureEntry {
    CRef<IImage> image;
    char* name;
};

struct SCachedFont {
    CRef<CFont> font;
    char* face;   // the first name it was asked by
    int32_t size; // as built: held to what a font is built at
    uint32_t flags;
    font::SFaceIdentity identity; // what it is shared by
};

struct STextEntry {
    char* id;
    char* text;
};

class CEngineServices final : public CCounted<IEngineServices>, public ISceneServices, public CAllocated {
public:
    // The font system builds the cached fonts and must outlive them; without
    // one no font builds.
    CEngineServices(IDrawcore* kernel, ISystem* system, font::IFontSystem* fonts = nullptr);
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    // One count answers both interfaces.
    uint32_t AddRef() override { return CCounted::AddRef(); }
    uint32_t Release() override { return CCounted::Release(); }
    void* QueryInterface(uint32_t code) override;
    IImage* LoadImage(const char* path) override;
    IImage* GetTexture(const char* path) override;

    int32_t LoadTexture(const char* path);
    int32_t FindTexture(const char* path) const;
    void ClearTextures();

    CMesh* GetMesh(const char* name) override;
    int32_t FindMesh(const char* name) const;
    int32_t AddMesh(const char* name);
    // A mesh of a wrong version is kept (it draws nothing); a damaged file
    // gives null.
    CMesh* LoadMesh(const char* name);
    void ClearMeshes();

    IShader* LoadShaderFile(const char* path) override;

    CSceneObject* LoadObjectFile(const char* path);
    CSceneObject* ReadObject(const SObjectContext& context, IStream* stream);
    CSceneObject* CreateSceneObject(const SObjectContext& context, uint32_t type);

    // A font of the face, size and flags, shared by every request whose
    // face name, size and flags resolve to the same face file, pixel size
    // and drawing (font::SFaceIdentity). Null when no face can be had, and
    // for the rest of a file once the file passes its font budget.
    CFont* GetFont(const char* face, int32_t size, uint32_t flags);
    void ClearFonts();

    // The fonts of one screen file, from BeginFileFonts to EndFileFonts:
    // each font GetFont hands out counts once against MAX_FILE_FONT_BYTES
    // of texture, whether it is built for the file or was cached before, so
    // that a file fits or not whatever was loaded before it. EndFileFonts
    // tells whether the file's fonts fit; when they do not, the fonts built
    // for the file leave the cache, and the file's widgets hold their last
    // references.
    void BeginFileFonts();
    bool EndFileFonts();

    void LoadTextBase(const char* path);
    const char* GetText(const char* id) const;
    void ClearTextBase();

    IDrawcore* GetKernel() const { return m_kernel.Get(); }
    uint32_t GetTextureCount() const;
    uint32_t GetMeshCount() const;
    uint32_t GetFontCount() const { return m_fonts.GetCount(); }
    uint32_t GetTextCount() const { return m_texts.GetCount(); }

private:
    ~CEngineServices() override;
    STextureEntry* FindTextureEntry(const char* path) const;
    CMesh* FindMeshEntry(const char* name) const;
    // The cached font of the request, or one built for it; null when no face
    // can be had or an open file passes its budget with it.
    SCachedFont* FindFont(const char* face, int32_t size, uint32_t flags);
    SCachedFont* BuildFont(const char* face, int32_t size, uint32_t flags, font::SFaceIdentity identity);
    // Counts the font against the open file's budget; false once it passes.
    bool CountFileFont(const CFont* font);
    void DropFontsFrom(uint32_t first);

    struct SFaceIdentityHash {
        size_t operator()(const font::SFaceIdentity& identity) const;
    };
    // The fonts of an open file: those it was handed, what their textures
    // take, and where the fonts built for it start in the cache.
    struct SFileFonts {
        bool open = false;
        bool passed = false;
        uint64_t bytes = 0;
        uint32_t firstBuilt = 0;
        std::unordered_set<const CFont*> counted;
    };

    CRef<IDrawcore> m_kernel;
    CRef<ISystem> m_system;
    CRef<IFileSystem> m_fileSystem;
    CImageLoading m_imageLoading;
    CArrayOf<SCachedFont*> m_fonts; // in the order built
    // The fonts by every (face name, held size, flags) they were asked by,
    // and by identity, so that a file of many texts finds each in one step.
    std::unordered_map<std::string, SCachedFont*> m_fontsByRequest;
    std::unordered_map<font::SFaceIdentity, SCachedFont*, SFaceIdentityHash> m_fontsByIdentity;
    SFileFonts m_fileFonts;
    CArrayOf<STextEntry*> m_texts;
    CEngineList m_textures;
    CEngineList m_meshes; // one reference per mesh, released by hand in ClearMeshes: the list carries plain values
    font::IFontSystem* m_fontSystem;
};

} // namespace kv
