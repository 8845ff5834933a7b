/*
 * Compares images texel by texel and explains a mismatch in a form a person can act on.
 * `MatchesGolden` loads a stored reference, or writes it on request, and leaves the comparison to
 * `ImagesMatch`. A failed comparison gives a message and PNG files named after the caller's
 * `name`, so names should differ between checks or the later files replace the earlier ones.
 */
#include "ImageCompare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support/TestPaths.h"

namespace gltest
{

std::string TexelText(const fjtest::RgbaImage& image, uint32_t x, uint32_t y)
{
    if (x >= image.width || y >= image.height)
    {
        return "(outside)";
    }
    const uint8_t* t = image.At(x, y);
    std::ostringstream text;
    text << int(t[0]) << " " << int(t[1]) << " " << int(t[2]) << " " << int(t[3]);
    return text.str();
}

::testing::AssertionResult ImagesMatch(const fjtest::RgbaImage& actual,
                                       const fjtest::RgbaImage& expected, int tolerance,
                                       const std::string& name)
{
    if (actual.width != expected.width || actual.height != expected.height ||
        actual.rgba.size() != expected.rgba.size())
    {
        // With different sizes there is no texel-by-texel difference to draw, so only the actual
        // image is written.
        fjtest::WritePng(name + ".actual.png", actual);
        return ::testing::AssertionFailure()
               << name << ": the image is " << actual.width << "x" << actual.height << ", expected "
               << expected.width << "x" << expected.height;
    }
    // Copied for its size only; the loop overwrites all four channels of each texel.
    fjtest::RgbaImage diff = expected;
    int worst = 0;
    size_t wrongTexels = 0;
    uint32_t firstX = 0;
    uint32_t firstY = 0;
    for (uint32_t y = 0; y < actual.height; ++y)
    {
        for (uint32_t x = 0; x < actual.width; ++x)
        {
            const uint8_t* a = actual.At(x, y);
            const uint8_t* e = expected.At(x, y);
            uint8_t* d = &diff.rgba[(static_cast<size_t>(y) * diff.width + x) * 4];
            int texelWorst = 0;
            for (int c = 0; c < 4; ++c)
            {
                // A texel is judged by its worst channel, not by the sum: with tolerance 3, four
                // channels off by 3 pass, while one off by 4 fails.
                texelWorst = std::max(texelWorst, std::abs(int(a[c]) - int(e[c])));
            }
            const bool wrong = texelWorst > tolerance;
            d[0] = wrong ? 255 : 0;
            // Green shows the difference eight times enlarged, so 3 becomes 24 and anything from
            // 32 up is full. Differences within the tolerance show as well, without the red mark.
            d[1] = static_cast<uint8_t>(std::min(255, texelWorst * 8));
            d[2] = 0;
            d[3] = 255;
            // Counts each wrong texel, but enters the block only for the first one in row order,
            // when the count was still 0.
            if (wrong && wrongTexels++ == 0)
            {
                firstX = x;
                firstY = y;
            }
            worst = std::max(worst, texelWorst);
        }
    }
    if (wrongTexels == 0)
    {
        return ::testing::AssertionSuccess();
    }
    fjtest::WritePng(name + ".actual.png", actual);
    fjtest::WritePng(name + ".expected.png", expected);
    fjtest::WritePng(name + ".diff.png", diff);
    return ::testing::AssertionFailure()
           << name << ": " << wrongTexels << " texels differ by more than " << tolerance
           << " (at most " << worst << "); first at (" << firstX << ", " << firstY
           << "): " << TexelText(actual, firstX, firstY) << " instead of "
           << TexelText(expected, firstX, firstY) << ". Images: " << name
           << ".{actual,expected,diff}.png in the test's working directory";
}

::testing::AssertionResult MatchesGolden(const fjtest::RgbaImage& actual, const std::string& name,
                                         int tolerance)
{
    const std::string path = std::string(fjtest::GlGoldenDir()) + "/" + name + ".png";
    const char* update = std::getenv("FJ_UPDATE_GOLDEN");
    // Only the exact value "1" turns on writing. The stored reference is then replaced by the
    // actual image and nothing is compared.
    if (update && std::string(update) == "1")
    {
        if (!fjtest::WritePng(path, actual))
        {
            return ::testing::AssertionFailure() << "cannot write the reference image " << path;
        }
        return ::testing::AssertionSuccess() << "reference image written: " << path;
    }
    fjtest::RgbaImage expected;
    if (!fjtest::ReadPng(path, expected))
    {
        fjtest::WritePng(name + ".actual.png", actual);
        return ::testing::AssertionFailure()
               << "no reference image " << path
               << " (run the test with FJ_UPDATE_GOLDEN=1 to write it, then look at it)";
    }
    return ImagesMatch(actual, expected, tolerance, name);
}

} // namespace gltest
