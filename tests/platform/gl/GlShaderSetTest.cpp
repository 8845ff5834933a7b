// Every shader file the engine ships compiles on the OpenGL backend, its
// vertex elements make a layout for its vertex stage, and the driver puts
// every value and texture where the file's reflection records say: the
// std140 offset, the block's binding and size, the texture's unit.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "GlTestShaders.h"
#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "platform/gl/GlObjects.h"
#include "resources/ShaderProgram.h"
#include "support/TestPaths.h"

namespace gltest
{
namespace
{

using GlShaderSetTest = GlBedTest;

// One active uniform as the linked GL program reports it, block members and samplers alike. A
// field that does not apply keeps its default: `blockBinding` stays -1 for a uniform in no block,
// and `unit` stays -1 for one that is no sampler.
struct DriverUniform
{
    std::string name; // without an array's "[0]"
    GLint offset = -1;
    GLint arraySize = 1;
    GLint arrayStride = 0;
    GLint blockBinding = -1;
    GLint blockSize = 0;
    GLint unit = -1; // samplers
    bool isSampler = false;
};

bool IsSamplerType(GLint type)
{
    // Only these two sampler types count. A sampler of another type would keep unit -1 and fail
    // the texture checks of the test below.
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_3D;
}

std::vector<DriverUniform> UniformsOf(GLuint program)
{
    std::vector<DriverUniform> uniforms;
    GLint count = 0;
    // This interface lists only active uniforms. GL treats all members of a std140 block as
    // active, so a member that the shader never reads is still found here.
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256] = {};
        glGetProgramResourceName(program, GL_UNIFORM, static_cast<GLuint>(i), sizeof(name), nullptr,
                                 name);
        // The results come back in the order of the request, so `values` is read by position: 0
        // offset, 1 array size, 2 array stride, 3 block index, 4 type, 5 location.
        const GLenum props[] = {GL_OFFSET,      GL_ARRAY_SIZE, GL_ARRAY_STRIDE,
                                GL_BLOCK_INDEX, GL_TYPE,       GL_LOCATION};
        GLint values[6] = {};
        glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(i), 6, props, 6, nullptr,
                               values);
        DriverUniform uniform;
        uniform.name = name;
        // GL names an array after its first element, while the tables hash the bare name:
        // "Weights[0]" (10 characters) is cut to "Weights" (7). The size test keeps the start
        // position of the comparison from wrapping below zero.
        if (uniform.name.size() > 3 && uniform.name.compare(uniform.name.size() - 3, 3, "[0]") == 0)
        {
            uniform.name.resize(uniform.name.size() - 3);
        }
        uniform.offset = values[0];
        uniform.arraySize = values[1];
        uniform.arrayStride = values[2];
        uniform.isSampler = IsSamplerType(values[4]);
        // The block index is -1 for a uniform outside any block. Otherwise it selects an entry of
        // the GL_UNIFORM_BLOCK interface; it is not the binding point, which needs this second
        // query.
        if (values[3] >= 0)
        {
            const GLenum blockProps[] = {GL_BUFFER_BINDING, GL_BUFFER_DATA_SIZE};
            GLint block[2] = {};
            glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(values[3]), 2,
                                   blockProps, 2, nullptr, block);
            uniform.blockBinding = block[0];
            uniform.blockSize = block[1];
        }
        if (uniform.isSampler)
        {
            // The value of a sampler uniform is the texture unit it reads from. The query names
            // the program, so the program need not be in use.
            glGetUniformiv(program, values[5], &uniform.unit);
        }
        uniforms.push_back(uniform);
    }
    return uniforms;
}

std::vector<uint8_t> GlShaderSetReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators skip no whitespace, so the bytes arrive unchanged. A file that
    // cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes one file at a time through reading, compiling, layout and reflection. The tables and the
