#pragma once
// Pixel comparisons for the GL tests. A failed comparison leaves three PNG
// files in the working directory (the test's build folder): the actual
// image, the expected one and their difference (bright where they differ),
// named after the comparison.
//
// Reference images live in tests/platform/gl/golden/. They are written only
// when asked, by running the tests with FJ_UPDATE_GOLDEN=1 (never in CI);
// otherwise a missing reference fails.
#include <string>

#include <gtest/gtest.h>

#include "support/gl/PngImage.h"

namespace gltest
{

// Every channel within `tolerance`.
::testing::AssertionResult ImagesMatch(const fjtest::RgbaImage& actual,
                                       const fjtest::RgbaImage& expected, int tolerance,
                                       const std::string& name);
// Against the reference image `name`.png.
::testing::AssertionResult MatchesGolden(const fjtest::RgbaImage& actual, const std::string& name,
                                         int tolerance);

// One texel's channels as text ("r g b a"), for failure messages.
std::string TexelText(const fjtest::RgbaImage& image, uint32_t x, uint32_t y);

} // namespace gltest
