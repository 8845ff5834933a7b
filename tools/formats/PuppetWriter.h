#pragma once
// Builds puppet files (little-endian) from a description of their nodes,
// animations, draw list, skin selectors and bounds, with every version gate
// of the format reachable: the file version (1-5), each node's version (1-7),
// each kind block's version, each animation's version (1-3) and each key's
// version (1-2). Counts can be stated falsely and raw bytes appended, so that
// tests build the broken files the reader must refuse.
//
// File: int32 version, root node record, int32 n animations {string name,
// record}, [>= 2] int32 k and k node ids, [>= 3] int32 s skin selectors
// {string name, [>= 5] int32 default index, int32 c, c strings}, [>= 4] six
// floats of bounds. Node and animation records as the engine's PuppetNode.h
// and PuppetAnimation.h describe them. Written apart from the engine's
// readers so that fixtures check them rather than mirror them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "formats/KeyframeTrackWriter.h"

namespace formats
{

// The kind blocks, each starting with its version byte.
struct PuppetKind
{
    static std::vector<uint8_t> Plain(uint8_t version = 1); // root, folder
    static std::vector<uint8_t> Bone(uint8_t version, float length, float mass, float damping);
    static std::vector<uint8_t> Image(uint8_t version, const std::string& texture, uint8_t flip,
                                      uint8_t blendMode, float depth, float height, float aspect);
    static std::vector<uint8_t> CameraShake(bool oneOff, float radius);
    static std::vector<uint8_t> Sound(bool oneOff, const std::string& event);
    static std::vector<uint8_t> VisFX(uint8_t version, bool oneOff, const std::string& effect,
                                      float depth);
    static std::vector<uint8_t> SkinSelector(const std::string& selector, const std::string& skin);
    static std::vector<uint8_t> Light(int32_t kind);
    static std::vector<uint8_t> Arc(const std::string& texture, uint8_t flip, uint8_t blendMode,
                                    float depth, float innerRadius, float outerRadius,
                                    int32_t repeats, int32_t segments);
    static std::vector<uint8_t> ContentFilter(uint32_t mask);
    static std::vector<uint8_t> Text(int32_t fontSlot, float size, float boxWidth, float boxHeight,
                                     int32_t horizontalAlignment, int32_t verticalAlignment,
                                     int32_t textId);
    static std::vector<uint8_t> ChromaticAberration(bool oneOff, float radius);
    static std::vector<uint8_t> VignetteOverride(float radius, float softness, float opacity);
    static std::vector<uint8_t> ColorGradingOverride(const std::string& table);
};

struct PuppetNodeDesc
{
    uint8_t version = 7;
    int32_t type = 9; // folder
    int32_t id = -1;  // written from node version 2
    std::string name;
    // Node version 3 on: the flags word from these three; below, one byte.
    bool visible = true;
    bool dynamic = false;
    bool freeHead = false;
    // The transform record; a version above 1 is written alone.
    int32_t transformVersion = 1;
    float x = 0.0f, y = 0.0f, angle = 0.0f, sx = 1.0f, sy = 1.0f;
    uint32_t color = 0xFFFFFFFFu;
    uint32_t addColor = 0;
    uint32_t inheritFlags = 47;
    float value = 1.0f;
    float lightParameter1 = 2.0f;
    float lightParameter2 = 0.01f;
    float skewX = 0.0f, skewY = 0.0f;
    std::vector<uint8_t> kind = PuppetKind::Plain();
    std::vector<PuppetNodeDesc> children;
    // Replaces the child count written when not negative.
    int64_t declaredChildCount = -1;
};

// One track: its type (0-10) and its key list record.
struct PuppetTrackDesc
{
    int32_t type = 0;
    std::vector<uint8_t> record;

    template <class T>
    static PuppetTrackDesc Of(int32_t type, const std::vector<TrackKeyDesc<T>>& keys)
    {
        return {type, KeyframeTrackWriter::Record(keys)};
    }
};

struct PuppetTrackSetDesc
{
    int32_t nodeId = 0;
    std::vector<PuppetTrackDesc> tracks;
};

struct PuppetAnimationDesc
{
    std::string name;
    int32_t version = 3;
    std::vector<PuppetTrackSetDesc> trackSets;
    float loopStart = 0.0f;
};

struct PuppetSkinSelectorDesc
{
    std::string name;
    int32_t defaultIndex = 0; // written from file version 5
    std::vector<std::string> skins;
};

struct PuppetFileDesc
{
    int32_t version = 5;
    PuppetNodeDesc root;
    std::vector<PuppetAnimationDesc> animations;
    std::vector<int32_t> drawList;
    std::vector<PuppetSkinSelectorDesc> skinSelectors;
    Vector3 boundsMin{-1.0f, -1.0f, 0.0f};
    Vector3 boundsMax{1.0f, 1.0f, 0.0f};
    // Appended after everything else.
    std::vector<uint8_t> trailing;
};

struct PuppetWriter
{
    static std::vector<uint8_t> Node(const PuppetNodeDesc& node);
    static std::vector<uint8_t> Animation(const PuppetAnimationDesc& animation);
    static std::vector<uint8_t> File(const PuppetFileDesc& file);
};

// A node of the given type with a name, an id and a kind block.
PuppetNodeDesc MakePuppetNode(int32_t type, const std::string& name, int32_t id,
                              std::vector<uint8_t> kind = PuppetKind::Plain());

} // namespace formats
