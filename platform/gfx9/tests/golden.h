#pragma once
// Golden-image comparison for rendering tests: a frame read back from the
// device is compared with a small PNG reference within a tolerance. With
// KV_UPDATE_GOLDEN=1 in the environment a reference the frame does not
// match (or a missing one) is written from the frame, and the comparison
// passes: a deliberate change of the picture is one run away from new
// references, and a run over an unchanged tree writes none.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kv::gfx9::testing {

struct SGoldenTolerance {
    int channel = 3;          // largest difference of one channel that still matches
    double strayShare = 0.01; // share of pixels allowed beyond it (edge rasterising)
};

// pixels: 0xAARRGGBB, top row first; alpha is not compared (the back buffer has none).
::testing::AssertionResult MatchesGolden(const std::string& referencePath, const std::vector<uint32_t>& pixels,
                                         uint32_t width, uint32_t height, SGoldenTolerance tolerance = {});

// The comparison alone, which never writes the reference: for a frame that
// must not match a reference of another picture.
::testing::AssertionResult CompareWithGolden(const std::string& referencePath, const std::vector<uint32_t>& pixels,
                                             uint32_t width, uint32_t height, SGoldenTolerance tolerance = {});

} // namespace kv::gfx9::testing
