/*
 * Turns sound calls into lines of text that a test can compare, and tracks which cue handles are
 * live. Calls that carry a cue append their line to calls first, then touch the playing set where
 * they need it, so a call on an unknown handle is still logged. Looping through spawn, update and
 * remove, 2D and 3D cues share that one set. Take drains the log but leaves the set and the
 * unmatched count as they are.
 */
#include "support/RecordingSoundManager.h"

#include <cstdio>
#include <utility>

#include "support/RecordingEffectScene.h"

namespace fjtest
{

namespace
{

// %g keeps six significant digits and drops trailing zeros, so 1.0f gives "1" and 0.1f gives "0.1"
// despite the widening to double. Values that differ only beyond the sixth digit read the same in
// the log.
std::string RecordingSoundManagerNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

std::string Cue(const char* call, uint32_t handle)
{
    return std::string(call) + " " + HandleText(handle);
}

} // namespace

void RecordingSoundManager::StopAll()
{
    calls.push_back("StopAll");
    // A Remove3DCue or Remove2DCue for a cue spawned before this point now counts as unmatched.
    // The log and unmatchedCalls are kept.
    playing.clear();
}

void RecordingSoundManager::SpawnOneOff3DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                             const Vector3& position, const Vector3& velocity,
                                             float strength)
{
    // The handle is logged but not added to playing, so a one-off needs no matching remove.
    calls.push_back(Cue("SpawnOneOff3DCue", cueHandle) + " " + HandleText(eventId) + " " +
                    VectorText(position) + " " + VectorText(velocity) + " " +
                    RecordingSoundManagerNumber(strength));
}

void RecordingSoundManager::Spawn3DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                       const Vector3& position, const Vector3& velocity,
                                       float strength)
{
    calls.push_back(Cue("Spawn3DCue", cueHandle) + " " + HandleText(eventId) + " " +
                    VectorText(position) + " " + VectorText(velocity) + " " +
                    RecordingSoundManagerNumber(strength));
    // A set holds a handle once: spawning the same one twice and removing it twice leaves
    // unmatchedCalls at 1.
    playing.insert(cueHandle);
}

void RecordingSoundManager::Update3DCue(const uint32_t& cueHandle, const Vector3& position,
                                        const Vector3& velocity, float strength)
{
    calls.push_back(Cue("Update3DCue", cueHandle) + " " + VectorText(position) + " " +
                    VectorText(velocity) + " " + RecordingSoundManagerNumber(strength));
    if (!playing.count(cueHandle))
    {
        ++unmatchedCalls;
    }
}

void RecordingSoundManager::Set3DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                              float value)
{
    calls.push_back(Cue("Set3DCueParameter", cueHandle) + " " + HandleText(parameterHash) + " " +
                    RecordingSoundManagerNumber(value));
}

void RecordingSoundManager::Remove3DCue(const uint32_t& cueHandle)
{
    calls.push_back(Cue("Remove3DCue", cueHandle));
    // erase returns how many entries it dropped, 0 or 1 here, so one lookup both ends the cue and
    // tells whether it was live.
    if (playing.erase(cueHandle) == 0)
    {
        ++unmatchedCalls;
    }
}

void RecordingSoundManager::SpawnOneOff2DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                             float strength)
{
    calls.push_back(Cue("SpawnOneOff2DCue", cueHandle) + " " + HandleText(eventId) + " " +
                    RecordingSoundManagerNumber(strength));
}

void RecordingSoundManager::Spawn2DCue(const uint32_t& cueHandle, const uint32_t& eventId,
                                       float strength)
{
    calls.push_back(Cue("Spawn2DCue", cueHandle) + " " + HandleText(eventId) + " " +
                    RecordingSoundManagerNumber(strength));
    playing.insert(cueHandle);
}

void RecordingSoundManager::Update2DCue(const uint32_t& cueHandle, float strength)
{
    calls.push_back(Cue("Update2DCue", cueHandle) + " " + RecordingSoundManagerNumber(strength));
}

void RecordingSoundManager::Set2DCueParameter(const uint32_t& cueHandle, uint32_t parameterHash,
                                              float value)
{
    calls.push_back(Cue("Set2DCueParameter", cueHandle) + " " + HandleText(parameterHash) + " " +
                    RecordingSoundManagerNumber(value));
}

void RecordingSoundManager::Remove2DCue(const uint32_t& cueHandle)
{
    calls.push_back(Cue("Remove2DCue", cueHandle));
    if (playing.erase(cueHandle) == 0)
    {
        ++unmatchedCalls;
    }
}

std::vector<std::string> RecordingSoundManager::Take()
{
    // Hands the lines to the caller and leaves calls empty, so a second Take with no call between
    // returns an empty vector.
    return std::exchange(calls, {});
}

} // namespace fjtest
