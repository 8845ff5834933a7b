/*
 * Generates the GLSL and the binary records of a shader from one ShaderDescription.
 * CheckDescription has to accept a description first, since the later functions use its formats,
 * names and registers without testing them again. BuildShaderFile wraps the record made by
 * BuildProgram, which calls BuildStageCode once per stage, and that in turn puts the text from
 * GenerateStageText into a container. The text and the records are made by separate loops over the
 * same lists, so a change to which entries are skipped, or to how locations are counted, has to be
 * made in both.
 */
#include "tools/ShaderBuilder.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "platform/gl/ShaderContainer.h"

namespace tools
{

namespace
{

// Bounds block registers, texture registers and sampler slots alike. By the binding rule in the
// header, a register past the limit would take a binding that belongs to the next stage.
constexpr uint32_t kSlots = gpu::ShaderContainer::kSlotsPerStage;

// What a value type is called in GLSL, with its std140 size and base alignment in bytes when it
// stands outside an array.
struct TypeFacts
{
    const char* glsl;
    uint32_t size;
    uint32_t alignment;
};

TypeFacts FactsOf(ShaderValueType type)
{
    // With no default label, a compiler can warn when a new enumerator has no case here. The
    // return below the switch serves only values outside the enumeration.
    switch (type)
    {
    case ShaderValueType::Float:
        return {"float", 4, 4};
    case ShaderValueType::Int:
        return {"int", 4, 4};
    case ShaderValueType::Vec2:
        return {"vec2", 8, 8};
    case ShaderValueType::Vec3:
        // Size and alignment differ here: a vec3 at offset 0 ends at 12, so a float after it takes
        // offset 12 and shares its 16 bytes.
        return {"vec3", 12, 16};
    case ShaderValueType::Vec4:
        return {"vec4", 16, 16};
    case ShaderValueType::Mat4:
        return {"mat4", 64, 16};
    }
    return {"float", 4, 4};
}

// Rounds up to the next multiple of `to`, which must not be zero. With 16, 20 becomes 35 / 16 * 16
// = 32, while 32 stays 32.
uint32_t RoundUp(uint32_t value, uint32_t to)
{
    return (value + to - 1) / to * to;
}

// The GLSL type an attribute of a vertex format reads as; null for a format
// no attribute takes.
const char* AttributeType(gpu::Format format)
{
    switch (format)
    {
    case gpu::Format::Rgba32Float:
    case gpu::Format::Rgba16Float:
    case gpu::Format::Rgba8Unorm:
    case gpu::Format::Bgra8Unorm:
        return "vec4";
    case gpu::Format::Rgb32Float:
        return "vec3";
    case gpu::Format::Rg32Float:
    case gpu::Format::Rg16Float:
        return "vec2";
    case gpu::Format::R32Float:
    case gpu::Format::R16Float:
        return "float";
    case gpu::Format::Rgba8Uint:
        return "uvec4";
    case gpu::Format::R32Uint:
    case gpu::Format::R16Uint:
        return "uint";
    default:
        return nullptr;
    }
}

bool IsIdentifier(const std::string& name)
{
    // Names starting with gl_ are reserved by GLSL. compare() stops at the end of a shorter name,
    // and the casts are needed because the cctype functions are undefined for negative char
    // values.
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) ||
        name.compare(0, 3, "gl_") == 0)
    {
        return false;
    }
    return std::all_of(name.begin(), name.end(),
                       [](char c)
                       { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Integer varyings cannot be interpolated.
bool IsIntegerType(const std::string& type)
{
    return type == "int" || type == "uint" || type.compare(0, 4, "ivec") == 0 ||
           type.compare(0, 4, "uvec") == 0;
}

// Returns a reference into the description, so the result must not outlive it. An empty string
// here is what BuildStageCode takes as a missing stage.
const std::string& BodyOf(const ShaderDescription& d, gpu::Stage stage)
{
    switch (stage)
    {
    case gpu::Stage::Vertex:
        return d.vertexBody;
    case gpu::Stage::Pixel:
        return d.pixelBody;
    case gpu::Stage::Compute:
        return d.computeBody;
    }
    return d.vertexBody;
}

const std::string& FunctionsOf(const ShaderDescription& d, gpu::Stage stage)
{
    switch (stage)
    {
    case gpu::Stage::Vertex:
        return d.vertexFunctions;
    case gpu::Stage::Pixel:
        return d.pixelFunctions;
    case gpu::Stage::Compute:
        return d.computeFunctions;
    }
    return d.vertexFunctions;
}

// Part of the generated block name, so that equal registers in two stages still give different
// names: register 2 of the pixel stage becomes PixelConstants2.
const char* StagePrefix(gpu::Stage stage)
{
    switch (stage)
    {
    case gpu::Stage::Vertex:
        return "Vertex";
    case gpu::Stage::Pixel:
        return "Pixel";
    case gpu::Stage::Compute:
        return "Compute";
    }
    return "Vertex";
}

// Indents every line of a hand-written block by four blanks.
std::string Indented(const std::string& text)
{
    std::ostringstream out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        // Blank lines get no trailing blanks. The last line gets a line end even if the text lacks
        // one, which puts the closing brace of main() on its own line.
        out << (line.empty() ? "" : "    ") << line << "\n";
    }
    return out.str();
}

} // namespace

// Places the values in order, each at the first offset its alignment allows. A float, a vec3 and a
// float[3] land at 0, 16 and 32: the vec3 ends at 28, and the array covers 3 x 16 = 48 bytes, for
// a block size of 80. The result has one entry per value at the same index, which BuildProgram
// relies on.
ShaderBlockLayout LayoutStd140(const std::vector<ShaderValue>& values)
{
    ShaderBlockLayout layout;
    uint32_t offset = 0;
    for (const ShaderValue& value : values)
    {
        const TypeFacts facts = FactsOf(value.type);
        ShaderValueLayout entry;
        if (value.arrayCount > 0)
        {
            // Array elements are aligned (and strided) to 16 bytes.
            const uint32_t stride = RoundUp(facts.size, 16);
            entry.offset = RoundUp(offset, 16);
            entry.size = stride * value.arrayCount;
        }
        else
        {
            entry.offset = RoundUp(offset, facts.alignment);
            entry.size = facts.size;
        }
        offset = entry.offset + entry.size;
        layout.values.push_back(entry);
    }
    layout.size = RoundUp(offset, 16);
    return layout;
}

// Stops at the first problem and returns it as a message starting with the shader's name. An empty
// string means the description passed.
std::string CheckDescription(const ShaderDescription& d)
{
    const bool compute = !d.computeBody.empty();
    // The first test refuses a description with no body at all, and a compute body next to a
    // vertex or pixel body. The second refuses a vertex body without a pixel body and the reverse.
    if (compute != (d.vertexBody.empty() && d.pixelBody.empty()) ||
        (!compute && (d.vertexBody.empty() || d.pixelBody.empty())))
    {
        return d.name + ": a shader has a vertex and a pixel stage, or only a compute stage";
    }
    // One set of names per stage, indexed by the stage's value minus one. Block values, textures,
    // vertex inputs and varyings share a set because they all become global names in the same GLSL
    // text.
    std::set<std::string> names[3];
    auto declare = [&](gpu::Stage stage, const std::string& name) -> std::string
    {
        if (!IsIdentifier(name))
        {
            return d.name + ": '" + name + "' is no GLSL name";
        }
        if (!names[static_cast<int>(stage) - 1].insert(name).second)
        {
            return d.name + ": '" + name + "' is declared twice in one stage";
        }
        return {};
    };
    std::set<std::pair<int, uint32_t>> blockRegisters;
    for (const ShaderBlock& block : d.blocks)
    {
        // The range is tested first, so only valid registers enter the set. The key includes the
        // stage, so two stages may both use register 0.
        if (block.registerIndex >= kSlots ||
            !blockRegisters.insert({static_cast<int>(block.stage), block.registerIndex}).second)
        {
            return d.name + ": a constant buffer register is out of range or used twice";
        }
        for (const ShaderValue& value : block.values)
        {
            if (std::string error = declare(block.stage, value.name); !error.empty())
            {
                return error;
            }
        }
    }
    // Kept apart from the block registers, as OpenGL numbers texture units and uniform block
    // bindings separately; a block and a texture of one stage may share a register. Only the
    // texture register goes into the set, so several textures can name the same sampler slot.
    std::set<std::pair<int, uint32_t>> textureRegisters;
    for (const ShaderTexture& texture : d.textures)
    {
        if (texture.registerIndex >= kSlots || texture.samplerSlot >= kSlots ||
            !textureRegisters.insert({static_cast<int>(texture.stage), texture.registerIndex})
                 .second)
        {
            return d.name + ": a texture register or sampler slot is out of range or used twice";
        }
        if (std::string error = declare(texture.stage, texture.name); !error.empty())
        {
            return error;
        }
    }
    std::set<std::pair<std::string, uint32_t>> semantics;
    for (const ShaderInput& input : d.inputs)
    {
        // Inputs that are not read are tested as well, because BuildProgram records them too.
        if (!AttributeType(input.format) || input.semantic.empty() ||
            !semantics.insert({input.semantic, input.semanticIndex}).second)
        {
            return d.name + ": vertex input " + input.GlslName() +
                   " has no attribute format or is given twice";
        }
        // An input that is not read never reaches the GLSL, so its name stays free for other
        // declarations.
        if (input.read)
        {
            if (std::string error = declare(gpu::Stage::Vertex, input.GlslName()); !error.empty())
            {
                return error;
            }
        }
    }
    for (const ShaderVarying& varying : d.varyings)
    {
        // A varying is an output of one stage and an input of the other under the same name, so it
        // must be free in both.
        for (gpu::Stage stage : {gpu::Stage::Vertex, gpu::Stage::Pixel})
        {
            if (std::string error = declare(stage, varying.name); !error.empty())
            {
                return error;
            }
        }
    }
    return {};
}

// Writes declarations first, then helper functions, then main(). AttributeType is streamed without
// a null test, so every input that is read needs a format CheckDescription accepts.
std::string GenerateStageText(const ShaderDescription& d, gpu::Stage stage)
{
    std::ostringstream glsl;
    // GLSL allows only comments and white space before the version directive, so nothing else may
    // be written ahead of it.
    glsl << "#version 450 core\n";
    glsl << "// " << d.name << ": declarations generated by fjshaders from the shader's "
         << "description.\n";
    if (stage == gpu::Stage::Vertex)
    {
        glsl << "out gl_PerVertex\n{\n    vec4 gl_Position;\n};\n";
    }
    if (stage == gpu::Stage::Compute)
    {
        glsl << "layout(local_size_x = 1) in;\n";
    }
    for (const ShaderBlock& block : d.blocks)
    {
        // GLSL does not allow a block without members. BuildProgram skips the same blocks, so none
        // is recorded that the text lacks.
        if (block.stage != stage || block.values.empty())
        {
            continue;
        }
        glsl << "layout(std140, row_major, binding = "
             << gpu::ShaderContainer::BindingOf(stage, block.registerIndex) << ") uniform "
             << StagePrefix(stage) << "Constants" << block.registerIndex << "\n{\n";
        for (const ShaderValue& value : block.values)
        {
            glsl << "    " << FactsOf(value.type).glsl << " " << value.name;
            if (value.arrayCount > 0)
            {
                glsl << "[" << value.arrayCount << "]";
            }
            glsl << ";\n";
        }
        glsl << "};\n";
    }
    for (const ShaderTexture& texture : d.textures)
    {
        if (texture.stage == stage)
        {
            glsl << "layout(binding = "
                 << gpu::ShaderContainer::BindingOf(stage, texture.registerIndex) << ") uniform "
                 << (texture.volume ? "sampler3D " : "sampler2D ") << texture.name << ";\n";
        }
    }
    if (stage == gpu::Stage::Vertex)
    {
        // Counts only the inputs that are read: with POSITION0 read, NORMAL0 not read and
        // TEXCOORD0 read, the locations are 0 and 1. BuildStageCode has to count the same way, or
        // attributes would be fed from the wrong elements.
        uint32_t location = 0;
        for (const ShaderInput& input : d.inputs)
        {
            if (input.read)
            {
                glsl << "layout(location = " << location++ << ") in " << AttributeType(input.format)
                     << " " << input.GlslName() << ";\n";
            }
        }
    }
    if (stage != gpu::Stage::Compute)
    {
        const char* direction = stage == gpu::Stage::Vertex ? "out" : "in";
        // Both stages number the varyings by their place in the same list, which is how an output
        // finds its input.
        for (size_t i = 0; i < d.varyings.size(); ++i)
        {
            glsl << "layout(location = " << i << ") "
                 << (IsIntegerType(d.varyings[i].type) ? "flat " : "") << direction << " "
                 << d.varyings[i].type << " " << d.varyings[i].name << ";\n";
        }
    }
    if (stage == gpu::Stage::Pixel)
    {
        glsl << "layout(location = 0) out vec4 outColor;\n";
    }
    // Goes in unchanged, after the declarations, so that helper functions can use the uniforms,
    // inputs and varyings too.
    glsl << FunctionsOf(d, stage);
    glsl << "void main()\n{\n" << Indented(BodyOf(d, stage)) << "}\n";
    return glsl.str();
}

// Packs the stage's text with the tables that tie locations to semantics and texture registers to
// sampler slots.
std::vector<uint8_t> BuildStageCode(const ShaderDescription& d, gpu::Stage stage)
{
    if (BodyOf(d, stage).empty())
    {
        return {};
    }
    gpu::ShaderContainer container;
    container.stage = stage;
    if (stage == gpu::Stage::Vertex)
    {
        // Follows the numbering in GenerateStageText, so each semantic is recorded with the
        // location its declaration has.
        uint8_t location = 0;
        for (const ShaderInput& input : d.inputs)
        {
            if (input.read)
            {
                container.inputs.push_back(
                    {location++, static_cast<uint8_t>(input.semanticIndex), input.semantic});
            }
        }
    }
    for (const ShaderTexture& texture : d.textures)
    {
        if (texture.stage == stage)
        {
            // The casts lose nothing, as CheckDescription keeps both numbers below kSlots.
            container.textures.push_back({static_cast<uint8_t>(texture.registerIndex),
                                          static_cast<uint8_t>(texture.samplerSlot),
                                          texture.volume ? gpu::ShaderContainer::kDimension3D
                                                         : gpu::ShaderContainer::kDimension2D});
        }
    }
    container.text = GenerateStageText(d, stage);
    return container.Write();
}

// Collects state, stage code and reflection records. A stage without a body leaves its code empty,
// so a drawing shader has no compute code and a compute shader has only that.
formats::ShaderProgramDesc BuildProgram(const ShaderDescription& d)
{
    formats::ShaderProgramDesc program;
    program.kind = 1;
    program.stateVersion = 1;
    program.blendEnable = d.state.blendEnable;
    program.srcBlend = d.state.srcBlend;
    program.destBlend = d.state.destBlend;
    program.depthTest = d.state.depthTest;
    program.depthWrite = d.state.depthWrite;
    program.cullMode = d.state.cullMode;
    program.vertexCode = BuildStageCode(d, gpu::Stage::Vertex);
    program.pixelCode = BuildStageCode(d, gpu::Stage::Pixel);
    program.computeCode = BuildStageCode(d, gpu::Stage::Compute);
    program.inputs.clear();
    // Takes every input, read or not, in the order of the vertex, since leaving one out would
    // shift the offsets of those after it.
    for (const ShaderInput& input : d.inputs)
    {
        program.inputs.push_back({input.semantic, static_cast<int32_t>(input.semanticIndex),
                                  static_cast<uint32_t>(input.format)});
    }
    for (const ShaderBlock& block : d.blocks)
    {
        if (block.values.empty())
        {
            continue;
        }
        // The same values in the same order as in the generated block, so these offsets hold for
        // the std140 layout declared there.
        const ShaderBlockLayout layout = LayoutStd140(block.values);
        formats::ShaderBufferDesc buffer;
        buffer.registerIndex = static_cast<int32_t>(block.registerIndex);
        buffer.size = static_cast<int32_t>(layout.size);
        buffer.stage = static_cast<uint8_t>(block.stage);
        for (size_t i = 0; i < block.values.size(); ++i)
        {
            buffer.variables.push_back({block.values[i].name,
                                        static_cast<int32_t>(layout.values[i].offset),
                                        static_cast<int32_t>(layout.values[i].size)});
        }
        program.buffers.push_back(std::move(buffer));
    }
    for (const ShaderTexture& texture : d.textures)
    {
        program.textures.push_back({texture.name, static_cast<int32_t>(texture.registerIndex),
                                    static_cast<uint8_t>(texture.stage), texture.tag});
    }
    return program;
}

std::vector<uint8_t> BuildShaderFile(const ShaderDescription& d)
{
    return formats::WriteShaderFile({BuildProgram(d)});
}

} // namespace tools
