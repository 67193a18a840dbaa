/*
 * Reads a mesh file into a CMesh and draws it. Load checks the version and leaves the rest to
 * ReadBody, which takes the fields in file order through CMeshReader and finally checks that the
 * draw stays within the vertices and indices read. Materials are kept first as pairs of texture
 * file and shader variable; Render turns them into images when m_resolved is 0, and AddFile clears
 * that flag again. Render also loads the shader named in the file when the caller passes none. A
 * mesh with a primitive count of 0, which is how a damaged file ends up, draws nothing.
 */
#include "engine/scene/mesh.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/base/heap_text.h"
#include "engine/geometry/index_buffer.h"
#include "engine/geometry/stream_declaration.h"
#include "kv/IDrawcore.h"
#include "kv/IImage.h"
#include "kv/IMemory.h"
#include "kv/IShader.h"
#include "kv/IStream.h"
#include "kv/Ref.h"

namespace kv {

static_assert(sizeof(COrientedBox) == 60, "the file stores the box as 15 floats");

namespace {

// An IMemory block freed when the reading step that needed it ends.
class CTemporaryBlock {
public:
    CTemporaryBlock() = default;
    ~CTemporaryBlock()
    {
        if (m_data)
            ModuleMemory()->Free(m_data);
    }
    // A copy would free the same block a second time.
    CTemporaryBlock(const CTemporaryBlock&) = delete;
    CTemporaryBlock& operator=(const CTemporaryBlock&) = delete;
    // False when a block of that size cannot be had; 0 bytes gives no block.
    bool Allocate(uint64_t bytes)
    {
        // The cast loses nothing for Records, which refuses sizes above INT32_MAX first. A block
        // is meant for one Allocate, as a second would drop the first pointer without freeing it.
        if (bytes)
            m_data = static_cast<uint8_t*>(ModuleMemory()->Alloc(uint32_t(bytes)));
        return bytes == 0 || m_data;
    }
    uint8_t* Get() const { return m_data; }

private:
    uint8_t* m_data = nullptr;
};

// Vertices (or indices) that a draw of count primitives of the type reads;
// 0 for a type outside the kernel's primitive types, which draws nothing.
uint64_t ElementsDrawn(uint32_t type, uint32_t count)
{
    // The sums are done in 64 bits so that a large count from a file cannot wrap to a small one.
    // Four triangles read 12 elements as a list but 6 as a strip. A strip or fan of count 0 would
    // give 2, so the caller deals with 0 beforehand.
    switch (type) {
    case PRIMITIVE_POINT_LIST:
        return count;
    case PRIMITIVE_LINE_LIST:
        return 2ull * count;
    case PRIMITIVE_LINE_STRIP:
        return uint64_t(count) + 1;
    case PRIMITIVE_TRIANGLE_LIST:
        return 3ull * count;
    case PRIMITIVE_TRIANGLE_STRIP:
    case PRIMITIVE_TRIANGLE_FAN:
        return uint64_t(count) + 2;
    default:
        return 0;
    }
}

// The mesh file is read against what the stream still holds, so that no
// count from the file leads to a read or an allocation past its end.
class CMeshReader {
public:
    explicit CMeshReader(IStream* stream) : m_stream(stream) {}

    int64_t BytesLeft() const
    {
        // Seeking by 0 from the current position only asks where the stream stands. A failed seek
        // or a size below the position counts as nothing left, which makes the length checks
        // refuse further data.
        const int64_t position = m_stream->Seek(0, STREAM_SEEK_CURRENT);
        const int64_t size = m_stream->GetSize();
        return position < 0 || size < position ? 0 : size - position;
    }

    bool Word(uint32_t& value)
    {
        uint8_t bytes[4];
        if (m_stream->Read(bytes, 4) != 4)
            return false;
        // Put together byte by byte as little-endian, so the result does not depend on the
        // machine's byte order. The value is left alone when the read falls short.
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return true;
    }

    bool Float(float& value)
    {
        uint32_t bits = 0;
        if (!Word(bits))
            return false;
        // The bits are copied rather than converted: the word 0x3F800000 becomes 1.0.
        std::memcpy(&value, &bits, sizeof(value));
        return true;
    }

    // An IMemory string owned by the caller, or null when the stream cannot
    // hold the length it states. The length word is read here because
    // IStream::ReadString gives no text for length 0 from a memory stream and
    // an empty one from a file: every stream must give the empty text a file
    // on disk gives.
    char* Text()
    {
        uint32_t length = 0;
        // The limit leaves room for the terminator and keeps the length within the int32_t that
        // Read takes. The comparison with the bytes left comes before the allocation, so a false
        // length costs no memory.
        if (!Word(length) || length > uint32_t(INT32_MAX) - 1 || int64_t(length) > BytesLeft())
            return nullptr;
        auto* text = static_cast<char*>(ModuleMemory()->Alloc(length + 1));
        if (!text)
            return nullptr;
        // Length 0 skips the read and still returns an allocated empty string, which callers can
        // tell from the null of a failure.
        if (length != 0 && m_stream->Read(text, int32_t(length)) != int32_t(length)) {
            ModuleMemory()->Free(text);
            return nullptr;
        }
        text[length] = '\0';
        return text;
    }

