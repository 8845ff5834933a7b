#pragma once
// The two template trees of one visual-effect file (source and target), as
// the visual-effect resource holds them, and the registration that lets
// the resource build them.
//
// Call InitializeVisualEffects once at start-up, before any visual-effect
// resource loads: without it every effect file is refused.
#include <cstdint>
#include <memory>
#include <string>

#include "resources/VisualEffectResource.h"
#include "visfx/TransformObjectBaseTemplate.h"

class VisualEffectTemplates : public VisualEffectContent
{
public:
    // Reads the source tree, then the target tree; both must be there.
    bool Read(BinaryReader& reader, int32_t version, ResourceRequester* requester,
              std::string& error) override;
    bool IsReady() const override;
    bool IsLooping() const override { return m_looping; }

    const TransformObjectBaseTemplate* GetSourceTree() const { return m_sourceTree.get(); }
    const TransformObjectBaseTemplate* GetTargetTree() const { return m_targetTree.get(); }

private:
    std::unique_ptr<TransformObjectBaseTemplate> m_sourceTree;
    std::unique_ptr<TransformObjectBaseTemplate> m_targetTree;
    bool m_looping = false;
};

// Registers the effect template reader with the visual-effect resource and
// restarts the effects' random sequence at kEffectRngSeed, so that a game
// started in a process that ran one before draws the same effects.
void InitializeVisualEffects();

// The trees of a loaded resource, or null before it has read them.
const VisualEffectTemplates* GetVisualEffectTemplates(const VisualEffectResource& resource);
