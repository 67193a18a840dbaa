// The reference images of the rendering tests: compared within the
// tolerance, and with KV_UPDATE_GOLDEN=1 written only where the frame does
// not match them, so that a rewriting run over an unchanged tree leaves
// every reference's bytes as they were.

#include "platform/gfx9/tests/golden.h"

#include <png.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kv::gfx9::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t SIDE = 4;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A reference written as the rendering tests' references are written.
void WriteReference(const fs::path& path, const std::vector<uint32_t>& pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = SIDE;
    image.height = SIDE;
    image.format = PNG_FORMAT_BGRA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
}

// KV_UPDATE_GOLDEN as a row sets it, and as the run had it afterwards.
class CRewriting {
public:
    explicit CRewriting(bool on)
    {
        if (const char* value = getenv(NAME)) {
            m_had = true;
            m_value = value;
        }
        if (on)
            setenv(NAME, "1", 1);
        else
            unsetenv(NAME);
    }
    ~CRewriting()
    {
        if (m_had)
            setenv(NAME, m_value.c_str(), 1);
        else
            unsetenv(NAME);
    }

private:
    static constexpr const char* NAME = "KV_UPDATE_GOLDEN";
    bool m_had = false;
    std::string m_value;
};

TEST(Golden, AReferenceIsWrittenOnlyWhereTheFrameDoesNotMatchIt)
{
    std::string folderName = (fs::temp_directory_path() / "kv-golden-XXXXXX").string();
    ASSERT_NE(mkdtemp(folderName.data()), nullptr);
    const fs::path folder = folderName;
    const std::vector<uint32_t> frame(SIDE * SIDE, 0xFF406080u);
    // Within the default tolerance of 3: a reference of another run's
    // rasterising, whose bytes differ from the frame's.
    std::vector<uint32_t> near = frame;
    near[5] = 0xFF426283u;
    std::vector<uint32_t> far = frame;
    far[5] = 0xFF40A080u;

    const struct {
        const char* name;
        const std::vector<uint32_t>* reference; // null: none there
        bool rewriting;
        bool matches;
        bool written; // the reference then holds the frame
    } cases[] = {
        {"a near reference, rewriting", &near, true, true, false},
        {"a near reference", &near, false, true, false},
        {"a far reference, rewriting", &far, true, true, true},
        {"a far reference", &far, false, false, false},
        {"no reference, rewriting", nullptr, true, true, true},
        {"no reference", nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / "reference.png";
        fs::remove(path);
        if (c.reference)
            WriteReference(path, *c.reference);
        const std::vector<uint8_t> before = ReadBytes(path);
        {
            const CRewriting rewriting(c.rewriting);
            EXPECT_EQ(bool(MatchesGolden(path, frame, SIDE, SIDE)), c.matches);
        }
        if (c.written) {
            EXPECT_TRUE(CompareWithGolden(path, frame, SIDE, SIDE, {0, 0.0}));
        } else {
            EXPECT_EQ(fs::exists(path), c.reference != nullptr);
            EXPECT_TRUE(ReadBytes(path) == before) << "the reference was written";
        }
    }

    // The comparison alone never writes, rewriting or not.
    WriteReference(folder / "other.png", far);
    const std::vector<uint8_t> other = ReadBytes(folder / "other.png");
    {
        const CRewriting rewriting(true);
        EXPECT_FALSE(CompareWithGolden(folder / "other.png", frame, SIDE, SIDE));
        EXPECT_FALSE(CompareWithGolden(folder / "none.png", frame, SIDE, SIDE));
    }
    EXPECT_TRUE(ReadBytes(folder / "other.png") == other) << "the comparison wrote the reference";
    EXPECT_FALSE(fs::exists(folder / "none.png"));
    fs::remove_all(folder);
}

} // namespace
} // namespace kv::gfx9::testing
