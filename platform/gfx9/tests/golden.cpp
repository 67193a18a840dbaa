#include "platform/gfx9/tests/golden.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kv::gfx9::testing {
namespace {

bool Rewriting()
{
    const char* value = std::getenv("KV_UPDATE_GOLDEN");
    return value && *value && std::strcmp(value, "0") != 0;
}

// The back buffer has no alpha: every pixel is taken as opaque.
std::vector<uint32_t> Opaque(const std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> opaque(pixels.size());
    std::transform(pixels.begin(), pixels.end(), opaque.begin(), [](uint32_t p) { return p | 0xFF000000u; });
    return opaque;
}

} // namespace

::testing::AssertionResult CompareWithGolden(const std::string& referencePath, const std::vector<uint32_t>& pixels,
                                             uint32_t width, uint32_t height, SGoldenTolerance tolerance)
{
    if (pixels.size() != size_t(width) * height)
        return ::testing::AssertionFailure() << "frame holds " << pixels.size() << " pixels, not " << width << "x"
                                             << height;
    const std::vector<uint32_t> opaque = Opaque(pixels);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, referencePath.c_str()))
        return ::testing::AssertionFailure() << "no reference " << referencePath
                                             << " (run with KV_UPDATE_GOLDEN=1 to write it)";
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> reference(size_t(image.width) * image.height);
    if (image.width != width || image.height != height) {
        png_image_free(&image);
        return ::testing::AssertionFailure() << "reference is " << image.width << "x" << image.height << ", frame "
                                             << width << "x" << height;
    }
    if (!png_image_finish_read(&image, nullptr, reference.data(), 0, nullptr))
        return ::testing::AssertionFailure() << "cannot read " << referencePath;
    size_t strays = 0, firstStray = 0;
    int worst = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        int distance = 0;
        for (int shift = 0; shift < 24; shift += 8)
            distance = std::max(distance, std::abs(int((opaque[i] >> shift) & 0xFF) - int((reference[i] >> shift) & 0xFF)));
        if (distance > tolerance.channel) {
            if (strays++ == 0)
                firstStray = i;
            worst = std::max(worst, distance);
        }
    }
    if (double(strays) > tolerance.strayShare * double(reference.size()))
        return ::testing::AssertionFailure() << strays << " pixels differ from " << referencePath << " by up to "
                                             << worst << ", first at " << firstStray % width << ","
                                             << firstStray / width;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult MatchesGolden(const std::string& referencePath, const std::vector<uint32_t>& pixels,
                                         uint32_t width, uint32_t height, SGoldenTolerance tolerance)
{
    ::testing::AssertionResult compared = CompareWithGolden(referencePath, pixels, width, height, tolerance);
    if (compared || !Rewriting() || pixels.size() != size_t(width) * height)
        return compared;
    // Only a reference the frame does not match is written: one that
    // matches keeps its bytes, so a run over an unchanged tree leaves the
    // references as they are.
    const std::vector<uint32_t> opaque = Opaque(pixels);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB words are B, G, R, A bytes
    if (!png_image_write_to_file(&image, referencePath.c_str(), 0, opaque.data(), 0, nullptr))
        return ::testing::AssertionFailure() << "cannot write " << referencePath;
    std::printf("Rewrote %s (%s)\n", referencePath.c_str(), compared.message());
    return ::testing::AssertionSuccess() << "rewrote " << referencePath;
}

} // namespace kv::gfx9::testing
