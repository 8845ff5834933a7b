/*
 * Describes the two small shaders the GL tests draw with, makes and draws coloured triangles, and
 * frames each test of the fixture. The descriptions are only data until a test has them built into
 * a program. The fixture borrows one shared bed, so it drops old GL errors before a test, and
 * afterwards checks for new ones and resets the targets and states.
 */
#include "GlTestShaders.h"

namespace gltest
{

tools::ShaderDescription SolidShader()
{
    tools::ShaderDescription d;
    d.name = "Solid";
    // An input appears in the GLSL under its semantic name followed by its index, hence POSITION0
    // and COLOR0 in the body.
    d.inputs = {{"POSITION", 0, gpu::Format::Rgb32Float, true},
                {"COLOR", 0, gpu::Format::Rgba32Float, true}};
    d.varyings = {{"vec4", "vColor"}};
    d.vertexBody = "gl_Position = vec4(POSITION0, 1.0);\nvColor = COLOR0;\n";
    d.pixelBody = "outColor = vColor;\n";
    return d;
}

std::vector<SolidVertex> Rectangle(float left, float top, float right, float bottom, float z,
                                   std::array<float, 4> c)
{
    // Clockwise on the screen, where y grows downwards: top left, top
    // right, bottom right, then top left, bottom right, bottom left.
    const SolidVertex tl{left, top, z, c[0], c[1], c[2], c[3]};
    // The order is clockwise only while `top` is above `bottom` in NDC; swapping the two turns the
    // triangles to face the other way.
    const SolidVertex tr{right, top, z, c[0], c[1], c[2], c[3]};
    const SolidVertex br{right, bottom, z, c[0], c[1], c[2], c[3]};
    const SolidVertex bl{left, bottom, z, c[0], c[1], c[2], c[3]};
    return {tl, tr, br, tl, br, bl};
}

tools::ShaderDescription SampleShader(bool volume)
{
    tools::ShaderDescription d;
    d.name = volume ? "SampleVolume" : "Sample";
    d.inputs = {{"POSITION", 0, gpu::Format::Rgb32Float, false}};
    d.varyings = {{"vec2", "vUv"}};
    d.blocks = {
        {gpu::Stage::Pixel,
         0,
         {{"Lod", tools::ShaderValueType::Float}, {"Slice", tools::ShaderValueType::Float}}}};
    d.textures = {{"TextureMap", gpu::Stage::Pixel, 0, 0, volume}};
    // Vertices 0, 1 and 2 get the corners (0, 0), (2, 0) and (0, 2), which land at (-1, 1), (3, 1)
    // and (-1, -3). That one triangle covers the target, and vUv runs from 0 to 1 across it,
    // starting at the top left.
    d.vertexBody = "vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                   "vUv = corner;\n"
                   "gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);\n";
    d.pixelBody = volume ? "outColor = textureLod(TextureMap, vec3(vUv, Slice), Lod);\n"
                         : "outColor = textureLod(TextureMap, vUv, Lod);\n";
    return d;
}

void GlBedTest::SetUp()
{
    bed = GlTestBed::Shared();
    // This leaves only this function, so an overriding SetUp has to test `bed` itself before using
    // it.
    ASSERT_NE(bed, nullptr) << "no OpenGL 4.5 core context on the test window";
    bed->Context().TakeErrorCount();
}

void GlBedTest::TearDown()
{
    // TearDown also runs after a failed SetUp, when `bed` is still null.
    if (bed)
    {
        EXPECT_EQ(bed->Context().TakeErrorCount(), 0) << "GL errors during the test (see the log)";
        // Nothing of one test stays bound into the next.
        bed->Context().SetTargets(0, nullptr, nullptr);
        bed->Context().SetRasterState(nullptr);
        bed->Context().SetBlendState(nullptr, nullptr, 0xFFFFFFFFu);
        bed->Context().SetDepthState(nullptr, 0);
    }
}

void DrawVertices(gpu::Device& device, gpu::Context& context, const Program& program,
                  const std::vector<SolidVertex>& vertices)
{
    gpu::Ref<gpu::Buffer> buffer =
        MakeVertexBuffer(device, vertices.data(), vertices.size() * sizeof(SolidVertex));
    UseProgram(context, program);
    gpu::Buffer* buffers[1] = {buffer.get()};
    const uint32_t stride = sizeof(SolidVertex);
    const uint32_t offset = 0;
    context.BindVertexBuffers(0, 1, buffers, &stride, &offset);
    context.SetTopology(gpu::Topology::TriangleList);
    context.Draw(static_cast<uint32_t>(vertices.size()), 0);
}

void GlBedTest::DrawSolid(const Program& program, const std::vector<SolidVertex>& vertices)
{
    DrawVertices(bed->Device(), bed->Context(), program, vertices);
}

} // namespace gltest
