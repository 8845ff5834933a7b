#pragma once
// Puppet files the puppet tests share, and reading them without an archive.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/PuppetData.h"
#include "formats/PuppetWriter.h"
#include "resources/PuppetResource.h"

namespace animtest
{

constexpr const char* kHeadTexture = "Textures/Head.tex";

// root "Root" (0)
//   bone "Body" (1), length 2
//     image "Head" (2), image "Arm" (3)
//   skin selector "HatRed" (4: Hat/Red) -> image "RedHat" (5)
//   skin selector "HatBlue" (6: Hat/Blue) -> image "BlueHat" (7)
//   content filter "Extra" (8, mask 2) -> image "Gore" (9)
//   folder "Effects" (10) -> sound "Hum" (11)
// Draw list [3, 2]; skin selector "Hat" defaults to "Blue"; one animation
// "Idle" that turns the body by 0.5 at time 1.
formats::PuppetFileDesc StandardPuppet();

// A puppet resource read from bytes without engine modules, and its
// content; compares equal to null when the read was refused.
struct LoadedPuppet
{
    std::unique_ptr<PuppetResource> resource;
    PuppetData* data = nullptr;

    PuppetData* operator->() const { return data; }
    PuppetData& operator*() const { return *data; }
    bool operator==(std::nullptr_t) const { return data == nullptr; }
};

LoadedPuppet ReadPuppet(const std::vector<uint8_t>& bytes);
LoadedPuppet ReadPuppet(const formats::PuppetFileDesc& recipe);

// The name hashes of the nodes of a draw list, as names.
std::vector<std::string> NamesOf(const std::vector<PuppetNode*>& nodes,
                                 const std::vector<std::string>& candidates);

} // namespace animtest
