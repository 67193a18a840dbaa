/*
 * Loads resources through the file system taken from the system object and keeps textures, meshes,
 * fonts and texts for later requests. Texture and mesh lookups walk a list and load on a miss. A
 * font request tries two maps, first by the exact request and then by the face it resolves to,
 * before a font is built. Building, emptying and reusing fonts share the same entries, whose scope
 * count, kept mark and last use decide which may lose their texture. Cached meshes refer back to
 * this object, so ClearMeshes has to run before its last release can come.
 */
#include "engine/services/engine_services.h"

#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "engine/base/engine_string.h"
#include "engine/draw2d/font.h"
#include "engine/services/font_scope.h"
#include "engine/base/heap_text.h"
#include "engine/scene/light_object.h"
#include "engine/scene/mesh.h"
#include "engine/scene/mesh_object.h"
#include "engine/objects/object_factory.h"
#include "engine/scene/scene_object.h"
#include "engine/shader/shader_loading.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IImage.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/Ref.h"
#include "kv/Types.h"

namespace kv {

namespace {

// Scripts and the text base are opened sharing reads and writes: 0x100 is
// none of the deny values. File filters see this share word as it stands.
constexpr uint32_t SCRIPT_SHARE_MODE = 0x100;

// The caller owns the reference returned and puts it in a CRef, so each load holds the config
// interface only while it runs. Without a system the result is null, which the callers treat as a
// failed load.
IConfig* TakeConfig(ISystem* system)
{
    return system ? static_cast<IConfig*>(system->GetInterface(FourCC("ICFG"), 3)) : nullptr;
}

uint32_t CountNodes(const CEngineList& list)
{
    uint32_t count = 0;
    for (SListNode* node = list.GetHead(); node; node = node->next)
        ++count;
    return count;
}

} // namespace

CEngineServices::CEngineServices(IDrawcore* kernel, ISystem* system, font::IFontSystem* fonts)
    : m_kernel(CRef<IDrawcore>::Share(kernel)), m_system(CRef<ISystem>::Share(system)), m_fontSystem(fonts)
{
    // Without a system there is no file system either, and image and mesh loads then return null
    // instead of failing here.
    if (m_system) {
        m_fileSystem.Reset(static_cast<IFileSystem*>(m_system->GetInterface(FourCC("FSYS"), 1)));
        m_imageLoading.DiscoverImageLoaders(m_system.Get());
    }
}

CEngineServices::~CEngineServices()
{
    // The game clears the caches before the last release; what it left is
    // released here rather than lost. Cached meshes hold a reference on this
    // object, so none can be left at this point.
    ClearFonts();
    ClearTextures();
    ClearTextBase();
    m_meshes.FreeNodes();
    m_imageLoading.ClearImageLoaders();
    // The file system was obtained from the system, so it is let go before the system is.
    m_fileSystem.Reset();
    m_kernel.Reset();
    m_system.Reset();
}

void* CEngineServices::QueryInterface(uint32_t code)
{
    // Code 0 asks for the base interface and is answered like the named one; any other code gets
    // null and no reference.
    if (code != 0 && code != FourCC("IBSE"))
        return nullptr;
    AddRef();
    // The class has two interface bases and the result loses its type as void*, so the cast fixes
    // which base address the caller receives.
    return static_cast<IEngineServices*>(this);
}

IImage* CEngineServices::LoadImage(const char* path)
{
    if (!path || !m_fileSystem)
        return nullptr;
    return m_imageLoading.LoadImage(path, m_fileSystem.Get(), m_kernel.Get());
}

// Compares the whole path, case included, so two spellings of one file are two entries. A null
// path ends the walk before the first comparison.
STextureEntry* CEngineServices::FindTextureEntry(const char* path) const
{
    for (SListNode* node = m_textures.GetHead(); node && path; node = node->next) {
        auto* entry = static_cast<STextureEntry*>(node->value);
        if (std::strcmp(entry->name, path) == 0)
            return entry;
    }
    return nullptr;
}

IImage* CEngineServices::GetTexture(const char* path)
{
    if (!LoadTexture(path))
        return nullptr;
    // The lookup needs no null check: LoadTexture returns 1 only when an entry with exactly this
    // path is in the list.
    IImage* image = FindTextureEntry(path)->image.Get();
    image->AddRef();
    return image;
}

int32_t CEngineServices::LoadTexture(const char* path)
{
    if (FindTexture(path))
        return 1;
    CRef<IImage> image(LoadImage(path));
    if (!image)
        return 0;
    auto* entry = static_cast<STextureEntry*>(ModuleMemory()->Alloc(sizeof(STextureEntry)));
    char* name = CopyHeapText(path);
    // The list is joined last, and only if both allocations succeeded. On failure no node points
    // at the blocks, so they can simply be freed, and the image is released by its CRef.
    if (!entry || !name || !m_textures.PushFront(entry)) {
        FreeHeapText(name);
        if (entry)
            ModuleMemory()->Free(entry);
        return 0;
    }
    // The block is raw memory until here, so the entry is constructed in place rather than
    // assigned to. Nothing walks the list between the push and this line.
    new (entry) STextureEntry{std::move(image), name};
    return 1;
}

int32_t CEngineServices::FindTexture(const char* path) const
{
    return FindTextureEntry(path) ? 1 : 0;
}

void CEngineServices::ClearTextures()
{
    for (SListNode* node = m_textures.GetHead(); node; node = node->next) {
        auto* entry = static_cast<STextureEntry*>(node->value);
        FreeHeapText(entry->name);
        // The destructor releases the image but not the name, which is a plain pointer and is
        // freed separately. The nodes are blocks of their own, so node->next stays readable after
        // the entry is gone.
        entry->~STextureEntry();
        ModuleMemory()->Free(entry);
    }
    m_textures.FreeNodes();
}

uint32_t CEngineServices::GetTextureCount() const
{
    return CountNodes(m_textures);
}

// Matches the name the mesh itself reports, not the one its file was asked for by; a mesh without
// a name is never found.
CMesh* CEngineServices::FindMeshEntry(const char* name) const
{
    for (SListNode* node = m_meshes.GetHead(); node && name; node = node->next) {
        auto* mesh = static_cast<CMesh*>(node->value);
        if (mesh->GetName() && std::strcmp(mesh->GetName(), name) == 0)
            return mesh;
    }
    return nullptr;
}

CMesh* CEngineServices::GetMesh(const char* name)
{
    if (!AddMesh(name))
        return nullptr;
    CMesh* mesh = FindMeshEntry(name);
    // A file whose stored name differs from the one it was asked by is
    // cached under its own name; the caller still gets it this once.
    if (!mesh)
        mesh = static_cast<CMesh*>(m_meshes.GetHead()->value);
    mesh->AddRef();
    return mesh;
}

int32_t CEngineServices::FindMesh(const char* name) const
{
    return FindMeshEntry(name) ? 1 : 0;
}

// Returns 1 when the mesh was cached already or has just been added. If the push fails, the CRef
// still owns the mesh and releases it on return.
int32_t CEngineServices::AddMesh(const char* name)
{
    if (FindMesh(name))
        return 1;
    CRef<CMesh> mesh(LoadMesh(name));
    if (!mesh || !m_meshes.PushFront(mesh.Get()))
        return 0;
    // The cache keeps the loading's reference.
    (void)mesh.Detach();
    return 1;
}

CMesh* CEngineServices::LoadMesh(const char* name)
{
    if (!name || !m_fileSystem)
        return nullptr;
    // The name comes without its extension: "tree" opens "tree.msh".
    CEngineString path(name);
    path.Append(".msh");
    CRef<IStream> stream(m_fileSystem->OpenFile(path.GetText(), OPEN_READ, 0, CACHE_CLONE));
    if (!stream)
        return nullptr;
    CRef<CMesh> mesh(new CMesh(this));
    // Only MESH_DAMAGED rejects the file; every other load result hands the mesh to the caller.
    if (!mesh || mesh->Load(stream.Get()) == MESH_DAMAGED)
        return nullptr;
    return mesh.Detach();
}

uint32_t CEngineServices::GetMeshCount() const
{
    return CountNodes(m_meshes);
}

void CEngineServices::ClearMeshes()
{
    // The meshes release this object as they go: the list is taken apart
    // first so that no release sees it half freed.
    CArrayOf<CMesh*> meshes;
    for (SListNode* node = m_meshes.GetHead(); node; node = node->next)
        meshes.Add(static_cast<CMesh*>(node->value));
    m_meshes.FreeNodes();
    // The meshes may hold the last references on this object, so releasing them could destroy it
    // in the middle of the loop. This extra reference puts that off until the loop is done.
    const CRef<CEngineServices> keep = CRef<CEngineServices>::Share(this);
    for (uint32_t i = 0; i < meshes.GetCount(); ++i)
        meshes.At(i)->Release();
}

IShader* CEngineServices::LoadShaderFile(const char* path)
{
    CRef<IConfig> config(TakeConfig(m_system.Get()));
    if (!config || !path || !m_fileSystem)
        return nullptr;
    return LoadShaderScript(m_fileSystem.Get(), config.Get(), m_kernel.Get(), path, SCRIPT_SHARE_MODE);
}

CSceneObject* CEngineServices::LoadObjectFile(const char* path)
{
    const SObjectContext context{this, nullptr};
    // The kv:: prefix picks the free function; without it the name would find this method. The
    // same holds for the two methods below.
    return kv::LoadObjectFile(&context, m_fileSystem.Get(), path);
}

CSceneObject* CEngineServices::ReadObject(const SObjectContext& context, IStream* stream)
{
    // The free function takes a pointer to a context it may change, so it gets a copy and the
    // caller's stays as it was.
    SObjectContext readContext = context;
    return kv::ReadObject(&readContext, stream);
}

CSceneObject* CEngineServices::CreateSceneObject(const SObjectContext& context, uint32_t type)
{
    SObjectContext createContext = context;
    return kv::CreateSceneObject(&createContext, type);
}

// Mixes the parts in a fixed order, multiplying before each one, so that swapping the values of
// index and pixels normally changes the hash.
size_t CEngineServices::SFaceIdentityHash::operator()(const font::SFaceIdentity& identity) const
{
    size_t hash = std::hash<std::string>()(identity.file);
    for (const uint32_t part : {uint32_t(identity.index), uint32_t(identity.pixels), identity.drawn})
        hash = hash * 1000003u ^ part;
    return hash;
}

namespace {

void DestroyFontEntry(SCachedFont* entry)
{
    entry->~SCachedFont();
    ModuleMemory()->Free(entry);
}

// A request's key: the face name as asked, exactly, with the held size and
// the flags.
std::string RequestKey(const char* face, int32_t held, uint32_t flags)
{
    // Size and flags go first as four raw bytes each, so the face always starts at byte 8 and
    // different requests cannot run together into one key. A face of three letters gives a key of
    // 11 bytes.
    std::string key(reinterpret_cast<const char*>(&held), sizeof held);
    key.append(reinterpret_cast<const char*>(&flags), sizeof flags);
    return key.append(face);
}

} // namespace

// Looks the request up directly, then by the identity of its face, and builds a font only if both
// miss. Whichever way the entry was found, its texture is filled again if it had been emptied, and
// its last use is updated. No reference is added; the callers do that.
SCachedFont* CEngineServices::FindFont(const char* face, int32_t size, uint32_t flags)
{
    // Keyed by the size the font is built at: every size past the range
    // finds the one font built for them all.
    const int32_t held = HeldFontSize(size);
    std::string request = RequestKey(face, held, flags);
    SCachedFont* entry = nullptr;
    if (const auto asked = m_fontsByRequest.find(request); asked != m_fontsByRequest.end()) {
        entry = asked->second;
    } else {
        // Another name, or flags that draw nothing different, for a face
        // that is cached already: fontconfig answers every name it does not
        // know with one default face.
        const font::SFaceIdentity identity =
            m_fontSystem ? m_fontSystem->IdentifyFace(face, held, flags) : font::SFaceIdentity{};
        // An identity without a file means that no face was found. The failure is not stored, so
        // the same request asks the font system again next time.
        if (identity.file.empty())
            return nullptr;
        if (const auto same = m_fontsByIdentity.find(identity); same != m_fontsByIdentity.end())
            entry = same->second;
        else
            entry = BuildFont(face, size, flags, identity);
        if (!entry)
            return nullptr;
        // The entry keeps its own copy of the key so that RemoveFont can erase every request
        // leading to it. The copy has to be made before the next line moves the string away.
        entry->requests.push_back(request);
        m_fontsByRequest.emplace(std::move(request), entry);
    }
    if (!entry->font->HasTexture()) {
        MakeFontRoom(MAX_FONT_TEXTURE_BYTES);
        // Rebuilds from the values stored in the entry, not from this request, which may have used
        // another name for the same face. If it fails, the entry stays cached without a texture
        // and a later request tries again.
        if (!entry->font->Build(entry->face.c_str(), entry->size, entry->flags))
            return nullptr;
    }
    entry->lastUse = ++m_fontRequests;
    return entry;
}

SCachedFont* CEngineServices::BuildFont(const char* face, int32_t size, uint32_t flags, font::SFaceIdentity identity)
{
    // Room is made before a font object is looked for, because a font emptied here can be the very
    // one ReusableFont then returns.
    MakeFontRoom(MAX_FONT_TEXTURE_BYTES);
    CRef<CFont> font = ReusableFont();
    const int32_t held = ShowableFontSize(face, size, m_system.Get());
    if (!font)
        return nullptr;
    if (!font->Build(face, held, flags)) {
        // A font that failed to build may be a reused one, so it is emptied and kept as a spare
        // rather than released.
        font->DropTexture();
        m_spareFonts.push_back(std::move(font));
        return nullptr;
    }
    auto* entry = static_cast<SCachedFont*>(ModuleMemory()->Alloc(sizeof(SCachedFont)));
    if (!entry)
        return nullptr;
    // The cache keeps the creation's reference.
    new (entry) SCachedFont{std::move(font), std::move(identity), {}, face, held, flags};
    m_fontsByIdentity.emplace(entry->identity, entry);
    return entry;
}

CRef<CFont> CEngineServices::ReusableFont()
{
    for (auto spare = m_spareFonts.begin(); spare != m_spareFonts.end(); ++spare) {
        // A count of 1 means only the spare list holds the font. One put there by GiveBackFont is
        // still held by its closing scope, so it is passed over until that scope is gone.
        if ((*spare)->GetRefCount() == 1) {
            CRef<CFont> font = std::move(*spare);
            m_spareFonts.erase(spare);
            return font;
        }
    }
    SCachedFont* oldest = nullptr;
    for (const auto& [identity, entry] : m_fontsByIdentity)
        if (entry->scopes == 0 && !entry->kept && !entry->font->HasTexture() && entry->font->GetRefCount() == 1 &&
            (!oldest || entry->lastUse < oldest->lastUse))
            oldest = entry;
    if (!oldest)
        return CRef<CFont>(new CFont(m_fontSystem));
    // The font is moved out first, since RemoveFont destroys the entry and would release it.
    CRef<CFont> font = std::move(oldest->font);
    RemoveFont(oldest);
    return font;
}

void CEngineServices::RemoveFont(SCachedFont* entry)
{
    // Both maps are cleaned before the entry is destroyed, as the keys to erase are read from the
    // entry itself.
    for (const std::string& request : entry->requests)
        m_fontsByRequest.erase(request);
    m_fontsByIdentity.erase(entry->identity);
    DestroyFontEntry(entry);
}

CFont* CEngineServices::GetFont(const char* face, int32_t size, uint32_t flags)
{
    SCachedFont* entry = face ? FindFont(face, size, flags) : nullptr;
    if (!entry)
        return nullptr;
    // The mark is not taken back while the entry lives, so the font is passed over by
    // MakeFontRoom, ReusableFont and the refusal path of GiveBackFont.
    entry->kept = true;
    entry->font->AddRef();
    return entry->font.Get();
}

CFontScope* CEngineServices::OpenFontScope()
{
    return new CFontScope(this);
}

uint64_t CEngineServices::GetFontBytes() const
{
    uint64_t bytes = 0;
    for (const auto& [identity, entry] : m_fontsByIdentity)
        bytes += entry->font->GetLevelBytes(0);
    return bytes;
}

void CEngineServices::MakeFontRoom(uint64_t needed)
{
    // Empties one font per round and measures again. Were the budget 10, a call for 4 with 9
    // cached would empty one font of 3 and stop, as 6 + 4 does not exceed 10. With no font left to
    // empty it returns over budget, and the caller builds all the same.
    while (GetFontBytes() + needed > MAX_FILE_FONT_BYTES) {
        SCachedFont* oldest = nullptr;
        for (const auto& [identity, entry] : m_fontsByIdentity)
            if (entry->scopes == 0 && !entry->kept && entry->font->HasTexture() &&
                (!oldest || entry->lastUse < oldest->lastUse))
                oldest = entry;
        if (!oldest)
            return;
        oldest->font->DropTexture();
    }
}

void CEngineServices::GiveBackFont(const font::SFaceIdentity& identity, const CFont* font, bool refused)
{
    const auto cached = m_fontsByIdentity.find(identity);
    // After ClearFonts the same identity may have a new entry with another font, whose scope count
    // must not be touched; comparing the font pointers tells them apart.
    if (cached == m_fontsByIdentity.end() || cached->second->font.Get() != font)
        return;
    SCachedFont* entry = cached->second;
    --entry->scopes;
    if (refused && entry->scopes == 0 && !entry->kept) {
        entry->font->DropTexture();
        m_spareFonts.push_back(std::move(entry->font));
        RemoveFont(entry);
    }
    // Asks for no extra room: fonts that this scope kept from being emptied may have left the
    // cache over its budget, and can go now.
    MakeFontRoom(0);
}

void CEngineServices::ClearFonts()
{
    m_spareFonts.clear();
    // The request map holds plain pointers to the entries, so it is emptied before they are
    // destroyed.
    m_fontsByRequest.clear();
    for (const auto& [identity, entry] : m_fontsByIdentity)
        DestroyFontEntry(entry);
    m_fontsByIdentity.clear();
}

// Adds to the texts already loaded rather than replacing them. A missing file, document or
// Textbase node makes the next step null, so the loop does not run and nothing is added.
void CEngineServices::LoadTextBase(const char* path)
{
    CRef<IConfig> config(TakeConfig(m_system.Get()));
    if (!config || !m_fileSystem || !path)
        return;
    CRef<IStream> stream(m_fileSystem->OpenFile(path, OPEN_READ, SCRIPT_SHARE_MODE, CACHE_BYPASS));
    CRef<IConfigNode> document(stream ? config->Parse(stream.Get()) : nullptr);
    CRef<IConfigNode> base(document ? document->FirstChild("Textbase") : nullptr);
    for (CRef<IConfigNode> text(base ? base->FirstChild("Text") : nullptr); text;
         text.Reset(text->NextSibling("Text"))) {
        auto* entry = static_cast<STextEntry*>(ModuleMemory()->Alloc(sizeof(STextEntry)));
        if (entry) {
            // The entry takes over both strings; ClearTextBase frees them.
            entry->id = text->GetString("TextID", nullptr, 0, nullptr);
            entry->text = text->GetString("TextString", nullptr, 0, nullptr);
            m_texts.Add(entry);
        }
    }
}

// Returns the first match in loading order, so an id loaded twice keeps its earlier text. The
// string belongs to the entry and is valid until ClearTextBase.
const char* CEngineServices::GetText(const char* id) const
{
    if (!id)
        return nullptr;
    for (uint32_t i = 0; i < m_texts.GetCount(); ++i) {
        const STextEntry* entry = m_texts.At(i);
        if (entry->id && std::strcmp(entry->id, id) == 0)
            return entry->text;
    }
    return nullptr;
}

void CEngineServices::ClearTextBase()
{
    for (uint32_t i = 0; i < m_texts.GetCount(); ++i) {
        STextEntry* entry = m_texts.At(i);
        FreeHeapText(entry->id);
        FreeHeapText(entry->text);
        ModuleMemory()->Free(entry);
    }
    m_texts.Clear();
}

} // namespace kv
