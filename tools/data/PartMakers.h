#pragma once
// Short makers for the puppet tables: one call per part, track or key, so
// that a puppet reads as a list. Positions and sizes are in puppet units,
// angles in degrees; see SampleData.h for what each field means.
#include <string>
#include <utility>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools::sample
{

inline PartEntry MakePart(PartKind kind, std::string name, std::string parent, float x = 0.0f,
                          float y = 0.0f, float angle = 0.0f)
{
    PartEntry part;
    part.kind = kind;
    part.name = std::move(name);
    part.parent = std::move(parent);
    part.x = x;
    part.y = y;
    part.angle = angle;
    return part;
}

inline PartEntry BonePart(std::string name, std::string parent, float x, float y, float angle,
                          float length)
{
    PartEntry part = MakePart(PartKind::Bone, std::move(name), std::move(parent), x, y, angle);
    part.length = length;
    return part;
}

// An image `height` high, as wide as its texture's proportions make it
// unless `aspect` (width / height) is given.
inline PartEntry ImagePart(std::string name, std::string parent, std::string texture, float x,
                           float y, float angle, float height, float aspect = 0.0f)
{
    PartEntry part = MakePart(PartKind::Image, std::move(name), std::move(parent), x, y, angle);
    part.resource = std::move(texture);
    part.height = height;
    part.aspect = aspect;
    return part;
}

inline PartEntry ArcPart(std::string name, std::string parent, std::string texture, float x,
                         float y, float innerRadius, float outerRadius, int32_t segments = 48)
{
    PartEntry part = MakePart(PartKind::Arc, std::move(name), std::move(parent), x, y);
    part.resource = std::move(texture);
    part.innerRadius = innerRadius;
    part.outerRadius = outerRadius;
    part.segments = segments;
    return part;
}

inline PartEntry TextPart(std::string name, std::string parent, int32_t textId, float x, float y,
                          float size, float boxWidth, float boxHeight, int32_t fontSlot = 1)
{
    PartEntry part = MakePart(PartKind::Text, std::move(name), std::move(parent), x, y);
    part.textId = textId;
    part.textSize = size;
    part.boxWidth = boxWidth;
    part.boxHeight = boxHeight;
    part.fontSlot = fontSlot;
    return part;
}

// Emitters start hidden: an animation shows them when they should act.
inline PartEntry SoundPart(std::string name, std::string parent, std::string event)
{
    PartEntry part = MakePart(PartKind::Sound, std::move(name), std::move(parent));
    part.resource = std::move(event);
    part.visible = false;
    return part;
}

// A visual effect at (x, y) on the parent: spawned once each time the part
// shows, or (Looping) kept running and following the part while it shows.
inline PartEntry EffectPart(std::string name, std::string parent, std::string effect,
                            float x = 0.0f, float y = 0.0f, float angle = 0.0f)
{
    PartEntry part = MakePart(PartKind::Effect, std::move(name), std::move(parent), x, y, angle);
    part.resource = std::move(effect);
    part.visible = false;
    return part;
}

inline PartEntry ShakePart(std::string name, std::string parent, float radius)
{
    PartEntry part = MakePart(PartKind::CameraShake, std::move(name), std::move(parent));
    part.radius = radius;
    part.visible = false;
    return part;
}

inline PartEntry AberrationPart(std::string name, std::string parent, float radius)
{
    PartEntry part = MakePart(PartKind::Aberration, std::move(name), std::move(parent));
    part.radius = radius;
    part.visible = false;
    return part;
}

inline PartEntry LightPart(std::string name, std::string parent, float x, float y, uint32_t colour,
                           float parameter1, float parameter2)
{
    PartEntry part = MakePart(PartKind::Light, std::move(name), std::move(parent), x, y);
    part.colour = colour;
    part.light1 = parameter1;
    part.light2 = parameter2;
    part.visible = false;
    return part;
}

inline PartEntry VignettePart(std::string name, float radius, float softness, float opacity)
{
    PartEntry part = MakePart(PartKind::Vignette, std::move(name), "");
    part.radius = radius;
    part.softness = softness;
    part.opacity = opacity;
    part.visible = false;
    return part;
}

inline PartEntry GradingPart(std::string name, std::string table)
{
    PartEntry part = MakePart(PartKind::Grading, std::move(name), "");
    part.resource = std::move(table);
    part.visible = false;
    return part;
}

inline PartEntry SkinPart(std::string name, std::string parent, std::string selector,
                          std::string skin)
{
    PartEntry part = MakePart(PartKind::SkinSelector, std::move(name), std::move(parent));
    part.selector = std::move(selector);
    part.skin = std::move(skin);
    return part;
}

inline PartEntry FolderPart(std::string name, std::string parent)
{
    return MakePart(PartKind::Folder, std::move(name), std::move(parent));
}

inline PartEntry FilterPart(std::string name, std::string parent, uint32_t mask)
{
    PartEntry part = MakePart(PartKind::ContentFilter, std::move(name), std::move(parent));
    part.contentMask = mask;
    return part;
}

// Modifiers, applied to a part made above.
inline PartEntry Tinted(PartEntry part, uint32_t colour)
{
    part.colour = colour;
    return part;
}
inline PartEntry Sized(PartEntry part, float sx, float sy)
{
    part.sx = sx;
    part.sy = sy;
    return part;
}
inline PartEntry Hidden(PartEntry part)
{
    part.visible = false;
    return part;
}
inline PartEntry Shown(PartEntry part)
{
    part.visible = true;
    return part;
}
inline PartEntry Swinging(PartEntry part, float mass, float damping)
{
    part.dynamic = true;
    part.mass = mass;
    part.damping = damping;
    return part;
}
inline PartEntry Flipped(PartEntry part, uint8_t flip)
{
    part.flip = flip;
    return part;
}
inline PartEntry Blended(PartEntry part, uint8_t blend)
{
    part.blend = blend;
    return part;
}
inline PartEntry Valued(PartEntry part, float value)
{
    part.value = value;
    return part;
}
// An arc wraps its texture round `repeats` times, so that a tile is not
// stretched along a wide ring.
inline PartEntry Repeated(PartEntry part, int32_t repeats)
{
    part.repeats = repeats;
    return part;
}
inline PartEntry Looping(PartEntry part)
{
    part.oneOff = false;
    return part;
}

inline KeyEntry K(float time, float a, float b = 0.0f, float c = 0.0f, float d = 0.0f)
{
    KeyEntry key;
    key.time = time;
    key.v[0] = a;
    key.v[1] = b;
    key.v[2] = c;
    key.v[3] = d;
    return key;
}

inline TrackEntry Track(std::string part, Channel channel, Ease ease, std::vector<KeyEntry> keys)
{
    return {std::move(part), channel, ease, std::move(keys)};
}

} // namespace tools::sample
