#pragma once
// Turns the puppet tables of tools/data into puppet files: every part a node
// (ids in tree order from 1, the root first), every animation a set of
// keyframe tracks per part, the draw order, the skin selectors with their
// default skins and the bounds of the rest pose. Figures are expanded first
// into the shared rig: bones for body, torso, head, arms and legs, images
// of their textures, the weapon of their style, skins and emitters, and
// their motions turned into tracks from the pose tables.
//
// Every name is checked: a part whose parent is missing, two parts of one
// name, a drawn part or track naming no part, a track on a part that is
// never posed (folders, skin selectors), a texture the tables do not hold
// (when its aspect must come from it): each is an error naming the puppet.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools
{

// Texture sizes by normalised path (upper case, forward slashes), for the
// aspect of image parts that leave it to the texture.
using TextureSizes = std::map<std::string, std::pair<uint32_t, uint32_t>>;
TextureSizes TextureSizesOf(const std::vector<sample::TextureEntry>& textures);
std::string NormalisedPath(const std::string& path);

// The figure as a puppet entry: the rig in its look and every motion it
// plays (the common ones and its moves). "" or what is wrong.
std::string MakeFigurePuppet(const sample::FigureEntry& figure,
                             const std::vector<sample::FigurePose>& poses,
                             const std::vector<sample::FigureMotion>& motions,
                             sample::PuppetEntry& out);

// The puppet file of an entry. "" or what is wrong.
std::string BuildPuppetFile(const sample::PuppetEntry& entry, const TextureSizes& textures,
                            std::vector<uint8_t>& file);

// Every puppet of the tables, figures expanded, in table order. "" or what
// is wrong.
std::string SamplePuppets(std::vector<sample::PuppetEntry>& out);

} // namespace tools
