#pragma once
// The templates of an effect's transform nodes, as read from a visual-effect
// file, and the two factories that build templates from the four-character
// tags of the file's records.
//
// A transform record: the tag (4 bytes, as characters in file order), the
// kind's own fields, then the common part: a name (dropped), a count and
// that many child transform records, a count and that many render records.
// A render record: the tag, the kind's own fields, then the common render
// fields (RenderObjectBase.h). All multi-byte numbers are big-endian.
//
// Refusals: an unknown tag, a record cut short, a count whose records could
// not fit in the bytes left, or nesting deeper than EffectReadContext's
// limit refuse the whole file (the factories return null and the reason is
// in the context). Counts of 0 or less read no records.
//
// Instance trees: CreateInstanceTree builds one transform object per
// template and one render object per render template. A node takes at most
// 4 children and 10 render objects; later ones are dropped. A content
// filter whose mask misses the content level leaves its subtree out, and an
// object emitter's own children and render templates are made only for the
// objects it emits.
//
// Templates are read once with their effect resource and never change.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "visfx/RenderObjectBase.h"

class BinaryReader;
class TransformObjectBase;
struct EffectReadContext;

class TransformObjectBaseTemplate
{
public:
    // The smallest record: a tag, an empty name and two counts.
    static constexpr int32_t kMinRecordBytes = 13;

    TransformObjectBaseTemplate() = default;
    virtual ~TransformObjectBaseTemplate() = default;
    TransformObjectBaseTemplate(const TransformObjectBaseTemplate&) = delete;
    TransformObjectBaseTemplate& operator=(const TransformObjectBaseTemplate&) = delete;

    // Kinds read their own fields and then call this for the common part
    // (the name, the children and the render templates). False refuses.
    virtual bool Read(BinaryReader& reader, EffectReadContext& context);
    // A new instance of the kind, or null (no pool block, or a content
    // filter that excludes this level).
    virtual TransformObjectBase* CreateInstance(uint32_t contentLevel) const = 0;
    // False only for object emitters.
    virtual bool InstantiatesChildren() const { return true; }

    // Non-zero when a looping render template sits anywhere in the tree.
    uint8_t GetFlags() const;
    // Every render template of the tree is ready (RenderObjectBase.h).
    bool IsReady() const;
    // The instance tree for a content level, or null when the root itself is
    // left out.
    TransformObjectBase* CreateInstanceTree(uint32_t contentLevel) const;

    const std::vector<std::unique_ptr<TransformObjectBaseTemplate>>& GetChildren() const
    {
        return m_children;
    }
    const std::vector<std::unique_ptr<RenderObjectBaseTemplate>>& GetRenderTemplates() const
    {
        return m_renderTemplates;
    }
    // The record's tag as EffectTagKind numbers it, for the census.
    int32_t GetTagKind() const { return m_tagKind; }
    void SetTagKind(int32_t kind) { m_tagKind = kind; }

private:
    std::vector<std::unique_ptr<TransformObjectBaseTemplate>> m_children;
    std::vector<std::unique_ptr<RenderObjectBaseTemplate>> m_renderTemplates;
    int32_t m_tagKind = 0;
};

// The tag's four bytes as one number, the first byte lowest: how a census
// names an effect object's kind.
int32_t EffectTagKind(const char* tag);
// Every record tag an effect file may use, transforms first.
std::vector<std::string> KnownEffectObjectTags();

// Reads one transform record (tag first); null refuses the file.
std::unique_ptr<TransformObjectBaseTemplate>
CreateTransformObjectTemplate(BinaryReader& reader, EffectReadContext& context);
// Reads one render record (tag first); null refuses the file.
std::unique_ptr<RenderObjectBaseTemplate> CreateRenderObjectTemplate(BinaryReader& reader,
                                                                     EffectReadContext& context);
