/*
 * Loads an authored element tree from a binary stream and later hands it to runs. Loading checks
 * the template version byte, then reads the root list, whose records build their own children by
 * recursion. One RecordReadState travels through the whole recursion, so a refusal at any depth
 * ends each enclosing loop while what was already built is kept. Executing and preloading walk the
 * finished list and place or collect nothing when there is none. Registration supplies the
 * factory, so it has to come before a template of this kind is created through it.
 */
#include "game/procedural/ProceduralTemplate.h"

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/Log.h"
#include "game/procedural/LaneMeshElement.h"
#include "game/procedural/PlacementElements.h"
#include "game/procedural/RecordReadState.h"
#include "game/procedural/StructuralElements.h"

namespace
{

// Record version, type id, body version and child count.
constexpr int64_t kMinElementRecordBytes = 16;

// Reads the int32 count of records that follow; a count the bytes left cannot
// hold fails the reader. A count of 0 or below reads nothing.
int32_t ReadRecordCount(BinaryReader& reader, RecordReadState& state, const char* what)
{
    const int32_t count = reader.ReadInt32();
    // Checked before any element is allocated, so a corrupt count cannot drive a long loop: 3
    // records need at least 48 bytes, so with 40 left the count is refused. Returning 0 keeps the
    // caller's loop from starting.
    if (count > 0 && !reader.CountFits(count, kMinElementRecordBytes))
    {
        Log(kLogAlways, kLogGame, "%s: %d %s do not fit in the %lld bytes left",
            state.GetSource().c_str(), count, what, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return 0;
    }
    // A negative count comes back unchanged; the callers' loops start at 0 and so do not run for
    // it.
    return count;
}

std::unique_ptr<GameTemplate> CreateProceduralTemplate()
{
    return std::make_unique<ProceduralTemplate>();
}

} // namespace

ProceduralTemplate::ProceduralTemplate() = default;
ProceduralTemplate::~ProceduralTemplate() = default;

void ProceduralTemplate::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                         ITemplateLoader* loader) const
{
    if (!m_elements)
    {
        return;
    }
    for (const auto& element : *m_elements)
    {
        element->CollectPreloadsTree(batch, buffer, loader);
    }
}

void ProceduralTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    GameTemplate::Load(reader, loader);
    // Dropped first, so a template loaded again with a refused version ends up without a list
    // instead of keeping the old one.
    m_elements.reset();
    if (reader.ReadByte() > kMaxVersion)
    {
        return;
    }
    // Lives for this one read, so nesting depth and a stop never carry over to another file.
    RecordReadState state(GetFileName());
    m_elements = ReadProceduralElementList(reader, state);
}

void ProceduralTemplate::Execute(ProceduralContext& context, IProceduralResult& result) const
{
    // Counted even when the template has no list.
    CensusRun(CensusCategory::TemplateKind, TemplateType::Procedural);
    if (m_elements)
    {
        ExecuteProceduralElementList(*m_elements, context, result);
    }
}

std::unique_ptr<ProceduralElement> CreateProceduralElement(int32_t type)
{
    switch (type)
    {
    case ProceduralElementType::Folder:
        return std::make_unique<FolderElement>();
    case ProceduralElementType::Repeat:
        return std::make_unique<RepeatElement>();
    case ProceduralElementType::AlwaysAimUp:
        return std::make_unique<AlwaysAimUpElement>();
    case ProceduralElementType::OnlyAtStart:
        return std::make_unique<OnlyAtStartElement>();
    case ProceduralElementType::OnlyAtEnd:
        return std::make_unique<OnlyAtEndElement>();
    case ProceduralElementType::InBetween:
        return std::make_unique<InBetweenElement>();
    case ProceduralElementType::Transform:
        return std::make_unique<TransformElement>();
    case ProceduralElementType::RandomTransform:
        return std::make_unique<RandomTransformElement>();
    case ProceduralElementType::Random:
        return std::make_unique<RandomElement>();
    case ProceduralElementType::PlacePuppet:
        return std::make_unique<PlacePuppetElement>();
    case ProceduralElementType::PlaceImage:
        return std::make_unique<PlaceImageElement>();
    case ProceduralElementType::PlaceModel:
        return std::make_unique<PlaceModelElement>();
    case ProceduralElementType::TilingTexture:
        return std::make_unique<TilingTextureElement>();
    case ProceduralElementType::LaneMesh:
        return std::make_unique<LaneMeshElement>();
    default:
        return nullptr;
    }
}

std::unique_ptr<ProceduralElement> ReadProceduralElement(BinaryReader& reader,
                                                         RecordReadState& state)
{
    // Built before the checks so that this record's depth is counted and given back on every
    // return; each recursive call below adds one more.
    const RecordReadState::Nesting nesting(state);
    if (state.Stopped() || !nesting.Allowed() || reader.Failed())
    {
        return nullptr;
    }
    const int32_t version = reader.ReadInt32();
    if (version > ProceduralTemplate::kMaxRecordVersion)
    {
        state.Stop("procedural element record version", version);
        return nullptr;
    }
    const int32_t type = reader.ReadInt32();
    std::unique_ptr<ProceduralElement> element = CreateProceduralElement(type);
    if (!element)
    {
        // The body's layout depends on the kind, so an unknown type leaves no way to find where
        // the next record starts.
        state.Stop("procedural element type", type);
        return nullptr;
    }
    CensusCount(CensusCategory::ProceduralElement, type);
    element->Load(reader, state);
    const int32_t count = ReadRecordCount(reader, state, "procedural child elements");
    for (int32_t i = 0; i < count && !state.Stopped() && !reader.Failed(); ++i)
    {
        // A refused child ends this loop through the state, and the element is still returned with
        // the children read before it.
        element->AddChild(ReadProceduralElement(reader, state));
    }
    return element;
}

std::unique_ptr<ProceduralElementList> ReadProceduralElementList(BinaryReader& reader,
                                                                 RecordReadState& state)
{
    if (reader.ReadByte() > ProceduralTemplate::kMaxListVersion)
    {
        return nullptr;
    }
    auto list = std::make_unique<ProceduralElementList>();
    const int32_t count = ReadRecordCount(reader, state, "procedural elements");
    for (int32_t i = 0; i < count && !state.Stopped() && !reader.Failed(); ++i)
    {
        // A refused record yields null and is not stored, so the list holds no null elements and
        // its walkers need not check.
        if (auto element = ReadProceduralElement(reader, state))
        {
            list->push_back(std::move(element));
        }
    }
    return list;
}

void RegisterProceduralTemplateKind()
{
    RegisterGameTemplateKind(TemplateType::Procedural, &CreateProceduralTemplate);
}
