// Paints the program's window icons (16, 32, 48 and 64 pixels): a wooden
// box on a goal cell under a night sky. Writes each as a PNG file and all
// of them as one C++ source of pixel arrays, which the program carries in
// itself as a Windows program carries its icon groups.
//
// icons <png folder> <source file>

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 32, 48, 64};

uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// One pixel of the icon at unit coordinates u, v in 0..1 (v down).
uint32_t Paint(float u, float v)
{
    // Rounded square of night blue.
    const float corner = 0.18f;
    const float cu = std::fmax(std::fabs(u - 0.5f) - (0.5f - corner), 0.0f);
    const float cv = std::fmax(std::fabs(v - 0.5f) - (0.5f - corner), 0.0f);
    if (cu * cu + cv * cv > corner * corner)
        return 0;
    // The goal cell: a green ring under the box.
    const float du = u - 0.5f, dv = v - 0.78f;
    const float ring = std::sqrt(du * du * 0.6f + dv * dv * 4.0f);
    uint32_t color = Argb(255, 16, 24, 64 + int(v * 60));
    if (ring > 0.30f && ring < 0.38f)
        color = Argb(255, 60, 200, 90);
    // The box: front face, top face, planks.
    if (u > 0.24f && u < 0.76f && v > 0.36f && v < 0.80f) {
        const bool plank = std::fabs(v - 0.58f) < 0.035f || std::fabs(u - 0.5f) < 0.035f;
        const bool edge = u < 0.29f || u > 0.71f || v < 0.41f || v > 0.75f;
        color = edge ? Argb(255, 120, 70, 20) : plank ? Argb(255, 150, 92, 30) : Argb(255, 214, 150, 60);
    } else if (v > 0.28f && v <= 0.36f && u > 0.24f + (0.36f - v) && u < 0.76f + (0.36f - v)) {
        color = Argb(255, 236, 186, 96);
    }
    // Two stars.
    auto star = [&](float x, float y) { return std::fabs(u - x) + std::fabs(v - y) < 0.05f; };
    if (star(0.2f, 0.18f) || star(0.84f, 0.26f))
        color = Argb(255, 255, 255, 220);
    return color;
}

std::vector<uint32_t> PaintIcon(int size)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = Paint((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
    }
    return pixels;
}

bool WritePng(const std::string& path, int size, const std::vector<uint32_t>& pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (uint32_t pixel : pixels) {
        rgba.push_back(uint8_t(pixel >> 16));
        rgba.push_back(uint8_t(pixel >> 8));
        rgba.push_back(uint8_t(pixel));
        rgba.push_back(uint8_t(pixel >> 24));
    }
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: icons <png folder> <source file>\n");
        return 2;
    }
    FILE* source = fopen(argv[2], "w");
    if (!source) {
        fprintf(stderr, "icons: cannot write %s\n", argv[2]);
        return 1;
    }
    fprintf(source, "// Written by tools/icons at build time.\n#include \"game/app/icons.h\"\n\nnamespace kv::game {\n");
    for (int size : kSizes) {
        const std::vector<uint32_t> pixels = PaintIcon(size);
        const std::string path = std::string(argv[1]) + "/icon" + std::to_string(size) + ".png";
        if (!WritePng(path, size, pixels)) {
            fprintf(stderr, "icons: cannot write %s\n", path.c_str());
            fclose(source);
            return 1;
        }
        fprintf(source, "namespace {\nconst uint32_t kPixels%d[] = {", size);
        for (size_t i = 0; i < pixels.size(); ++i)
            fprintf(source, "%s0x%08xu,", i % 8 == 0 ? "\n    " : " ", pixels[i]);
        fprintf(source, "\n};\n} // namespace\nconst window::SIcon ICON_%d = {%d, kPixels%d};\n\n", size, size, size);
    }
    fprintf(source, "} // namespace kv::game\n");
    return fclose(source) == 0 ? 0 : 1;
}
