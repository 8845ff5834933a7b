/*
 * Builds a puppet description for the tests and turns descriptions into loaded puppets. A
 * description goes through PuppetWriter to bytes and the bytes through PuppetResource::Load, and
 * the content is returned together with the resource it belongs to. NamesOf makes node lists
 * readable by matching name hashes.
 */
#include "PuppetFixtures.h"

#include "animation/AnimationResources.h"
#include "core/Hash.h"

using formats::MakePuppetNode;
using formats::PuppetKind;
using formats::PuppetNodeDesc;

namespace animtest
{

formats::PuppetFileDesc StandardPuppet()
{
    auto image = [](const std::string& name, int32_t id)
    {
        return MakePuppetNode(
            3, name, id,
            PuppetKind::Image(3, std::string("DATA:") + kHeadTexture, 0, 0, 0, 2, 0.5f));
    };
    // Nodes are copied into their parents, so each one needs its children before it goes into the
    // root's list below.
    PuppetNodeDesc body = MakePuppetNode(2, "Body", 1, PuppetKind::Bone(4, 2.0f, 1.0f, 0.0f));
    body.children = {image("Head", 2), image("Arm", 3)};
    PuppetNodeDesc red = MakePuppetNode(8, "HatRed", 4, PuppetKind::SkinSelector("Hat", "Red"));
    red.children = {image("RedHat", 5)};
    PuppetNodeDesc blue = MakePuppetNode(8, "HatBlue", 6, PuppetKind::SkinSelector("Hat", "Blue"));
    blue.children = {image("BlueHat", 7)};
    PuppetNodeDesc extra = MakePuppetNode(12, "Extra", 8, PuppetKind::ContentFilter(2));
    extra.children = {image("Gore", 9)};
    PuppetNodeDesc effects = MakePuppetNode(9, "Effects", 10);
    effects.children = {MakePuppetNode(5, "Hum", 11, PuppetKind::Sound(false, "event:/hum"))};

    formats::PuppetFileDesc file;
    file.root = MakePuppetNode(1, "Root", 0);
    file.root.children = {body, red, blue, extra, effects};
    formats::PuppetAnimationDesc idle;
    idle.name = "Idle";
    // Slot 2 on node 1 is the body's rotation. The keys blend linearly, so at 0.75 s the angle
    // gains 0.375.
    idle.trackSets = {{1, {formats::PuppetTrackDesc::Of<float>(2, {{0.0f, 0.0f}, {1.0f, 0.5f}})}}};
    file.animations = {idle};
    file.drawList = {3, 2};
    // The 1 is an index counted from 0, which makes Blue the default.
    file.skinSelectors = {{"Hat", 1, {"Red", "Blue"}}};
    file.boundsMin = {-1.0f, -2.0f, 0.0f};
    file.boundsMax = {1.0f, 3.0f, 0.0f};
    return file;
}

LoadedPuppet ReadPuppet(const std::vector<uint8_t>& bytes)
{
    RegisterAnimationResources();
    LoadedPuppet puppet;
    puppet.resource = std::make_unique<PuppetResource>(nullptr, 1, 0);
    if (puppet.resource->Load(bytes.data(), static_cast<int32_t>(bytes.size())) ==
        ReadFileResult::ReadDone)
    {
        // Set only after a complete read, so a refused one leaves the pointer null. It is borrowed
        // from the resource and must not be used after that is gone.
        puppet.data = GetPuppetData(puppet.resource.get());
    }
    return puppet;
}

LoadedPuppet ReadPuppet(const formats::PuppetFileDesc& recipe)
{
    return ReadPuppet(formats::PuppetWriter::File(recipe));
}

std::vector<std::string> NamesOf(const std::vector<PuppetNode*>& nodes,
                                 const std::vector<std::string>& candidates)
{
    std::vector<std::string> names;
    for (const PuppetNode* node : nodes)
    {
        // Stays as it is when no candidate has the node's hash, so the result keeps one entry per
        // node, in order.
        std::string name = "?";
        for (const std::string& candidate : candidates)
        {
            if (HashName(candidate.c_str()) == node->GetNameHash())
            {
                name = candidate;
            }
        }
        names.push_back(name);
    }
    return names;
}

} // namespace animtest
