/*
 * Reads a visual-effect file into a pair of template trees and plugs that reader into the resource
 * class as a factory. InitializeVisualEffects registers the factory, Read fills the object it
 * makes, and GetVisualEffectTemplates hands that object back from a resource. One read context
 * serves both trees, so an error from either one reaches the caller.
 */
#include "visfx/VisualEffectTemplates.h"

#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"

namespace
{

std::unique_ptr<VisualEffectContent> CreateVisualEffectTemplates()
{
    return std::make_unique<VisualEffectTemplates>();
}

} // namespace

bool VisualEffectTemplates::Read(BinaryReader& reader, int32_t version,
                                 ResourceRequester* requester, std::string& error)
{
    EffectReadContext context;
    context.version = version;
    context.requester = requester;
    std::unique_ptr<TransformObjectBaseTemplate> source =
        CreateTransformObjectTemplate(reader, context);
    std::unique_ptr<TransformObjectBaseTemplate> target =
        source != nullptr ? CreateTransformObjectTemplate(reader, context) : nullptr;
    if (source == nullptr || target == nullptr)
    {
        error = context.error.empty() ? "a template tree is missing" : context.error;
        return false;
    }
    // Moved in only once both trees were read, so a failed Read leaves the earlier trees and
    // m_looping as they were.
    m_sourceTree = std::move(source);
    m_targetTree = std::move(target);
    // A flag bit on either root is enough to make the whole effect loop.
    m_looping = (m_sourceTree->GetFlags() | m_targetTree->GetFlags()) != 0;
    return true;
}

bool VisualEffectTemplates::IsReady() const
{
    // A tree that was not read counts as ready.
    return (m_sourceTree == nullptr || m_sourceTree->IsReady()) &&
           (m_targetTree == nullptr || m_targetTree->IsReady());
}

void InitializeVisualEffects()
{
    VisualEffectResource::SetContentFactory(&CreateVisualEffectTemplates);
    SeedEffectRng(kEffectRngSeed);
}

const VisualEffectTemplates* GetVisualEffectTemplates(const VisualEffectResource& resource)
{
    return dynamic_cast<const VisualEffectTemplates*>(resource.GetContent());
}