    // Fills a block of count records of unit bytes; false when the stream
    // holds fewer bytes.
    bool Records(CTemporaryBlock& block, uint64_t count, uint64_t unit)
    {
        const uint64_t bytes = count * unit;
        // Dividing the bytes left, rather than trusting the product, keeps the test right for huge
        // counts: with 15 bytes left, 10 records of 2 bytes fail because 15 / 2 is 7. A unit of 0
        // asks for no bytes and succeeds with a null block.
        if ((unit && count > uint64_t(BytesLeft()) / unit) || bytes > uint64_t(INT32_MAX) || !block.Allocate(bytes))
            return false;
        return bytes == 0 || m_stream->Read(block.Get(), int32_t(bytes)) == int32_t(bytes);
    }

    // Whether count records of at least unit bytes each can still follow.
    bool CanHold(uint64_t count, uint64_t unit) const { return count <= uint64_t(BytesLeft()) / unit; }

private:
    CBorrowed<IStream> m_stream; // the caller's, for the reader's life
};

} // namespace

CMaterialSet::CMaterialSet() = default;

CMaterialSet::~CMaterialSet()
{
    CMaterialSet::ClearImages();
    CMaterialSet::ClearFiles();
}

void CMaterialSet::ClearImages()
{
    for (uint32_t i = 0; i < m_images.GetCount(); ++i) {
        SMaterialImage* record = m_images.At(i);
        FreeHeapText(record->variable);
        // The record was built by placement new in a block of the memory manager, so its
        // destructor is called by hand to drop the image reference before the block is freed.
        record->~SMaterialImage();
        ModuleMemory()->Free(record);
    }
    m_images.Clear();
}

void CMaterialSet::ClearFiles()
{
    for (uint32_t i = 0; i < m_files.GetCount(); ++i) {
        SMaterialFile* record = m_files.At(i);
        FreeHeapText(record->textureFile);
        FreeHeapText(record->variable);
        ModuleMemory()->Free(record);
    }
    m_files.Clear();
}

void CMaterialSet::AddFile(const SMaterialFile* material)
{
    if (!material || !material->variable)
        return;
    // The shader variable is the key: a second pair for the same variable is ignored and the first
    // texture file stays.
    for (uint32_t i = 0; i < m_files.GetCount(); ++i)
        if (std::strcmp(m_files.At(i)->variable, material->variable) == 0)
            return;
    auto* record = static_cast<SMaterialFile*>(ModuleMemory()->Alloc(sizeof(SMaterialFile)));
    if (!record)
        return;
    // Both texts are copied, so the caller keeps and frees its own. A missing texture file is
    // stored as an empty text, while a missing variable was refused above.
    record->textureFile = CopyHeapText(material->textureFile ? material->textureFile : "");
    record->variable = CopyHeapText(material->variable);
    m_files.Add(record);
    // Makes the next Render look up the images again, now with this pair.
    m_resolved = 0;
}

void CMaterialSet::AddImage(const SMaterialImage* material)
{
    if (!material)
        return;
    void* block = ModuleMemory()->Alloc(sizeof(SMaterialImage));
    if (!block)
        return;
    // The block is raw memory, and the CRef inside needs a real construction, hence placement new.
    // The record holds its own reference and its own copy of the name.
    m_images.Add(new (block) SMaterialImage{CRef<IImage>::Share(material->image.Get()),
                                            CopyHeapText(material->variable ? material->variable : "")});
}

CMesh::CMesh(ISceneServices* services) : m_services(CRef<ISceneServices>::Share(services))
{
    m_box.axes[0] = m_box.axes[1] = m_box.axes[2] = CVector3{0.0f, 0.0f, 0.0f};
}

CMesh::~CMesh()
{
    FreeHeapText(m_name);
    FreeHeapText(m_shaderFile);
    ClearImages();
    ClearFiles();
    m_declaration.Reset();
    m_indices.Reset();
    m_shader.Reset();
    // The services are let go after the images and the shader, which ResolveMaterials and Render
    // obtain through them.
    m_services.Reset();
    FreeData();
}

int32_t CMesh::Load(IStream* stream)
{
    CMeshReader reader(stream);
    uint32_t version = 0;
    if (!reader.Word(version))
        return MESH_DAMAGED;
    // A wrong version returns before any member is changed, so the mesh keeps what it had.
    if (version != FILE_VERSION)
        return MESH_WRONG_VERSION;
    // ReadBody makes a reader of its own on the same stream; the position lives in the stream, so
    // it goes on right after the version word.
    if (ReadBody(stream) == MESH_LOADED)
        return MESH_LOADED;
    // Whatever was read of a damaged file is kept but never drawn.
    m_primitiveCount = 0;
    return MESH_DAMAGED;
}

int32_t CMesh::ReadBody(IStream* stream)
{
    CMeshReader reader(stream);
    FreeHeapText(m_name);
    m_name = reader.Text();
    // The primitive count goes straight into the member, before the data it draws has been
    // checked; Load sets it back to 0 if a later step fails.
    if (!m_name || !reader.Word(m_primitiveCount) || !reader.Word(m_primitiveType))
        return MESH_DAMAGED;
    // The file holds the centre, the half extents and then the three axes. The first six pointers
    // are set here, the other nine in the loop: axis 1 fills entries 9 to 11.
    float* boxFloats[15] = {&m_box.centre.x, &m_box.centre.y, &m_box.centre.z,
                            &m_box.halfExtents[0], &m_box.halfExtents[1], &m_box.halfExtents[2]};
    for (uint32_t axis = 0; axis < 3; ++axis) {
        boxFloats[6 + axis * 3] = &m_box.axes[axis].x;
        boxFloats[7 + axis * 3] = &m_box.axes[axis].y;
        boxFloats[8 + axis * 3] = &m_box.axes[axis].z;
    }
    for (float* value : boxFloats)
        if (!reader.Float(*value))
            return MESH_DAMAGED;

    uint32_t hasIndices = 0;
    if (!reader.Word(hasIndices))
        return MESH_DAMAGED;
    // Kept for the check at the end. The pointer outlives the local reference below because
    // SetIndexBuffer takes a share of its own.
    const CIndexBuffer* readIndices = nullptr;
    if (hasIndices) {
        uint32_t count = 0;
        CTemporaryBlock block;
        if (!reader.Word(count) || !reader.Records(block, count, 2))
            return MESH_DAMAGED;
        const CRef<CIndexBuffer> indices(new CIndexBuffer());
        if (!indices)
            return MESH_DAMAGED;
        indices->SetData(count, reinterpret_cast<const uint16_t*>(block.Get()));
        SetIndexBuffer(indices.Get());
        readIndices = indices.Get();
    }

    uint32_t materials = 0;
    // Each pair needs at least its two length words.
    if (!reader.Word(materials) || (int32_t(materials) > 0 && !reader.CanHold(materials, 8)))
        return MESH_DAMAGED;
    // The count is taken as signed, here and in the test above: 0xFFFFFFFF is -1 and reads as no
    // materials.
    for (int32_t i = 0; i < int32_t(materials); ++i) {
        SMaterialFile pair{reader.Text(), nullptr};
        // The second text is read only after the first succeeded. AddFile copies both, so the pair
        // is freed on each round, including the one that fails.
        pair.variable = pair.textureFile ? reader.Text() : nullptr;
        const bool read = pair.variable != nullptr;
        if (read)
            AddFile(&pair);
        FreeHeapText(pair.textureFile);
        FreeHeapText(pair.variable);
        if (!read)
            return MESH_DAMAGED;
    }

    FreeHeapText(m_shaderFile);
    m_shaderFile = reader.Text();
    uint32_t streams = 0;
    // Each stream needs at least its count word of 4 bytes, which bounds the loop below by the
    // size of the file.
    if (!m_shaderFile || !reader.Word(streams) || !reader.CanHold(streams, 4))
        return MESH_DAMAGED;
    const CRef<CStreamDeclaration> declaration(new CStreamDeclaration());
    if (!declaration)
        return MESH_DAMAGED;
    bool read = true;
    for (uint32_t i = 0; read && i < streams; ++i) {
        uint32_t count = 0;
        CTemporaryBlock block;
        read = reader.Word(count) && reader.Records(block, count, sizeof(SStreamComponent));
        // An empty stream adds no components but still uses up its number i.
        if (read && count != 0)
            declaration->AddComponents(i, count, reinterpret_cast<const SStreamComponent*>(block.Get()));
    }
    if (!read)
        return MESH_DAMAGED;
    SetStreamDecl(declaration.Get());
    // This call keeps the reference that Render hands to the kernel. Both calls come before
    // m_stride is used to size the vertex block.
    SetStreamDeclaration(declaration.Get());

    uint32_t vertices = 0;
    CTemporaryBlock block;
    read = reader.Word(vertices) && reader.Records(block, vertices, m_stride);
    if (!read)
        return MESH_DAMAGED;
    // With a stride of 0 no vertex bytes were read, so the count from the file is replaced by 0.
    SetData(m_stride ? vertices : 0, block.Get());
    return DrawsInsideItsData(readIndices) ? MESH_LOADED : MESH_DAMAGED;
}

bool CMesh::DrawsInsideItsData(const CIndexBuffer* indices) const
{
    if (m_primitiveCount == 0)
        return true;
    const uint64_t drawn = ElementsDrawn(m_primitiveType, m_primitiveCount);
    // The primitive count is not 0 here, so 0 elements means an unknown primitive type, and the
    // file is refused.
    if (drawn == 0)
        return false;
    // Two triangles of a list read 6 elements: without indices the mesh needs 6 vertices. With
    // them it needs 6 indices, each below the vertex count; indices beyond those drawn are not
    // looked at.
    if (!indices)
        return drawn <= m_count;
    // Every index the draw reads must name a vertex the file holds.
    if (drawn > indices->GetIndexCount())
        return false;
    const uint16_t* values = indices->GetIndices();
    for (uint64_t i = 0; i < drawn; ++i)
        if (values[i] >= m_count)
            return false;
    return true;
}

void CMesh::SetStreamDeclaration(IStreamDeclaration* declaration)
{
    m_declaration = CRef<IStreamDeclaration>::Share(declaration);
}

void CMesh::SetIndexBuffer(IIndexBuffer* indices)
{
    // Share adds a reference, so the caller keeps its own and may release it afterwards.
    m_indices = CRef<IIndexBuffer>::Share(indices);
}

COrientedBox* CMesh::GetBox(COrientedBox* box)
{
    *box = m_box;
    return box;
}

void CMesh::ResolveMaterials()
{
    ClearImages();
    // Set first and taken back by a texture that is not found. The images that were found are used
    // meanwhile, and the next Render tries the whole list again; clearing the images at the start
    // keeps that from doubling them.
    m_resolved = 1;
    for (uint32_t i = 0; i < m_files.GetCount(); ++i) {
        const SMaterialFile* file = m_files.At(i);
        CRef<IImage> image(m_services ? m_services->GetTexture(file->textureFile) : nullptr);
        if (!image) {
            m_resolved = 0;
            continue;
        }
        // The pair carries the reference only for this round: AddImage takes another and copies
        // the name, and the pair drops its own at the end.
        const SMaterialImage pair{std::move(image), file->variable};
        AddImage(&pair);
    }
}

int32_t CMesh::Render(IDrawcore* kernel, IShader* shader)
{
    // Nothing to draw counts as success; 0 is returned only when there is no shader.
    if (m_primitiveCount == 0)
        return 1;
    // The mesh's own shader is loaded on first need and kept. If loading gives null, a later
    // Render without a shader tries again. A shader passed by the caller is used for this draw
    // alone.
    if (!shader && !m_shader && m_shaderFile && m_services)
        m_shader.Reset(m_services->LoadShaderFile(m_shaderFile));
    if (!shader)
        shader = m_shader.Get();
    if (!shader)
        return 0;
    const uint32_t passes = shader->GetPassCount();
    if (!m_resolved)
        ResolveMaterials();
    // The textures are set on each Render, since the shader may be another one than last time.
    for (uint32_t i = 0; i < m_images.GetCount(); ++i) {
        const SMaterialImage* record = m_images.At(i);
        shader->SetTexture(record->variable, record->image.Get());
    }
    kernel->SetStreamDeclaration(m_declaration.Get());
    uint32_t firstVertex = 0;
    uint32_t firstIndex = 0;
    // Small meshes go through the kernel's dynamic buffers, and the returned offsets tell Draw
    // where this mesh begins. Larger ones bind their own stream and indices and keep both offsets
    // at 0.
    if (m_primitiveCount < DYNAMIC_PRIMITIVE_LIMIT) {
        firstVertex = kernel->SetDynamicVertices(this);
        // The dynamic index copy needs indices; a mesh without them draws
        // unindexed, as large meshes do.
        if (m_indices)
            firstIndex = kernel->SetDynamicIndices(m_indices.Get());
        else
            kernel->SetIndices(nullptr);
    } else {
        IVertexStream* const streams[1] = {this};
        kernel->SetStreams(1, streams);
        kernel->SetIndices(m_indices.Get());
    }
    for (uint32_t pass = 0; pass < passes; ++pass) {
        shader->ApplyPass(pass);
        kernel->Draw(m_primitiveType, int32_t(firstVertex), firstIndex, m_primitiveCount, 0, m_count);
    }
    // Called once after the last pass, not once for each ApplyPass.
    shader->EndPass();
    return 1;
}

} // namespace kv
