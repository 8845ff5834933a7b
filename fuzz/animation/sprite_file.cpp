// Sprite files through the sprite reader, then every node set played as an
// instance would: advanced in each direction, evaluated with groups hidden
// and nodes overridden, and drawn. A refused file must keep nothing.
#include <cstdint>
#include <vector>

#include "FuzzTarget.h"
#include "animation/AnimationModules.h"
#include "animation/SpriteData.h"
#include "animation/SpriteInstance.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/QuadBatch.h"
#include "resources/SpriteResource.h"
#include "support/FuzzCheck.h"
#include "support/RecordingEffectScene.h"
#include "support/RecordingSoundManager.h"

namespace fjfuzz_animation_sprite_file
{

// Reads one input into a SpriteData, wraps it in a resource marked Ready, and plays its node sets
// in turn on a single SpriteInstance. Each set is stepped and drawn five times, the last with the
// speed multiplier negated. The recorders and batch are static, so they are emptied for the next
// input once the instance has been destroyed.
FJ_FUZZ_TARGET(animation_sprite_file)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    static fjtest::RecordingEffectScene scene;
    static fjtest::RecordingSoundManager sound;
    static QuadBatch batch(nullptr, nullptr, false, false);
    static AnimationModules modules{&sound, 1};

    auto content = std::make_unique<SpriteData>();
    SpriteData& sprite = *content;
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    if (!sprite.Read(reader, nullptr))
    {
        fjtest::FuzzCheck(sprite.GetNodeSets().empty());
        return 0;
    }
    SpriteResource resource(nullptr, 1, 0);
    resource.SetContent(std::move(content));
    resource.SetLoadState(ResourceLoadState::Ready);
    {
        SpriteInstance instance(&resource, modules, nullptr, &scene);
        for (const auto& [hash, set] : sprite.GetNodeSets())
        {
            instance.SetAnimation(hash, 0.25f);
            instance.SetGroupVisible(0, false);
            // A set may have no nodes, and then there is no first node to take an id from.
            if (set->GetNodeCount() > 0)
            {
                instance.SetNodeTransform(set->GetNode(0)->GetId(),
                                          Transform2D(1.0f, 2.0f, 0.5f, 1.0f, 1.0f));
            }
            // Always three transforms, whatever the node count, so the list can be shorter or
            // longer than the set.
            instance.SetNodeTransforms(std::vector<Transform2D>(3, Transform2D()));
            // The negative step runs against the steps before it: time goes to about 0.517, back
            // to 0.267, then on to 3.267.
            for (float dt : {1.0f / 60.0f, 0.5f, -0.25f, 3.0f})
            {
                instance.Advance(dt);
                instance.Update(batch);
            }
            instance.SetGroupVisible(0, true);
            // Not set back to 1 here, so the next set starts with whatever SetAnimation leaves.
            instance.SetSpeedMultiplier(-1.0f);
            instance.Advance(0.5f);
            instance.Update(batch);
            batch.Clear();
        }
    }
    scene.calls.clear();
    scene.alive.clear();
    sound.calls.clear();
    sound.playing.clear();
    return 0;
}

} // namespace fjfuzz_animation_sprite_file
