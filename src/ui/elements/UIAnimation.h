#pragma once
// Short keyframed animations of UI elements, and the player that runs one
// animation set of an element.
//
// Screen files never hold keyframes: an element's record names presets, and
// the presets are built in code by the UIAnimationLibrary, which the screen
// manager creates once, before any screen is read, and keeps for as long as
// any element may name them. Every curve runs over normalised time u in
// [0, 1], linear, holding its first and last keys outside them.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/Color.h"
#include "core/Curve.h"
#include "core/Matrix.h"
#include "core/Vector.h"

class BinaryReader;

class UIAnimation
{
public:
    // Every track at rest (translation 0, rotation 0, scale 1, colour 1,
    // alpha 1) with keys at u = 0 and u = 1. `duration` must be above 0.
    explicit UIAnimation(float duration);

    float GetDuration() const { return m_duration; }

    // Keys are set with SetKey (a key at an existing time replaces it).
    Vector3Curve& Translation() { return m_translation; }
    // Radians: x pitch, y yaw, z roll.
    Vector3Curve& Rotation() { return m_rotation; }
    Vector3Curve& Scale() { return m_scale; }
    // Multipliers of red, green and blue.
    Vector3Curve& Colour() { return m_colour; }
    FloatCurve& Alpha() { return m_alpha; }

    // Applies the pose at `t` seconds before `matrix` (the element's local
    // transform): scaled about `pivot` (element-local units), then turned
    // about the origin, then offset; the colour multiplied.
    void Evaluate(float t, const Vector2& pivot, Matrix& matrix, Color& colour) const;

private:
    float m_duration;
    Vector3Curve m_translation;
    Vector3Curve m_rotation;
    Vector3Curve m_scale;
    Vector3Curve m_colour;
    FloatCurve m_alpha;
};

// Runs the animations of one set together. Time starts at minus the set's
// delay, so every animation holds its first pose until the delay has passed,
// and a finished player keeps applying its last pose until it is stopped. A
// mirrored player (the hide set) plays its animations from end to start, so
// show presets serve as hide animations too.
class UIAnimationPlayer
{
public:
    // The animations are borrowed from the library.
    UIAnimationPlayer(std::vector<const UIAnimation*> animations, float delay, const Vector2& pivot,
                      bool mirrored);

    // Advances by dt (backwards when reversed), then applies every
    // animation in list order.
    void Apply(float dt, Matrix& matrix, Color& colour);
    // False once a forward player reaches its end or a reversed one its
    // start.
    bool IsRunning() const;
    void Reverse() { m_reversed = !m_reversed; }
    bool IsReversed() const { return m_reversed; }
    bool IsMirrored() const { return m_mirrored; }
    float GetTime() const { return m_time; }
    // The longest animation's duration (0 for none).
    float GetDuration() const { return m_duration; }

private:
    std::vector<const UIAnimation*> m_animations;
    float m_duration = 0.0f;
    float m_time = 0.0f;
    bool m_reversed = false;
    bool m_mirrored = false;
    Vector2 m_pivot;
};

// The 25 presets by their fixed names and order; slot 0 ("None") is empty.
class UIAnimationLibrary
{
public:
    static constexpr int kPresetCount = 25;

    UIAnimationLibrary();
    ~UIAnimationLibrary();
    UIAnimationLibrary(const UIAnimationLibrary&) = delete;
    UIAnimationLibrary& operator=(const UIAnimationLibrary&) = delete;

    // Reads one string and returns the preset of that name (matched byte for
    // byte); "None" and unknown names give null.
    const UIAnimation* GetByName(BinaryReader& reader) const;
    const UIAnimation* Find(std::string_view name) const;
    // The preset in slot 0..24 (null for slot 0 and outside).
    const UIAnimation* Get(int index) const;
    // "None", "FadeInFast", ...; null outside 0..24.
    static const char* GetName(int index);

private:
    std::array<std::unique_ptr<UIAnimation>, kPresetCount> m_presets;
};
