/*
 * Turns the tagged records of an effect file into a tree of templates, and later turns that tree
 * into running instances. Reading is mutually recursive: the transform factory picks a type by its
 * tag and calls its Read, whose common part calls the factories again for the nested records. A
 * failure at any depth returns false or null through each caller, and the unique_ptrs free
 * whatever was built so far. Once read, the templates are walked without being changed, for their
 * flags, their readiness and new instance trees.
 */
#include "visfx/TransformObjectBaseTemplate.h"

#include <cstring>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "visfx/Beam.h"
#include "visfx/Billboard.h"
#include "visfx/EffectReadContext.h"
#include "visfx/MovingTransforms.h"
#include "visfx/ObjectEmitter.h"
#include "visfx/Particles.h"
#include "visfx/PlacementTransforms.h"
#include "visfx/Trail.h"

namespace
{

// A render record's smallest size: a tag and the common fields with empty
// curves and strings.
constexpr int32_t kMinRenderRecordBytes = 13;

// Reads four raw bytes and adds a terminator, because the tables are searched with strcmp. A short
// read also marks the reader as failed, so later checks on the reader see it too.
bool ReadTag(BinaryReader& reader, EffectReadContext& context, char (&tag)[5], const char* what)
{
    uint8_t bytes[4] = {};
    if (reader.ReadBytes(bytes, 4) != 4 || reader.Failed())
    {
        reader.MarkFailed();
        return context.Fail(std::string("the file ends inside ") + what + "'s tag");
    }
    std::memcpy(tag, bytes, 4);
    tag[4] = '\0';
    return true;
}

// Makes a bad tag fit for an error message: printable ASCII stays as it is and other bytes become
// a backslash, x and two hex digits. The bytes 41 42 07 9C give AB\x07\x9C.
std::string Printable(const char (&tag)[5])
{
    std::string text;
    for (int i = 0; i < 4; ++i)
    {
        const auto c = static_cast<unsigned char>(tag[i]);
        if (c >= 0x20 && c < 0x7f)
        {
            text += static_cast<char>(c);
        }
        else
        {
            static const char kHex[] = "0123456789ABCDEF";
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return text;
}

// Each record tag with the object it makes.
template <class Base> struct TagMaker
{
    const char* tag;
    std::unique_ptr<Base> (*make)();
};

// Gives each type a plain function with the same signature, so that one table can hold them all.
template <class Base, class Object> std::unique_ptr<Base> Make()
{
    return std::make_unique<Object>();
}

// A new kind needs a row here to be readable, since a tag without a row refuses the file.
// KnownEffectObjectTags lists these same rows, so it needs no separate change.
constexpr TagMaker<TransformObjectBaseTemplate> kTransformMakers[] = {
    {"STAT", &Make<TransformObjectBaseTemplate, StaticTransformTemplate>},
    {"ROOT", &Make<TransformObjectBaseTemplate, RootTransformTemplate>},
    {"OBJE", &Make<TransformObjectBaseTemplate, ObjectEmitterTemplate>},
    {"CIRC", &Make<TransformObjectBaseTemplate, CircularMovementTemplate>},
    {"DROP", &Make<TransformObjectBaseTemplate, DropShadowTemplate>},
    {"NORO", &Make<TransformObjectBaseTemplate, NoRotationTemplate>},
    {"AIMA", &Make<TransformObjectBaseTemplate, AimAtTargetTransformTemplate>},
    {"ATTA", &Make<TransformObjectBaseTemplate, AttachToCameraTemplate>},
    {"RNDT", &Make<TransformObjectBaseTemplate, RandomTransformTemplate>},
    {"SR2T", &Make<TransformObjectBaseTemplate, SourceToTargetMovementTemplate>},
    {"ATCO", &Make<TransformObjectBaseTemplate, AttachToCollisionObjectTemplate>},
    {"ANIT", &Make<TransformObjectBaseTemplate, AnimatedTransformTemplate>},
    {"CONT", &Make<TransformObjectBaseTemplate, ContentFilterTemplate>},
};

constexpr TagMaker<RenderObjectBaseTemplate> kRenderMakers[] = {
    {"BEAM", &Make<RenderObjectBaseTemplate, BeamTemplate>},
    {"BILL", &Make<RenderObjectBaseTemplate, BillboardTemplate>},
    {"LIGH", &Make<RenderObjectBaseTemplate, LightningTemplate>},
    {"PART", &Make<RenderObjectBaseTemplate, ParticlesTemplate>},
    {"RING", &Make<RenderObjectBaseTemplate, RingTemplate>},
    {"TRAI", &Make<RenderObjectBaseTemplate, TrailTemplate>},
    {"TRAB", &Make<RenderObjectBaseTemplate, TrailingBannerTemplate>},
    {"SUNB", &Make<RenderObjectBaseTemplate, SunBeamsTemplate>},
};

// The match is exact and case-sensitive. Null means the tag has no row; the caller reports it, as
// it knows which sort of record was being read.
template <class Base, size_t N>
std::unique_ptr<Base> NewFromTag(const TagMaker<Base> (&makers)[N], const char (&tag)[5])
{
    for (const TagMaker<Base>& maker : makers)
    {
        if (std::strcmp(maker.tag, tag) == 0)
        {
            return maker.make();
        }
    }
    return nullptr;
}

} // namespace

int32_t EffectTagKind(const char* tag)
{
    uint32_t kind = 0;
    for (int i = 3; i >= 0; --i)
    {
        // Going from the last byte to the first leaves the first one lowest, whatever the
        // machine's byte order. STAT is 53 54 41 54 in hex and gives 0x54415453. The cast to
        // uint8_t keeps a byte of 0x80 or more from being sign-extended over the others.
        kind = (kind << 8) | static_cast<uint8_t>(tag[i]);
    }
    return static_cast<int32_t>(kind);
}

std::vector<std::string> KnownEffectObjectTags()
{
    std::vector<std::string> tags;
    for (const auto& maker : kTransformMakers)
    {
        tags.emplace_back(maker.tag);
    }
    for (const auto& maker : kRenderMakers)
    {
        tags.emplace_back(maker.tag);
    }
    return tags;
}

std::unique_ptr<TransformObjectBaseTemplate>
CreateTransformObjectTemplate(BinaryReader& reader, EffectReadContext& context)
{
    char tag[5];
    if (!ReadTag(reader, context, tag, "a transform record"))
    {
        return nullptr;
    }
    std::unique_ptr<TransformObjectBaseTemplate> result = NewFromTag(kTransformMakers, tag);
    if (result == nullptr)
    {
        // Reading on past a record of unknown length would go out of step
        // with the file: the whole file is refused instead.
        context.Fail("unknown transform tag '" + Printable(tag) + "'");
        return nullptr;
    }
    // Checked before Read, because Read is what recurses: this bounds the stack depth that a file
    // can demand.
    if (context.depth >= EffectReadContext::kMaxDepth)
    {
        context.Fail("transform records nested deeper than " +
                     std::to_string(EffectReadContext::kMaxDepth));
        return nullptr;
    }
    ++context.depth;
    const bool read = result->Read(reader, context);
    // Restored before the result is looked at, so success and failure both leave the depth as it
    // was and siblings are measured from the same level.
    --context.depth;
    if (!read || !CheckNotCutShort(reader, context, "a transform record"))
    {
        return nullptr;
    }
    // The kind must be set before the census call below reads it back. Nested records were counted
    // during Read, so children are counted ahead of their parent.
    result->SetTagKind(EffectTagKind(tag));
    CensusCount(CensusCategory::VisualEffectObject, result->GetTagKind());
    return result;
}

std::unique_ptr<RenderObjectBaseTemplate> CreateRenderObjectTemplate(BinaryReader& reader,
                                                                     EffectReadContext& context)
{
    char tag[5];
    if (!ReadTag(reader, context, tag, "a render record"))
    {
        return nullptr;
    }
    std::unique_ptr<RenderObjectBaseTemplate> result = NewFromTag(kRenderMakers, tag);
    if (result == nullptr)
    {
        context.Fail("unknown render tag '" + Printable(tag) + "'");
        return nullptr;
    }
    // The cut-short check is made only after Read has succeeded. Unlike the transform factory,
    // this one leaves the depth counter alone.
    if (!result->Read(reader, context) || !CheckNotCutShort(reader, context, "a render record"))
    {
        return nullptr;
    }
    result->SetTagKind(EffectTagKind(tag));
    CensusCount(CensusCategory::VisualEffectObject, result->GetTagKind());
    return result;
}

bool TransformObjectBaseTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    // The string must still be read, since it moves the reader on to the child count.
    reader.ReadString(); // the name is not kept
    int32_t count = 0;
    // The minimum record size lets an impossible count be refused before the reserve below sets
    // memory aside for it. At 13 bytes a record, 130 bytes left can hold at most ten children.
    if (!ReadRecordCount(reader, context, kMinRecordBytes, count, "a child"))
    {
        return false;
    }
    m_children.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<TransformObjectBaseTemplate> child =
            CreateTransformObjectTemplate(reader, context);
        if (child == nullptr)
        {
            return false;
        }
        m_children.push_back(std::move(child));
    }
    // The same variable is reused for the second count, which follows directly after the last
    // child record.
    if (!ReadRecordCount(reader, context, kMinRenderRecordBytes, count, "a render template"))
    {
        return false;
    }
    m_renderTemplates.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<RenderObjectBaseTemplate> renderTemplate =
            CreateRenderObjectTemplate(reader, context);
        if (renderTemplate == nullptr)
        {
            return false;
        }
        m_renderTemplates.push_back(std::move(renderTemplate));
    }
    return true;
}

