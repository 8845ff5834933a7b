// The shader container inside shader files' code blobs: what it carries
// survives a write and a read, and a damaged one is refused.
#include "platform/gl/ShaderContainer.h"

#include <gtest/gtest.h>

namespace
{

// A container that reads back whole, with distinct numbers in its fields. The damage cases each
// start from it and break one rule, so they depend on its two inputs and one texture being there
// and not clashing: locations 0 and 3, semantics POSITION 0 and TEXCOORD 2.
gpu::ShaderContainer VertexContainer()
{
    gpu::ShaderContainer container;
    container.stage = gpu::Stage::Vertex;
    container.inputs = {{0, 0, "POSITION"}, {3, 2, "TEXCOORD"}};
    container.textures = {{1, 2, gpu::ShaderContainer::kDimension3D}};
    container.text = "#version 450 core\nvoid main() {}\n";
    return container;
}

TEST(ShaderContainerTest, WhatIsWrittenReadsBack)
{
    const std::vector<uint8_t> bytes = VertexContainer().Write();
    gpu::ShaderContainer read;
    ASSERT_TRUE(read.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(read.stage, gpu::Stage::Vertex);
    ASSERT_EQ(read.inputs.size(), 2u);
    // Location 3 and semantic index 2 differ, so a reader that swapped the two fields would fail
    // here.
    EXPECT_EQ(read.inputs[1].location, 3);
    EXPECT_EQ(read.inputs[1].semanticIndex, 2);
    EXPECT_EQ(read.inputs[1].semantic, "TEXCOORD");
    ASSERT_EQ(read.textures.size(), 1u);
    EXPECT_EQ(read.textures[0].registerIndex, 1);
    EXPECT_EQ(read.textures[0].samplerSlot, 2);
    EXPECT_EQ(read.textures[0].dimension, gpu::ShaderContainer::kDimension3D);
    EXPECT_EQ(read.text, VertexContainer().text);
    // Pixel register 3 lands on binding 19, that is 16 + 3.
    EXPECT_EQ(gpu::ShaderContainer::BindingOf(gpu::Stage::Pixel, 3), 19u);
}

TEST(ShaderContainerTest, DamagedContainersAreRefused)
{
    // Containers the writer would make, but which are not valid.
    const std::vector<std::pair<const char*, void (*)(gpu::ShaderContainer&)>> fields = {
        {"inputs in a pixel stage", [](auto& c) { c.stage = gpu::Stage::Pixel; }},
        {"a location past 15", [](auto& c) { c.inputs[0].location = 16; }},
        {"a location twice", [](auto& c) { c.inputs[1].location = 0; }},
        {"an input twice",
         [](auto& c)
         {
             // Name and index change together: TEXCOORD 2 becomes POSITION 0, the same as the
             // first input, while the locations stay 0 and 3.
             c.inputs[1].semantic = "POSITION";
             c.inputs[1].semanticIndex = 0;
         }},
        {"an empty semantic", [](auto& c) { c.inputs[0].semantic.clear(); }},
        {"a register of 16", [](auto& c) { c.textures[0].registerIndex = 16; }},
        {"a sampler slot of 16", [](auto& c) { c.textures[0].samplerSlot = 16; }},
        {"a register twice", [](auto& c) { c.textures.push_back(c.textures[0]); }},
        {"an unknown dimension", [](auto& c) { c.textures[0].dimension = 1; }},
        {"a NUL in the text", [](auto& c) { c.text[3] = '\0'; }},
    };
    for (const auto& [what, change] : fields)
    {
        // Built anew for each case, so one change never carries over into the next.
        gpu::ShaderContainer container = VertexContainer();
        change(container);
        // Writing does not check the fields; the refusal has to come from reading.
        const std::vector<uint8_t> bytes = container.Write();
        gpu::ShaderContainer read;
        EXPECT_FALSE(read.Read(bytes.data(), bytes.size())) << what;
    }

    // Bytes damaged after writing.
    const std::vector<uint8_t> good = VertexContainer().Write();
    // The text comes last, with its four-byte length just before it. The text here is 33 bytes, so
    // the length starts 37 bytes before the end.
    const size_t lengthAt = good.size() - VertexContainer().text.size() - 4;
    // The changes share one function signature, so each is handed the length's offset although
    // only the last uses it.
    const std::vector<std::pair<const char*, void (*)(std::vector<uint8_t>&, size_t)>> bytes = {
        {"wrong magic", [](auto& b, size_t) { b[0] = 'X'; }},
        {"wrong version", [](auto& b, size_t) { b[4] = 2; }},
        {"stage 0", [](auto& b, size_t) { b[5] = 0; }},
        {"stage 4", [](auto& b, size_t) { b[5] = 4; }},
        {"bytes after the text", [](auto& b, size_t) { b.push_back(' '); }},
        {"a text length past the end", [](auto& b, size_t at) { b[at + 3] = 0x7F; }},
    };
    for (const auto& [what, change] : bytes)
    {
        std::vector<uint8_t> damaged = good;
        change(damaged, lengthAt);
        gpu::ShaderContainer read;
        EXPECT_FALSE(read.Read(damaged.data(), damaged.size())) << what;
    }
    gpu::ShaderContainer read;
    // Tries every proper prefix, from no bytes to one short of the whole; the full size is left
    // out because it would read.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        EXPECT_FALSE(read.Read(good.data(), cut)) << "cut to " << cut << " bytes";
    }
}

} // namespace
