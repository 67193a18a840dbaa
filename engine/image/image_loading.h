#pragma once
// Image loading of the engine services object: the image-loader modules
// found through the plug-in manager, the choice of one by file extension,
// and the image built from what it decodes, converted when the render
// kernel cannot take the loaded format as a texture.

#include <cstdint>

#include "core/dynamic_array.h"

struct IDrawcore;
struct IFileSystem;
struct IImage;
struct IImageLoader;
struct IPlugInManager;
struct IStream;
struct ISystem;
struct SPlugInDescriptor;

namespace kv {

class CImageLoading {
public:
    CImageLoading();
    ~CImageLoading();
    CImageLoading(const CImageLoading&) = delete;
    CImageLoading& operator=(const CImageLoading&) = delete;

    // Takes the plug-in manager from the system object for the time of the call.
    void DiscoverImageLoaders(ISystem* system);
    // Appends a loader for every descriptor of category "d2d ", kind 2 or 3
    // and interface-contract 1 that the manager makes an object for, in
    // registration order.
    void DiscoverImageLoaders(IPlugInManager* manager);
    // The first loader in list order that accepts the extension, with a
    // reference for the caller; null when none does.
    IImageLoader* FindImageLoader(const char* extension);
    // The image of the file, reference count 1, or null; nothing is reported.
    IImage* LoadImage(const char* path, IFileSystem* fileSystem, IDrawcore* kernel);
    // Frees every descriptor copy and releases every loader.
    void ClearImageLoaders();

    uint32_t GetLoaderCount() const { return m_loaders.GetCount(); }

private:
    struct SLoaderEntry {
        SPlugInDescriptor* descriptor; // IPlugInManager::CopyDescriptor, an IMemory block
        IImageLoader* loader; // released by hand in ClearImageLoaders: the array moves entries as plain bytes
    };

    CArrayOf<SLoaderEntry> m_loaders;
};

// Decodes the stream with the loader and builds the image, converting the
// levels when the kernel refuses the loaded format. The caller keeps its
// references to the loader and the stream.
IImage* DecodeImage(IImageLoader* loader, IStream* stream, IDrawcore* kernel);

} // namespace kv