uint8_t TransformObjectBaseTemplate::GetFlags() const
{
    uint8_t flags = 0;
    for (const auto& child : m_children)
    {
        // The walk does not look at InstantiatesChildren, so a looping render template below an
        // object emitter is counted as well. With this code the result is 0 or 1.
        flags |= child->GetFlags();
    }
    for (const auto& renderTemplate : m_renderTemplates)
    {
        flags |= renderTemplate->IsLooping() ? 1 : 0;
    }
    return flags;
}

// Stops at the first part that is not ready. A template with no children and no render templates
// is ready at once.
bool TransformObjectBaseTemplate::IsReady() const
{
    for (const auto& child : m_children)
    {
        if (!child->IsReady())
        {
            return false;
        }
    }
    for (const auto& renderTemplate : m_renderTemplates)
    {
        if (!renderTemplate->IsReady())
        {
            return false;
        }
    }
    return true;
}

// The caller owns the returned tree. Null means that this node made no instance, and then nothing
// below it is built either.
TransformObjectBase* TransformObjectBaseTemplate::CreateInstanceTree(uint32_t contentLevel) const
{
    TransformObjectBase* instance = CreateInstance(contentLevel);
    if (instance == nullptr)
    {
        return nullptr;
    }
    // Set before the early return, so a node whose children are not built here still carries the
    // level.
    instance->SetContentLevel(contentLevel);
    if (!InstantiatesChildren())
    {
        return instance;
    }
    for (const auto& child : m_children)
    {
        // A child that yields null is ignored by AddChild, so it is left out while its siblings
        // are still added. A child beyond the fourth is built in full and then deleted there, so
        // the order in the file decides which ones stay.
        instance->AddChild(child->CreateInstanceTree(contentLevel));
    }
    for (const auto& renderTemplate : m_renderTemplates)
    {
        instance->AddRenderObject(renderTemplate->CreateInstance());
    }
    return instance;
}
