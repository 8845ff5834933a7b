#pragma once
// A ".procedural" file (template type 6): an authored recipe of elements that
// dresses a path with scenery. It is read once by the template loader and
// shared by every run; a run is started by a scene element of kind
// procedural and by the lane pieces, each with its own context.
//
// File: the template's base int32, a template version byte (0 or 1), a list
// version byte (0 or 1), an int32 root count, then that many element records.
// An element record: int32 record version (at most 1), int32 type id, the
// kind's body (starting with its own int32 version), int32 child count and
// the child records. A version byte above 1 leaves the template without a
// list. A refused element record ends the read of the file there (see
// RecordReadState.h); a count that cannot fit in the bytes left fails the
// reader, and with it the whole file.
#include <cstdint>
#include <memory>

#include "game/objects/GameTemplate.h"
#include "game/procedural/ProceduralElement.h"

class ProceduralTemplate : public GameTemplate
{
public:
    static constexpr int32_t kMaxVersion = 1;
    static constexpr int32_t kMaxListVersion = 1;
    static constexpr int32_t kMaxRecordVersion = 1;

    ProceduralTemplate();
    ~ProceduralTemplate() override;

    int32_t GetType() const override { return TemplateType::Procedural; }
    // Every root element's preload tree, in order; nothing without a list.
    void CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                         ITemplateLoader* loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // The root elements, or null when the file gave no list.
    const ProceduralElementList* GetElements() const { return m_elements.get(); }
    // Runs the root list (nothing without one).
    void Execute(ProceduralContext& context, IProceduralResult& result) const;

private:
    std::unique_ptr<ProceduralElementList> m_elements;
};

// A new element of the kind with its defaults, or null for an id outside the
// table.
std::unique_ptr<ProceduralElement> CreateProceduralElement(int32_t type);
// One element record with its subtree; null when the record is refused
// (which stops the state) or the state has stopped already.
std::unique_ptr<ProceduralElement> ReadProceduralElement(BinaryReader& reader,
                                                         RecordReadState& state);
// The list version byte, the root count and the root records; null when the
// list version is above 1.
std::unique_ptr<ProceduralElementList> ReadProceduralElementList(BinaryReader& reader,
                                                                 RecordReadState& state);

// Template kind 6 with the template factory; called once at start-up.
void RegisterProceduralTemplateKind();
