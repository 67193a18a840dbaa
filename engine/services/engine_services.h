#pragma once
// The engine's resource manager, one per engine start: shader scripts,
// images, meshes and object files loaded through the file system; textures
// and meshes cached by exact name, fonts by the face they resolve to; the
// text base mapping text ids to strings; scene objects created by type.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
class CFontScope;
class CSceneObject;

// The cache entries are IMemory blocks, constructed in place and destroyed
// before the block is freed.
struct STextureEntry {
    CRef<IImage> image;
    char* name;
};

struct SCachedFont {
    CRef<CFont> font;
    font::SFaceIdentity identity;      // what it is shared by
    std::vector<std::string> requests; // its keys of the request map
    // What it was first built from, to fill it again once emptied.
    std::string face;
    int32_t size; // held to what a font is built at
    uint32_t flags;
    uint32_t scopes = 0;  // the font scopes holding it
    bool kept = false;    // asked for outside a scope: never emptied
    uint64_t lastUse = 0; // when it was last asked for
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
    // and drawing (font::SFaceIdentity). Null when no face can be had.
    //
    // The cache holds its font textures within one budget for them all
    // (MAX_FILE_FONT_BYTES) where it can: before a font is built, the
    // fonts that no font scope holds and that no caller asked for here
    // give up their textures, least recently asked for first, until the
    // largest font fits. Such a font keeps its entry and resource id and is
    // filled again when asked for. A font built anew takes the image of an
    // emptied one that only the cache holds, the least recently asked for,
    // which then leaves the cache. The render kernel keeps a device copy
    // per image id until the display mode changes, and replaces it when
    // that image is bound at another version: reusing the images keeps the
    // copies to the fonts held at once and those emptied, however many
    // fonts a session builds. A font asked for here is never emptied.
    CFont* GetFont(const char* face, int32_t size, uint32_t flags);
    // The fonts of one screen file, held to its budget (font_scope.h); with
    // one reference for the caller.
    CFontScope* OpenFontScope();
    void ClearFonts();
    // What the textures of the cached fonts take.
    uint64_t GetFontBytes() const;

    void LoadTextBase(const char* path);
    const char* GetText(const char* id) const;
    void ClearTextBase();

    IDrawcore* GetKernel() const { return m_kernel.Get(); }
    uint32_t GetTextureCount() const;
    uint32_t GetMeshCount() const;
    uint32_t GetFontCount() const { return uint32_t(m_fontsByIdentity.size()); }
    uint32_t GetTextCount() const { return m_texts.GetCount(); }

private:
    ~CEngineServices() override;
    STextureEntry* FindTextureEntry(const char* path) const;
    CMesh* FindMeshEntry(const char* name) const;
    friend class CFontScope;

    // The cached font of the request, or one built for it; null when no face
    // can be had.
    SCachedFont* FindFont(const char* face, int32_t size, uint32_t flags);
    SCachedFont* BuildFont(const char* face, int32_t size, uint32_t flags, font::SFaceIdentity identity);
    // The font object a new font is built into: a spare one, else the
    // emptied font least recently asked for, which leaves the cache, else a
    // new one. Only a font no one else holds is taken, as its glyphs change.
    CRef<CFont> ReusableFont();
    // Takes the entry out of both maps and destroys it.
    void RemoveFont(SCachedFont* entry);
    // Frees the textures of fonts no one holds, least recently asked for
    // first, until the cached textures and needed bytes fit the budget.
    void MakeFontRoom(uint64_t needed);
    // A font a scope held, back from it. The font of a refused file leaves
    // the cache when no other scope holds it and no caller asked for it
    // outside a scope, as it was never shown; its emptied image stays a
    // spare, since it may be one the kernel holds a copy of from an earlier
    // font. A font the cache no longer holds (ClearFonts ran) is passed
    // over.
    void GiveBackFont(const font::SFaceIdentity& identity, const CFont* font, bool refused);

    struct SFaceIdentityHash {
        size_t operator()(const font::SFaceIdentity& identity) const;
    };

    CRef<IDrawcore> m_kernel;
    CRef<ISystem> m_system;
    CRef<IFileSystem> m_fileSystem;
    CImageLoading m_imageLoading;
    // The fonts by identity, which owns the entries, and by every (face
    // name, held size, flags) they were asked by, so that a file of many
    // texts finds each in one step.
    std::unordered_map<font::SFaceIdentity, SCachedFont*, SFaceIdentityHash> m_fontsByIdentity;
    std::unordered_map<std::string, SCachedFont*> m_fontsByRequest;
    uint64_t m_fontRequests = 0; // the clock of SCachedFont::lastUse
    // Emptied fonts of no entry, to build other fonts into.
    std::vector<CRef<CFont>> m_spareFonts;
    CArrayOf<STextEntry*> m_texts;
    CEngineList m_textures;
    CEngineList m_meshes; // one reference per mesh, released by hand in ClearMeshes: the list carries plain values
    font::IFontSystem* m_fontSystem;
};

} // namespace kv