// driver are compared in both directions: what a table lists must be in the GLSL, and what the
// GLSL has must be in a table. A failed ASSERT ends the whole test, so the files after it are not
// looked at.
TEST_F(GlShaderSetTest, EveryShippedShaderCompilesAndMatchesItsTables)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(fjtest::ShaderDir()))
    {
        ++files;
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        const std::vector<uint8_t> bytes = GlShaderSetReadFile(entry.path());
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        // The leading integer is consumed here, before `Read` takes the program from the same
        // stream. `AtEnd` then shows that no bytes are left over.
        ASSERT_EQ(reader.ReadInt32(), 1);
        ShaderProgram program;
        ASSERT_TRUE(program.Read(reader));
        ASSERT_EQ(program.kind, 1u);
        EXPECT_TRUE(reader.AtEnd());

        auto vertex =
            bed->Device().NewVertexShader(program.vertexCode.data(), program.vertexCode.size());
        auto pixel =
            bed->Device().NewPixelShader(program.pixelCode.data(), program.pixelCode.size());
        ASSERT_TRUE(vertex && pixel) << "a stage does not compile (see the log)";
        std::vector<gpu::VertexElement> elements;
        for (const ShaderInputElement& input : program.inputElements)
        {
            gpu::VertexElement element;
            element.semantic = input.semanticName.c_str();
            element.semanticIndex = static_cast<uint32_t>(input.semanticIndex);
            element.format = static_cast<gpu::Format>(input.format);
            elements.push_back(element);
        }
        EXPECT_TRUE(
            bed->Device().NewVertexLayout(elements.data(), static_cast<uint32_t>(elements.size()),
                                          program.vertexCode.data(), program.vertexCode.size()))
            << "the vertex elements do not feed the vertex stage";

        // The stages are separate GL programs, so the uniforms are queried per stage and only the
        // table entries of that stage are compared with them.
        const std::map<ShaderStage, GLuint> programs = {
            {kShaderStageVertex, static_cast<gpu::GlVertexShader*>(vertex.get())->GetProgram()},
            {kShaderStagePixel, static_cast<gpu::GlPixelShader*>(pixel.get())->GetProgram()}};
        for (const auto& [stage, glProgram] : programs)
        {
            const std::vector<DriverUniform> uniforms = UniformsOf(glProgram);
            // The tables carry name hashes and no names, so a driver uniform is found by hashing
            // its name the same way. The pointer refers into `uniforms` and is valid only within
            // this pass of the stage loop.
            auto find = [&](uint32_t hash) -> const DriverUniform*
            {
                for (const DriverUniform& uniform : uniforms)
                {
                    if (HashName(uniform.name.c_str()) == hash)
                    {
                        return &uniform;
                    }
                }
                return nullptr;
            };
            for (const ShaderConstantBufferDesc& buffer : program.constantBuffers)
            {
                if (buffer.stage != stage)
                {
                    continue;
                }
                // Each stage owns a run of 16 binding points, counted from stage value 1. Register
                // 3 of the stage with value 2 is expected at 16 * (2 - 1) + 3 = 19.
                const GLint binding =
                    static_cast<GLint>(16 * (static_cast<int>(stage) - 1) + buffer.registerIndex);
                for (const ShaderVariableDesc& variable : buffer.variables)
                {
                    const DriverUniform* uniform = find(variable.nameHash);
                    // Fatal, because the lines below dereference the result.
                    ASSERT_NE(uniform, nullptr) << "a table variable (hash " << variable.nameHash
                                                << ") is not in the stage's GLSL";
                    SCOPED_TRACE(uniform->name);
                    EXPECT_EQ(uniform->offset, variable.offset);
                    EXPECT_EQ(uniform->blockBinding, binding);
                    EXPECT_EQ(uniform->blockSize, buffer.size);
                    // An array covers its stride times its length.
                    if (uniform->arrayStride > 0)
                    {
                        // With a stride of 16 and a length of 4, the table must say 64 bytes. A
                        // plain variable reports stride 0 and skips this check.
                        EXPECT_EQ(uniform->arrayStride * uniform->arraySize, variable.size);
                    }
                    // Not an equality, because other members or padding may follow the variable
                    // within the block.
                    EXPECT_LE(variable.offset + variable.size, buffer.size);
                }
            }
            for (const ShaderResourceBinding& texture : program.textureBindings)
            {
                if (texture.stage != stage)
                {
                    continue;
                }
                const DriverUniform* uniform = find(texture.nameHash);
                ASSERT_NE(uniform, nullptr) << "a texture of the table is not sampled";
                EXPECT_TRUE(uniform->isSampler) << uniform->name;
                // Texture units are split between the stages like the buffer bindings, 16 to a
                // stage.
                EXPECT_EQ(uniform->unit, static_cast<GLint>(16 * (static_cast<int>(stage) - 1) +
                                                            texture.registerIndex))
                    << uniform->name;
            }
            // Nothing in the GLSL that the tables do not know of.
            for (const DriverUniform& uniform : uniforms)
            {
                bool known = false;
                for (const ShaderConstantBufferDesc& buffer : program.constantBuffers)
                {
                    for (const ShaderVariableDesc& variable : buffer.variables)
                    {
                        // The stage is compared too, since a name listed only for the other stage
                        // does not account for this uniform.
                        known |= buffer.stage == stage &&
                                 variable.nameHash == HashName(uniform.name.c_str());
                    }
                }
                for (const ShaderResourceBinding& texture : program.textureBindings)
                {
                    known |= texture.stage == stage &&
                             texture.nameHash == HashName(uniform.name.c_str());
                }
                EXPECT_TRUE(known) << uniform.name << " is in the GLSL but in no table";
            }
        }
    }
    // The exact count catches a shader directory that is empty or incomplete, for which the loop
    // alone would pass. It has to change whenever a file is added or removed.
    EXPECT_EQ(files, 25);
}

} // namespace
} // namespace gltest
