// Puppet files through the puppet reader, then posed, animated, emitted and
// drawn as an instance would be: every animation on a few layers and modes,
// every default skin, frames of uneven length. A refused file must keep
// nothing.
#include <cstdint>

#include "FuzzTarget.h"
#include "animation/AnimationModules.h"
#include "animation/PuppetData.h"
#include "animation/PuppetInstance.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "render/QuadBatch.h"
#include "resources/PuppetResource.h"
#include "support/FuzzCheck.h"
#include "support/RecordingEffectScene.h"
#include "support/RecordingSoundManager.h"

namespace fjfuzz_animation_puppet_file
{

// Reads one input into a PuppetData, hands it to a resource marked Ready, and runs a
// PuppetInstance on that resource. The scene, sound and batch are static and shared between runs,
// so a run that gets as far as an instance empties them before returning. Inputs over 1 MiB are
// skipped, which also keeps the size cast within int32_t.
FJ_FUZZ_TARGET(animation_puppet_file)
{
    if (size > 1 << 20)
    {
        return 0;
    }
    static fjtest::RecordingEffectScene scene;
    static fjtest::RecordingSoundManager sound;
    static QuadBatch batch(nullptr, nullptr, false, false);
    static AnimationModules modules{&sound, 3};

    auto content = std::make_unique<PuppetData>();
    PuppetData& puppet = *content;
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    if (!puppet.Read(reader, nullptr))
    {
        fjtest::FuzzCheck(puppet.GetRoot() == nullptr && puppet.GetAnimations().empty() &&
                          puppet.GetDrawList().empty() && puppet.GetDefaultSkins().IsEmpty());
        return 0;
    }
    fjtest::FuzzCheck(puppet.GetRoot() != nullptr);
    PuppetResource resource(nullptr, 1, 0);
    // Moving the pointer leaves the PuppetData where it is, so `puppet` stays usable while the
    // resource holds it.
    resource.SetContent(std::move(content));
    resource.SetLoadState(ResourceLoadState::Ready);
    {
        PuppetInstance instance(&resource, modules, nullptr, &scene);
        int i = 0;
        for (const auto& [hash, animation] : puppet.GetAnimations())
        {
            // Mode and layer cycle at different lengths, so a pair repeats only after 15
            // animations: i = 7 gives mode 2 on layer 1.
            instance.SetAnimation(hash, i % 5, 0.1f * static_cast<float>(i % 3), i % 3);
            instance.SetTargetTime(animation->GetLength() * 0.5f, i % 3);
            ++i;
        }
        for (const auto& [selector, skin] : puppet.GetDefaultSkins().GetEntries())
        {
            // One past the file's default, so the skin asked for differs from it and may be one
            // the puppet lacks.
            instance.SetSkin(selector, skin + 1);
        }
        const float frames[] = {1.0f / 60.0f, 0.0f, 0.1f, 1.0f / 30.0f, 0.5f};
        for (float dt : frames)
        {
            instance.Update(dt, true);
            instance.Draw(batch);
        }
        instance.GetWorldBounds();
        batch.Clear();
    }
    // The instance is gone by now, so anything its destructor recorded is cleared too.
    scene.calls.clear();
    scene.alive.clear();
    sound.calls.clear();
    sound.playing.clear();
    return 0;
}

} // namespace fjfuzz_animation_puppet_file
