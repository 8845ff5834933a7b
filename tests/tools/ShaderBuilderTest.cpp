// The shader builder and fjshaders: std140 offsets, the checks of a
// description, the generated GLSL and records, and that the shipped shader
// files are what the descriptions build.
#include "tools/ShaderBuilder.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "platform/gl/ShaderContainer.h"
#include "resources/ShaderProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/ToolRun.h"
#include "tools/EngineShaders.h"
#include "tools/ShaderTool.h"
#include "tools/ToolCommon.h"

namespace
{

using tools::ShaderValue;
using T = tools::ShaderValueType;

TEST(ShaderBuilderTest, Std140PlacesEveryKindOfValue)
{
    struct Case
    {
        std::vector<ShaderValue> values;
        // One pair for each value, in the order of the values.
        std::vector<std::pair<uint32_t, uint32_t>> placed; // offset, size
        // The end of the last value rounded up to a multiple of 16: a float at 144 ends at 148,
        // which makes the block 160 bytes.
        uint32_t blockSize;
    };
    // A Vec2 starts at a multiple of 8. Behind two floats it fits at 8, but behind a Vec3 that
    // ends at 12 it moves on to 16. A Mat4 takes four registers of 16 bytes, so one that starts at
    // 16 ends at 80, and an array of two takes 128.
    const Case cases[] = {
        // A vec3 starts a 16-byte register; a float may follow in its last lane.
        {{{"a", T::Float}, {"b", T::Vec3}, {"c", T::Float}}, {{0, 4}, {16, 12}, {28, 4}}, 32},
        {{{"a", T::Vec3}, {"b", T::Vec2}}, {{0, 12}, {16, 8}}, 32},
        {{{"a", T::Float}, {"b", T::Float}, {"c", T::Vec2}}, {{0, 4}, {4, 4}, {8, 8}}, 16},
        {{{"a", T::Int}, {"b", T::Mat4}}, {{0, 4}, {16, 64}}, 80},
        // Array elements are 16 bytes apart whatever their size.
        {{{"a", T::Float}, {"b", T::Vec4, 8}, {"c", T::Float}}, {{0, 4}, {16, 128}, {144, 4}}, 160},
        {{{"a", T::Float, 3}}, {{0, 48}}, 48},
        {{{"a", T::Mat4, 2}, {"b", T::Vec2}}, {{0, 128}, {128, 8}}, 144},
    };
    for (const Case& c : cases)
    {
        const tools::ShaderBlockLayout layout = tools::LayoutStd140(c.values);
        // The loop indexes both lists by the same number, so a difference in length has to stop
        // the test here.
        ASSERT_EQ(layout.values.size(), c.placed.size());
        for (size_t i = 0; i < c.placed.size(); ++i)
        {
            EXPECT_EQ(layout.values[i].offset, c.placed[i].first) << c.values[i].name;
            EXPECT_EQ(layout.values[i].size, c.placed[i].second) << c.values[i].name;
        }
        EXPECT_EQ(layout.size, c.blockSize);
    }
}

// A description that passes every check and has one of each thing the tests look at. The tests
// take a copy and compare against these exact numbers, so a change here has to be followed through
// the expected bindings, offsets and counts below.
tools::ShaderDescription Valid()
{
    tools::ShaderDescription d;
    d.name = "Test";
    // The last member says whether the vertex stage reads the input. NORMAL is not read: it stays
    // in the file's table of elements but gets no declaration in the GLSL.
    d.inputs = {{"POSITION", 0, gpu::Format::Rgb32Float, true},
                {"NORMAL", 0, gpu::Format::Rgb32Float, false},
                {"COLOR", 1, gpu::Format::Rgba8Unorm, true}};
    d.varyings = {{"vec4", "vColor"}, {"int", "vIndex"}};
    // The name wvp appears in both stages on purpose, since a name has to be unique only within
    // its stage.
    d.blocks = {{gpu::Stage::Vertex, 0, {{"wvp", T::Mat4}}},
                {gpu::Stage::Pixel, 2, {{"Tint", T::Vec4}, {"wvp", T::Mat4}}}};
    // TextureMap has register 3, sampler slot 1 and tag 7. Table is the three-dimensional one,
    // with register 4 and slot 0. Register and slot differ in both, so a mix-up of the two would
    // show.
    d.textures = {{"TextureMap", gpu::Stage::Pixel, 3, 1, false, 7},
                  {"Table", gpu::Stage::Pixel, 4, 0, true, 0}};
    // The bodies name an input by its semantic and index together, as in POSITION0 and COLOR1.
    d.vertexBody = "gl_Position = vec4(POSITION0, 1.0) * wvp;\nvColor = COLOR1;\nvIndex = 1;\n";
    d.pixelBody = "outColor = texture(TextureMap, vec2(0.5)) * vColor * Tint;\n";
    return d;
}

TEST(ShaderBuilderTest, DescriptionsThatCannotBeBuiltAreNamed)
{
    // The unchanged description has to pass first, or the cases below could be refused for a
    // reason they all share.
    EXPECT_EQ(tools::CheckDescription(Valid()), "");
    // Each case changes a valid description so that it must be refused. Only the presence of a
    // message is checked, not its wording.
    const std::vector<std::pair<const char*, void (*)(tools::ShaderDescription&)>> cases = {
        {"no pixel stage", [](auto& d) { d.pixelBody.clear(); }},
        {"a compute stage beside the others", [](auto& d) { d.computeBody = "x;"; }},
        {"a name twice in a stage",
         [](auto& d) {
             // The pixel block already holds a Tint of another type.
             d.blocks[1].values.push_back({"Tint", T::Float});
         }},
        {"a texture named like a value", [](auto& d) { d.textures[0].name = "Tint"; }},
        {"a varying named like a value", [](auto& d) { d.varyings[0].name = "wvp"; }},
        {"no GLSL name", [](auto& d) { d.blocks[0].values[0].name = "2x"; }},
        {"a reserved name", [](auto& d) { d.textures[0].name = "gl_Texture"; }},
        {"a register of 16", [](auto& d) { d.blocks[0].registerIndex = 16; }},
        {"a block register twice",
         [](auto& d)
         {
             d.blocks[1].stage = gpu::Stage::Vertex;
             d.blocks[1].registerIndex = 0;
         }},
        {"a texture register twice", [](auto& d) { d.textures[1].registerIndex = 3; }},
        {"a sampler slot of 16", [](auto& d) { d.textures[0].samplerSlot = 16; }},
        {"an input format no attribute takes",
         [](auto& d) { d.inputs[0].format = gpu::Format::Bc1Unorm; }},
        {"an input twice",
         [](auto& d)
         {
             // This turns the third input into a second POSITION0.
             d.inputs[2].semantic = "POSITION";
             d.inputs[2].semanticIndex = 0;
         }},
    };
    for (const auto& [what, change] : cases)
    {
        tools::ShaderDescription d = Valid();
        change(d);
        EXPECT_NE(tools::CheckDescription(d), "") << what;
    }
}

TEST(ShaderBuilderTest, GeneratedDeclarationsFollowTheBindingRule)
{
    const tools::ShaderDescription d = Valid();
    const std::string vertex = tools::GenerateStageText(d, gpu::Stage::Vertex);
    const std::string pixel = tools::GenerateStageText(d, gpu::Stage::Pixel);
    // Locations count only the inputs that are read: COLOR1 is third in the table but gets
    // location 1, because NORMAL is skipped. An Rgba8Unorm input arrives as a vec4, and an int
    // varying has to be flat, as GLSL does not interpolate integers.
    for (const char* line :
         {"#version 450 core\n", "out gl_PerVertex\n{\n    vec4 gl_Position;\n};\n",
          "layout(std140, row_major, binding = 0) uniform VertexConstants0\n",
          "layout(location = 0) in vec3 POSITION0;\n", "layout(location = 1) in vec4 COLOR1;\n",
          "layout(location = 0) out vec4 vColor;\n", "layout(location = 1) flat out int vIndex;\n"})
    {
        EXPECT_NE(vertex.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(vertex.find("NORMAL0"), std::string::npos) << "an unread input is not declared";
    // Pixel bindings lie 16 above the register: block 2 gets 18, and textures 3 and 4 get 19 and
    // 20. With registers limited to 0 to 15, the uniform blocks of the vertex stage stay below 16
    // and cannot meet those of the pixel stage.
    for (const char* line : {"layout(std140, row_major, binding = 18) uniform PixelConstants2\n",
                             "layout(binding = 19) uniform sampler2D TextureMap;\n",
                             "layout(binding = 20) uniform sampler3D Table;\n",
                             "layout(location = 1) flat in int vIndex;\n",
                             "layout(location = 0) out vec4 outColor;\n"})
    {
        EXPECT_NE(pixel.find(line), std::string::npos) << line;
    }

    // The containers say which inputs the stage reads and which sampler slot
    // each texture takes.
    gpu::ShaderContainer container;
    const std::vector<uint8_t> vertexCode = tools::BuildStageCode(d, gpu::Stage::Vertex);
    ASSERT_TRUE(container.Read(vertexCode.data(), vertexCode.size()));
    // NORMAL is left out here too, so the entry at index 1 is COLOR with semantic index 1.
    ASSERT_EQ(container.inputs.size(), 2u);
    EXPECT_EQ(container.inputs[1].location, 1);
    EXPECT_EQ(container.inputs[1].semantic, "COLOR");
    EXPECT_EQ(container.inputs[1].semanticIndex, 1);
    // The container holds the same text that GenerateStageText returns, so the checks on the text
    // above hold for the built code as well.
    EXPECT_EQ(container.text, vertex);
    const std::vector<uint8_t> pixelCode = tools::BuildStageCode(d, gpu::Stage::Pixel);
    // The same container object is read into again, so from here on it describes the pixel stage.
    ASSERT_TRUE(container.Read(pixelCode.data(), pixelCode.size()));
    ASSERT_EQ(container.textures.size(), 2u);
    EXPECT_EQ(container.textures[0].registerIndex, 3);
    EXPECT_EQ(container.textures[0].samplerSlot, 1);
    EXPECT_EQ(container.textures[1].dimension, gpu::ShaderContainer::kDimension3D);
    // A stage without a body gives no code at all, not an empty container.
    EXPECT_TRUE(tools::BuildStageCode(d, gpu::Stage::Compute).empty());
}

// The file is what the engine reads: every vertex element (read or not), the
// blocks with std140 offsets, a value in two stages in both, the textures.
TEST(ShaderBuilderTest, TheFileCarriesTheTablesTheEngineReads)
{
    const std::vector<uint8_t> file = tools::BuildShaderFile(Valid());
    MemoryStream stream(file.data(), static_cast<int32_t>(file.size()));
    BinaryReader reader(stream);
    // The leading number is read here because ShaderProgram::Read starts behind it.
    ASSERT_EQ(reader.ReadInt32(), 1);
    ShaderProgram program;
    ASSERT_TRUE(program.Read(reader));
    // Nothing may be left over, which shows that writer and reader agree on the length of every
    // table.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(program.kind, 1u);
    ASSERT_EQ(program.inputElements.size(), 3u);
    EXPECT_EQ(program.inputElements[1].semanticName, "NORMAL");
    EXPECT_EQ(program.inputElements[2].format, uint32_t(gpu::Format::Rgba8Unorm));
    ASSERT_EQ(program.constantBuffers.size(), 2u);
    const ShaderConstantBufferDesc& pixel = program.constantBuffers[1];
    EXPECT_EQ(pixel.stage, kShaderStagePixel);
    EXPECT_EQ(pixel.registerIndex, 2);
    // Tint takes bytes 0 to 15 and wvp the 64 bytes from 16 on, so the block ends at 80.
    EXPECT_EQ(pixel.size, 80);
    ASSERT_EQ(pixel.variables.size(), 2u);
    EXPECT_EQ(pixel.variables[1].offset, 16);
    EXPECT_EQ(pixel.variables[1].size, 64);
    ASSERT_EQ(program.textureBindings.size(), 2u);
    EXPECT_EQ(program.textureBindings[0].registerIndex, 3);
    EXPECT_EQ(program.textureBindings[0].tag, 7u);
    EXPECT_FALSE(program.vertexCode.empty());
    EXPECT_FALSE(program.pixelCode.empty());
    EXPECT_TRUE(program.computeCode.empty());
}

// The shader files in the source tree are exactly what their descriptions
// build, so the GLSL, the tables and the files cannot drift apart.
TEST(ShaderToolTest, TheShippedFilesAreWhatTheDescriptionsBuild)
{
    // Each description is checked by itself first, so a faulty one is reported by its name and not
    // just as a file that differs.
    for (const tools::ShaderDescription& d : tools::EngineShaderSet())
    {
        EXPECT_EQ(tools::CheckDescription(d), "") << d.name;
    }
    // After a change to a description or to the generator this fails until the shader files are
    // built again.
    const fjtest::ToolRun check =
        fjtest::RunTool(tools::RunShaderTool, {"check", fjtest::ShaderDir()});
    EXPECT_EQ(check.status, tools::kToolOk) << check.err;
}

TEST(ShaderToolTest, BuildWritesTheSetAndCheckFindsEveryDifference)
{
    fjtest::TempDir dir;
    const std::string folder = dir.File("Shaders");
    std::filesystem::create_directories(folder);
    const fjtest::ToolRun build = fjtest::RunTool(tools::RunShaderTool, {"build", folder});
    ASSERT_EQ(build.status, tools::kToolOk) << build.err;
    EXPECT_NE(build.out.find("QuadBatchShader.shader\n"), std::string::npos);
    // A folder that was just built has to pass, so the failures below come from the two changes
    // made to it.
    EXPECT_EQ(fjtest::RunTool(tools::RunShaderTool, {"check", folder}).status, tools::kToolOk);

    // The temporary stream closes at the end of the statement, so the extra byte is in the file
    // before the check runs.
    std::ofstream(folder + "/Water.shader", std::ios::binary | std::ios::app) << "x";
    std::filesystem::remove(folder + "/Lava.shader");
    const fjtest::ToolRun check = fjtest::RunTool(tools::RunShaderTool, {"check", folder});
    EXPECT_EQ(check.status, tools::kToolFailed);
    // Both files have to be reported by one run, so the check must go on after the first
    // difference.
    EXPECT_NE(check.err.find("Water.shader differs"), std::string::npos) << check.err;
    EXPECT_NE(check.err.find("Lava.shader"), std::string::npos) << check.err;

    // A folder that does not exist is a failure of the run, while a missing argument or an unknown
    // command is a usage error with its own status.
    EXPECT_EQ(fjtest::RunTool(tools::RunShaderTool, {"check", dir.File("none")}).status,
              tools::kToolFailed);
    EXPECT_EQ(fjtest::RunTool(tools::RunShaderTool, {"build"}).status, tools::kToolUsage);
    EXPECT_EQ(fjtest::RunTool(tools::RunShaderTool, {"make", folder}).status, tools::kToolUsage);
}

} // namespace
