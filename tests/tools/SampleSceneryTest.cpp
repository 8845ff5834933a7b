// The sample data's lane dressing as the renderer will draw it: a scattered
// picture with see-through texels (a tuft's soft edge) placed with the
// opaque blend mode is drawn without blending, and its clear texels show as
// dark boxes on the ground.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "game/procedural/PlacementElements.h"
#include "game/procedural/RecordReadState.h"
#include "render/RenderStateDesc.h"
#include "tools/TextureGenerator.h"
#include "tools/data/SampleData.h"
#include "tools/data/SampleTemplates.h"

namespace
{

namespace sample = tools::sample;

// Stops at the first texel whose alpha is below 255, so a single soft texel is enough to need
// blending.
bool HasSeeThroughTexels(const sample::TextureEntry& entry)
{
    const tools::RgbaImage image = tools::PaintTexture(entry);
    // Four bytes per texel with alpha last: the loop reads bytes 3, 7, 11 and so on. An alpha of
    // 254 already counts as see-through.
    for (size_t i = 3; i < image.rgba.size(); i += 4)
    {
        if (image.rgba[i] < 255)
        {
            return true;
        }
    }
    return false;
}

TEST(SampleSceneryTest, PicturesWithSeeThroughTexelsAreScatteredWithBlending)
{
    int32_t checked = 0;
    for (const sample::ProceduralEntry& file : sample::Procedurals())
    {
        // A std::function, since the lambda has to call itself by name.
        std::function<void(const formats::ProceduralElementRecord&)> walk =
            [&](const formats::ProceduralElementRecord& record)
        {
            // Children come before the type test, because the return below would otherwise cut off
            // everything under a record that places no image.
            for (const formats::ProceduralElementRecord& child : record.children)
            {
                walk(child);
            }
            if (record.type != formats::ProceduralKind::PlaceImage)
            {
                return;
            }
            // A failed ASSERT on this read leaves only the current call of walk; the remaining
            // records are still checked.
            MemoryStream stream(record.body.data(), static_cast<int32_t>(record.body.size()));
            BinaryReader reader(stream);
            RecordReadState state(file.path);
            PlaceImageElement image;
            image.Load(reader, state);
            ASSERT_FALSE(reader.Failed()) << file.path;
            bool found = false;
            for (const sample::TextureEntry& texture : sample::Textures())
            {
                uint32_t id = 0;
                // The record holds its picture as an id, so each texture's path is turned into an
                // id to compare.
                if (GetFilenameId(id, texture.path) != image.image)
                {
                    continue;
                }
                found = true;
                ++checked;
                // The rule runs one way: a fully opaque picture may use any blend mode.
                if (HasSeeThroughTexels(texture))
                {
                    EXPECT_NE(image.blendMode, kBlendModeOpaque)
                        << file.path << ": " << texture.path;
                }
            }
            // An id that matches no texture fails here instead of slipping past the blend check.
            EXPECT_TRUE(found) << file.path << " scatters a picture the data does not make";
        };
        for (const formats::ProceduralElementRecord& root : file.record.roots)
        {
            walk(root);
        }
    }
    EXPECT_GT(checked, 0) << "the dressing scatters no pictures: the check checks nothing";
}

} // namespace
