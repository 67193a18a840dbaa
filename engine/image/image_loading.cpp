/*
 * Turns a file into an image by way of loader plug-ins. Discovery creates one loader per accepted
 * descriptor and keeps it in a list; LoadImage picks a loader by file extension, opens the file
 * and passes both to DecodeImage. There the loader fills a temporary level list, which is
 * converted if the kernel refuses its format, checked level by level and copied into a new image.
 * Discovery must run before LoadImage can find a loader, and the caller owns the image it gets
 * back.
 */
#include "engine/image/image_loading.h"

#include <cstring>

#include "core/module_memory.h"
#include "engine/image/image.h"
#include "engine/image/image_desc.h"
#include "engine/image/pixel_format.h"
#include "kv/IDrawcore.h"
#include "kv/IFileSystem.h"
#include "kv/IImageLoader.h"
#include "kv/IMemory.h"
#include "kv/IPlugInManager.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Ref.h"

namespace kv {
namespace {

bool IsImageLoaderDescriptor(const SPlugInDescriptor* descriptor)
{
    // The version must match exactly, so a plug-in with any other version is passed over before an
    // object of it is created.
    return descriptor && descriptor->category == FourCC("d2d ") &&
           (descriptor->kind == 2 || descriptor->kind == 3) && descriptor->apiVersion == PLUGIN_API_VERSION;
}

// Converts every level when the kernel refuses the format but takes the
// target of its conversion row; false when neither serves.
bool ConvertForKernel(SImageDesc* descriptor, IDrawcore* kernel)
{
    if (kernel->CheckTextureFormat(descriptor->format))
        return true;
    const SFormatConversion* row = FindFormatConversion(descriptor->format);
    // The target format is tested before any level is touched, so a refusal here leaves the
    // descriptor as the loader made it.
    if (!row || !kernel->CheckTextureFormat(ImageFormat(row->target)))
        return false;
    for (uint32_t i = 0; i < descriptor->levelCount; ++i) {
        SImageLevel& level = descriptor->levels[i];
        if (!level.pixels)
            return false;
        uint32_t newSize = 0;
        uint8_t* converted = row->converter(level.pixels, level.byteSize, &newSize);
        if (!converted)
            return false;
        // The new block takes the old one's place in the descriptor, so FreeImageLevels later
        // frees it through the module's memory as well.
        ModuleMemory()->Free(level.pixels);
        level.pixels = converted;
        level.byteSize = newSize;
        // A level halved to no rows or no columns has nothing to divide by:
        // it keeps the target's row bytes.
        if (level.width && level.height) {
            // A 64 × 32 level converted to 8192 bytes gets a pitch of 8192 / 32 = 256 and 256 / 64
            // = 4 bytes per pixel.
            level.pitch = newSize / level.height;
            level.bytesPerPixel = uint8_t(level.pitch / level.width);
        } else {
            level.pitch = ImageRowBytes(level.width, row->target);
            level.bytesPerPixel = uint8_t(BitsPerPixel(row->target) / 8);
        }
    }
    // The format changes only once every level is converted. A failure midway leaves a mixed list
    // under the old format, fit only for freeing, which is what DecodeImage does with it.
    descriptor->format = ImageFormat(row->target);
    return true;
}

// A level that does not have the image's size, or holds fewer bytes than
// copying it in reads, is refused rather than copied past its end.
bool LevelFits(const CImage& image, uint32_t index, const SImageLevel& level)
{
    if (level.width != image.GetLevelWidth(index) || level.height != image.GetLevelHeight(index))
        return false;
    const uint64_t needed = image.GetSourceBytes(index, level.pitch);
    // A level that needs no bytes may have null pixels; CopyMipIn skips a null source.
    return needed <= level.byteSize && (needed == 0 || level.pixels);
}

IImage* BuildImage(const SImageDesc& descriptor)
{
    // Level 0 sets the image's size, and the others must follow by halving. The caller has to make
    // sure that there is at least one level.
    const SImageLevel& top = descriptor.levels[0];
    CRef<CImage> image(CImage::Create(descriptor.format, top.width, top.height, descriptor.levelCount));
    if (!image)
        return nullptr;
    for (uint32_t i = 0; i < descriptor.levelCount; ++i) {
        const SImageLevel& level = descriptor.levels[i];
        // Returning here lets the CRef release the image, so no partly filled one gets out.
        if (!LevelFits(*image, i, level))
            return nullptr;
        image->CopyMipIn(i, level.pixels, level.pitch, descriptor.format);
    }
    return image.Detach();
}

} // namespace

CImageLoading::CImageLoading() = default;

CImageLoading::~CImageLoading()
{
    ClearImageLoaders();
}

void CImageLoading::DiscoverImageLoaders(ISystem* system)
{
    CRef<IPlugInManager> manager(system ? static_cast<IPlugInManager*>(system->GetInterface(FourCC("IPIM"), 1))
                                        : nullptr);
    if (manager)
        DiscoverImageLoaders(manager.Get());
}

void CImageLoading::DiscoverImageLoaders(IPlugInManager* manager)
{
    const int32_t count = manager->GetPlugInCount();
    for (int32_t index = 0; index < count; ++index) {
        const SPlugInDescriptor* descriptor = manager->GetPlugInDescriptor(index);
        if (!IsImageLoaderDescriptor(descriptor))
            continue;
        auto* loader = static_cast<IImageLoader*>(manager->CreatePlugIn(descriptor));
        if (!loader)
            continue;
        // The descriptor is copied only after the loader exists, so a failed creation leaves
        // nothing to free. The entry owns both until ClearImageLoaders. Entries are appended
        // without a search for duplicates, so a repeated discovery adds the loaders again.
        m_loaders.Add(SLoaderEntry{manager->CopyDescriptor(descriptor), loader});
    }
}

IImageLoader* CImageLoading::FindImageLoader(const char* extension)
{
    for (uint32_t i = 0; i < m_loaders.GetCount(); ++i) {
        // QueryInterface adds a reference. The CRef gives it back when the loader declines the
        // extension, and Detach hands it to the caller when it accepts.
        CRef<IImageLoader> loader(
            static_cast<IImageLoader*>(m_loaders.At(i).loader->QueryInterface(FourCC("ILPI"))));
        if (loader && loader->CanLoad(extension))
            return loader.Detach();
    }
    return nullptr;
}

IImage* CImageLoading::LoadImage(const char* path, IFileSystem* fileSystem, IDrawcore* kernel)
{
    // The last dot counts and stays in the extension: "tree.v2.png" gives ".png". A path without a
    // dot is refused.
    const char* extension = path ? strrchr(path, '.') : nullptr;
    if (!extension || !fileSystem || !kernel)
        return nullptr;
    // The loader is sought before the file is opened, so an extension nobody handles costs no file
    // access.
    CRef<IImageLoader> loader(FindImageLoader(extension));
    if (!loader)
        return nullptr;
    CRef<IStream> stream(fileSystem->OpenFile(path, OPEN_READ, 0x100, CACHE_BYPASS));
    return stream ? DecodeImage(loader.Get(), stream.Get(), kernel) : nullptr;
}

void CImageLoading::ClearImageLoaders()
{
    for (uint32_t i = 0; i < m_loaders.GetCount(); ++i) {
        SLoaderEntry& entry = m_loaders.At(i);
        if (entry.descriptor)
            ModuleMemory()->Free(entry.descriptor);
        entry.loader->Release();
    }
    // Emptying the list keeps the destructor from releasing the same entries again after an
    // explicit call.
    m_loaders.Clear();
}

IImage* DecodeImage(IImageLoader* loader, IStream* stream, IDrawcore* kernel)
{
    // Starting from zeros lets FreeImageLevels run even when the loader fails before storing
    // anything.
    SImageDesc descriptor{};
    IImage* image = nullptr;
    // The order matters: ConvertForKernel and BuildImage read the level array, so its presence is
    // tested first. BuildImage copies the pixels, which is why the list can be freed while the
    // image lives on.
    if (loader->Load(stream, &descriptor) == 0 && descriptor.levels && descriptor.levelCount > 0 &&
        ConvertForKernel(&descriptor, kernel))
        image = BuildImage(descriptor);
    // Whatever the loader allocated is freed here, also after a failed load.
    FreeImageLevels(&descriptor);
    return image;
}

} // namespace kv
