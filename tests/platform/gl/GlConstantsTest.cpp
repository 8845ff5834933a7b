// Values written through a shader's parameter table reach the GLSL of the
// OpenGL backend where the builder's std140 layout says: a row-major matrix
// as the engine's row-vector matrix (v * M), an array of vectors element by
// element.
#include <cstring>

#include <gtest/gtest.h>

#include "GlTestShaders.h"
#include "ImageCompare.h"
#include "core/Hash.h"
#include "core/Matrix.h"
#include "resources/ShaderParameterTable.h"

namespace gltest
{
namespace
{

using GlConstantsTest = GlBedTest;

// One description feeds both sides: the GLSL program that reads the block and the layout records
// that place the values in it. The bytes written through the table go into a constant buffer, one
// draw turns them into twelve pixels, and a wrong offset or matrix order shows up as a wrong
// colour.
TEST_F(GlConstantsTest, MatricesAndVectorArraysArriveWhereTheTableWritesThem)
{
    tools::ShaderDescription d = SampleShader();
    d.name = "Constants";
    d.textures.clear();
    // By std140 rules Scale sits at byte 0, M at 16 because a matrix is aligned to 16, and Values
    // at 16 + 64 = 80. Eight vectors of 16 bytes bring the block to 208.
    d.blocks = {{gpu::Stage::Pixel,
                 0,
                 {{"Scale", tools::ShaderValueType::Float},
                  {"M", tools::ShaderValueType::Mat4},
                  {"Values", tools::ShaderValueType::Vec4, 8}}}};
    // Pixels 0-3: the unit row vectors times M (M's rows); 4-11: Values.
    d.pixelBody = R"GLSL(int x = int(gl_FragCoord.x);
if (x < 4)
{
    vec4 basis = vec4(0.0);
    basis[x] = 1.0;
    outColor = basis * M * Scale;
}
else
{
    outColor = Values[x - 4] * Scale;
}
)GLSL";
    const Program program = bed->Build(d);
    ASSERT_TRUE(program.vertex && program.pixel);

    // The table as the shader resource builds it from the file's records.
    const formats::ShaderProgramDesc record = tools::BuildProgram(d);
    ASSERT_EQ(record.buffers.size(), 1u);
    ShaderParameterTable table;
    for (const formats::ShaderVariableLayout& v : record.buffers[0].variables)
    {
        // Offsets and sizes come from the records and not from constants here, so the test follows
        // the builder if its layout changes.
        ASSERT_TRUE(table.Add(kShaderStagePixel, 0, record.buffers[0].size, 0,
                              HashName(v.name.c_str()), v.offset, v.size));
    }
    Matrix m;
    for (int i = 0; i < 16; ++i)
    {
        // Every element differs, so a transposed matrix cannot pass: row 1 should read 75 90 105
        // 120, while column 1 would read 30 90 150 210.
        m.m[i] = float(i + 1) * 15.0f; // 15, 30, ... 240 as bytes
    }
    float values[8][4];
    for (int i = 0; i < 8; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The values are distinct and fit a byte; the largest is 7 * 30 + 3 * 5 + 1 = 226.
            values[i][c] = float(i * 30 + c * 5 + 1);
        }
    }
    // The shader multiplies by this, so a value n leaves it as n / 255 and reads back from the
    // 8-bit target as n.
    table.SetValue(table.Find("Scale"), 1.0f / 255.0f);
    table.SetValue(table.Find("M"), m);
    // The array is copied as one run of 128 bytes. That works because a std140 vec4 array has a
    // stride of 16 bytes, the same as float[4].
    table.SetValue(table.Find("Values"), values, sizeof(values));

    const ShaderConstantBuffer& bytes = *table.GetBuffers()[0];
    gpu::BufferDesc desc;
    desc.byteWidth = static_cast<uint32_t>(bytes.GetSize());
    desc.usage = gpu::Usage::Dynamic;
    desc.cpuAccess = gpu::kCpuWrite;
    desc.bindFlags = gpu::kBindConstantBuffer;
    auto buffer = bed->Device().NewBuffer(desc, nullptr);
    gpu::GlContext& context = bed->Context();
    gpu::MappedData mapped;
    // Mapping with discard gives up the old contents, so the whole block is copied, padding after
    // Scale included.
    ASSERT_TRUE(context.Map(buffer.get(), 0, gpu::MapKind::WriteDiscard, mapped));
    std::memcpy(mapped.data, bytes.GetBytes(), static_cast<size_t>(bytes.GetSize()));
    context.Unmap(buffer.get(), 0);

    // One pixel for each result: four matrix rows, then eight array elements.
    Target target = bed->MakeTarget(12, 1);
    bed->BindTarget(target);
    gpu::Buffer* buffers[1] = {buffer.get()};
    context.BindConstantBuffers(gpu::Stage::Pixel, 0, 1, buffers);
    bed->Use(program);
    context.SetTopology(gpu::Topology::TriangleList);
    // The triangle has to cover all twelve pixels, since each column is checked below.
    context.Draw(3, 0);
    const fjtest::RgbaImage image = bed->Read(target.view.get());
    for (uint32_t row = 0; row < 4; ++row)
    {
        EXPECT_EQ(TexelText(image, row, 0), std::to_string(int(m.m[row * 4])) + " " +
                                                std::to_string(int(m.m[row * 4 + 1])) + " " +
                                                std::to_string(int(m.m[row * 4 + 2])) + " " +
                                                std::to_string(int(m.m[row * 4 + 3])))
            << "row " << row << " of the matrix";
    }
    for (uint32_t i = 0; i < 8; ++i)
    {
        // Array elements start at column 4, matching the x - 4 in the shader.
        EXPECT_EQ(TexelText(image, 4 + i, 0), std::to_string(int(values[i][0])) + " " +
                                                  std::to_string(int(values[i][1])) + " " +
                                                  std::to_string(int(values[i][2])) + " " +
                                                  std::to_string(int(values[i][3])))
            << "element " << i;
    }
}

} // namespace
} // namespace gltest
