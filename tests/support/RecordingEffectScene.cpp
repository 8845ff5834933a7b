/*
 * Turns each effect call into one line of text in `calls`, and keeps a map from handle value to
 * the kind of effect living there. Spawns with a handle record and then enter the map; removes
 * record and then leave it. Updates and one-off spawns only record. The handles come from the
 * caller, so no ids are made here.
 */
#include "support/RecordingEffectScene.h"

#include <cstdio>
#include <utility>

namespace fjtest
{

namespace
{

// %g keeps six significant digits and drops trailing zeros: 15.0f reads "15" and 0.1f reads "0.1".
// Values that differ only beyond the sixth digit read the same.
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

std::string ColorText(const Color& c)
{
    return "rgba(" + Number(c.r) + "," + Number(c.g) + "," + Number(c.b) + "," + Number(c.a) + ")";
}

// The tail shared by shakes and chromatic aberrations: position (1,2,0), radius 15 and strength
// 0.5 give "(1,2,0) 15 0.5".
std::string SourceText(const Vector3& position, float radius, float strength)
{
    return VectorText(position) + " " + Number(radius) + " " + Number(strength);
}

} // namespace

// Padded to eight upper-case digits, so 255 reads "0x000000FF". The text needs eleven characters
// with its terminator.
std::string HandleText(uint32_t handle)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", handle);
    return text;
}

std::string VectorText(const Vector3& v)
{
    return "(" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + ")";
}

void RecordingEffectScene::Record(const std::string& call)
{
    calls.push_back(call);
}

// A handle holds one kind at a time. A second spawn under the same handle replaces the first
// without being counted.
void RecordingEffectScene::Keep(ObjectId handle, const char* kind)
{
    alive[handle.GetValue()] = kind;
}

// The kind must match as well as the handle: removing a light under a handle that holds a shake
// counts as unmatched and leaves the shake alive. The comparison is by content, since the map
// holds std::string.
void RecordingEffectScene::Drop(ObjectId handle, const char* kind)
{
    auto it = alive.find(handle.GetValue());
    if (it == alive.end() || it->second != kind)
    {
        ++unmatchedRemoves;
        return;
    }
    alive.erase(it);
}

// Only the lines are forgotten; `alive` and `unmatchedRemoves` carry on across takes.
std::vector<std::string> RecordingEffectScene::Take()
{
    return std::exchange(calls, {});
}

void RecordingEffectScene::SpawnCameraShake(ObjectId handle, const Vector3& position, float radius,
                                            float strength)
{
    Record("SpawnCameraShake " + HandleText(handle.GetValue()) + " " +
           SourceText(position, radius, strength));
    Keep(handle, "CameraShake");
}

// The map is not consulted, so an update of a handle that was never spawned still gives its line
// and is not counted anywhere.
void RecordingEffectScene::UpdateCameraShake(ObjectId handle, const Vector3& position, float radius,
                                             float strength)
{
    Record("UpdateCameraShake " + HandleText(handle.GetValue()) + " " +
           SourceText(position, radius, strength));
}

void RecordingEffectScene::RemoveCameraShake(ObjectId handle)
{
    // Recorded before the map is checked, so an unmatched remove shows in the lines as well as in
    // the count.
    Record("RemoveCameraShake " + HandleText(handle.GetValue()));
    Drop(handle, "CameraShake");
}

// There is no handle to keep, so the line goes straight from the name to the position.
void RecordingEffectScene::SpawnOneOffCameraShake(const Vector3& position, float radius,
                                                  float strength)
{
    Record("SpawnOneOffCameraShake " + SourceText(position, radius, strength));
}

void RecordingEffectScene::SpawnChromaticAberration(ObjectId handle, const Vector3& position,
                                                    float radius, float strength)
{
    Record("SpawnChromaticAberration " + HandleText(handle.GetValue()) + " " +
           SourceText(position, radius, strength));
    Keep(handle, "ChromaticAberration");
}

void RecordingEffectScene::UpdateChromaticAberration(ObjectId handle, const Vector3& position,
                                                     float radius, float strength)
{
    Record("UpdateChromaticAberration " + HandleText(handle.GetValue()) + " " +
           SourceText(position, radius, strength));
}

void RecordingEffectScene::RemoveChromaticAberration(ObjectId handle)
{
    Record("RemoveChromaticAberration " + HandleText(handle.GetValue()));
    Drop(handle, "ChromaticAberration");
}

void RecordingEffectScene::SpawnOneOffChromaticAberration(const Vector3& position, float radius,
                                                          float strength)
{
    Record("SpawnOneOffChromaticAberration " + SourceText(position, radius, strength));
}

// After the handle come position, colour and the three numbers in argument order; the update
// writes the same layout.
void RecordingEffectScene::SpawnOmniLight(ObjectId handle, const Vector3& position,
                                          const Color& color, float value, float parameter1,
                                          float parameter2)
{
    Record("SpawnOmniLight " + HandleText(handle.GetValue()) + " " + VectorText(position) + " " +
           ColorText(color) + " " + Number(value) + " " + Number(parameter1) + " " +
           Number(parameter2));
    Keep(handle, "OmniLight");
}

void RecordingEffectScene::UpdateOmniLight(ObjectId handle, const Vector3& position,
                                           const Color& color, float value, float parameter1,
                                           float parameter2)
{
    Record("UpdateOmniLight " + HandleText(handle.GetValue()) + " " + VectorText(position) + " " +
           ColorText(color) + " " + Number(value) + " " + Number(parameter1) + " " +
           Number(parameter2));
}

void RecordingEffectScene::RemoveOmniLight(ObjectId handle)
{
    Record("RemoveOmniLight " + HandleText(handle.GetValue()));
    Drop(handle, "OmniLight");
}

// The weight stands last here, after the three shape values, while the update's line has the
// weight alone.
void RecordingEffectScene::SpawnVignetteOverride(ObjectId handle, float radius, float softness,
                                                 float opacity, float weight)
{
    Record("SpawnVignetteOverride " + HandleText(handle.GetValue()) + " " + Number(radius) + " " +
           Number(softness) + " " + Number(opacity) + " " + Number(weight));
    Keep(handle, "VignetteOverride");
}

void RecordingEffectScene::UpdateVignetteOverride(ObjectId handle, float weight)
{
    Record("UpdateVignetteOverride " + HandleText(handle.GetValue()) + " " + Number(weight));
}

void RecordingEffectScene::RemoveVignetteOverride(ObjectId handle)
{
    Record("RemoveVignetteOverride " + HandleText(handle.GetValue()));
    Drop(handle, "VignetteOverride");
}

// The table id is written in the same hexadecimal form as a handle, so the line holds two such
// numbers: the handle first, then the table.
void RecordingEffectScene::SpawnColorGradingOverride(ObjectId handle, uint32_t tableId,
                                                     float weight)
{
    Record("SpawnColorGradingOverride " + HandleText(handle.GetValue()) + " " +
           HandleText(tableId) + " " + Number(weight));
    Keep(handle, "ColorGradingOverride");
}

void RecordingEffectScene::UpdateColorGradingOverride(ObjectId handle, float weight)
{
    Record("UpdateColorGradingOverride " + HandleText(handle.GetValue()) + " " + Number(weight));
}

void RecordingEffectScene::RemoveColorGradingOverride(ObjectId handle)
{
    Record("RemoveColorGradingOverride " + HandleText(handle.GetValue()));
    Drop(handle, "ColorGradingOverride");
}

} // namespace fjtest
