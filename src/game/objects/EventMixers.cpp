/*
 * Keeps lists of timed entries and turns them into motor strengths, colours and omni lights once
 * per update. Adding puts an entry at time 0 in a list; each Update then advances its clock,
 * samples its action's curves at the normalised time and either combines the results or sends them
 * to the render buffer. One-shot entries leave by themselves, while looping ones stay until
 * removed by the id their add returned. A finished entry still counts in the update that ends it,
 * so its curves' end values are seen once.
 */
#include "game/objects/EventMixers.h"

#include <algorithm>
#include <cmath>

#include "render/commands/RenderBuffer.h"

namespace
{
// A duration that is not a number counts as 0, so a one-shot entry of such
// an action still ends.
float DurationOf(float duration)
{
    return duration == duration ? duration : 0.0f;
}

// A looping entry's time past its duration comes back by whole durations. A
// few subtractions keep the usual case exact; fmod keeps a tiny duration from
// taking forever.
void WrapTime(float& time, float duration)
{
    if (!(duration > 0.0f))
    {
        return;
    }
    // With a duration of 0.5 a time of 1.7 goes to 1.2, 0.7 and 0.2. A time equal to the duration
    // is left alone, so the end of the curve can be sampled. Only a time beyond five durations
    // reaches fmod.
    for (int i = 0; i < 4 && time > duration; ++i)
    {
        time -= duration;
    }
    if (time > duration)
    {
        time = std::fmod(time, duration);
    }
}

// One step of an entry's clock; true when a one-shot entry has now finished.
template <class Entry> bool AdvanceEntry(Entry& entry, float dt)
{
    // Looping entries come back already wrapped, so callers sample the wrapped time;
    // LightMixer::Update does these steps itself because it samples before wrapping.
    const float duration = DurationOf(entry.action->duration);
    entry.time += dt;
    if (!entry.oneShot)
    {
        WrapTime(entry.time, duration);
    }
    // The comparison is strict: an entry whose time lands exactly on its duration lives for one
    // more update.
    return entry.oneShot && entry.time > duration;
}

// The pointer is into the vector, so it holds only until an entry is added or erased. Ids are
// compared as unsigned, matching the cast in IdOf.
template <class Entry> Entry* FindEntry(std::vector<Entry>& entries, ObjectId id)
{
    for (Entry& entry : entries)
    {
        if (static_cast<uint32_t>(entry.id) == id.GetValue())
        {
            return &entry;
        }
    }
    return nullptr;
}

// Keeps the order of the remaining entries, which matters to ColorMixer because its blend depends
// on list order.
template <class Entry> void EraseEntry(std::vector<Entry>& entries, ObjectId id)
{
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [id](const Entry& entry)
                                 { return static_cast<uint32_t>(entry.id) == id.GetValue(); });
    if (it != entries.end())
    {
        entries.erase(it);
    }
}

// Removal during an update: the last entry takes the finished one's place and
// is processed next.
template <class Entry> void SwapRemove(std::vector<Entry>& entries, size_t index)
{
    // Removing A from A, B, C leaves C, B, so the caller must not advance its index, and
    // references into the list must not be used afterwards. If the finished entry is the last one,
    // it is assigned to itself and popped.
    entries[index] = entries.back();
    entries.pop_back();
}

ObjectId IdOf(int32_t id)
{
    return ObjectId(static_cast<uint32_t>(id));
}

Color Blend(const Color& under, const Color& over, float weight)
{
    return {
        under.r * (1.0f - weight) + over.r * weight, under.g * (1.0f - weight) + over.g * weight,
        under.b * (1.0f - weight) + over.b * weight, under.a * (1.0f - weight) + over.a * weight};
}
} // namespace

float MixerEntryProgress(float time, float duration)
{
    const float t = time / DurationOf(duration);
    // Written as a negated test so that 0 / 0, which is not a number, also lands here. A time of
    // 0.25 over a duration of 0.5 gives 0.5; any positive time over a zero duration gives
    // infinity, which the min below turns into 1.
    if (!(t > 0.0f))
    {
        return 0.0f;
    }
    return std::min(t, 1.0f);
}

void RumbleMixer::Add(const RumbleSettings* action, float intensity)
{
    // One-shot entries use up an id as well, but it is not handed back, so the caller cannot
    // change or remove them later.
    m_entries.push_back({action, intensity, true, 0.0f, m_nextId++});
}

ObjectId RumbleMixer::AddLooping(const RumbleSettings* action, float intensity)
{
    const int32_t id = m_nextId++;
    m_entries.push_back({action, intensity, false, 0.0f, id});
    return IdOf(id);
}

void RumbleMixer::SetIntensity(ObjectId id, float intensity)
{
    if (Entry* entry = FindEntry(m_entries, id))
    {
        entry->intensity = intensity;
    }
}

void RumbleMixer::Remove(ObjectId id)
{
    EraseEntry(m_entries, id);
}

void RumbleMixer::Update(float dt)
{
    // The outputs restart at 0 every update, so with no entries the motors stop, and a negative
    // curve value cannot pull them below 0.
    m_motorA = 0.0f;
    m_motorB = 0.0f;
    for (size_t i = 0; i < m_entries.size();)
    {
        Entry& entry = m_entries[i];
        const bool finished = AdvanceEntry(entry, dt);
        const float t = MixerEntryProgress(entry.time, entry.action->duration);
        // Strongest wins rather than a sum: entries giving 0.3 and 0.5 yield 0.5.
        m_motorA = std::max(m_motorA, entry.action->motorA.Evaluate(t) * entry.intensity);
        m_motorB = std::max(m_motorB, entry.action->motorB.Evaluate(t) * entry.intensity);
        if (finished)
        {
            SwapRemove(m_entries, i);
        }
        else
        {
            ++i;
        }
    }
}

void ColorMixer::Add(const ColorSettings* action, float intensity)
{
    // The counter is reached through a pointer because the colour and fade lists draw from the
    // same one: a colour entry taking 100 makes the next fade entry 101.
    m_entries.push_back({action, intensity, true, 0.0f, (*m_nextId)++});
}

ObjectId ColorMixer::AddLooping(const ColorSettings* action, float intensity)
{
    const int32_t id = (*m_nextId)++;
    m_entries.push_back({action, intensity, false, 0.0f, id});
    return IdOf(id);
}

void ColorMixer::SetIntensity(ObjectId id, float intensity)
{
    if (Entry* entry = FindEntry(m_entries, id))
    {
        entry->intensity = intensity;
    }
}

void ColorMixer::Remove(ObjectId id)
{
    EraseEntry(m_entries, id);
}

Color ColorMixer::Update(float dt, const Color& base)
{
    Color output = base;
    for (size_t i = 0; i < m_entries.size();)
    {
        Entry& entry = m_entries[i];
        const bool finished = AdvanceEntry(entry, dt);
        // The curve itself holds its end values outside its keys.
        const Color color =
            entry.action->color.Evaluate(entry.time / DurationOf(entry.action->duration));
        // Order matters: each entry covers the result so far. Over white (1, 1, 1), black at 0.5
        // gives 0.5 per channel, and a second black at 0.5 gives 0.25. An intensity of 1 or more
        // hides what came before.
        output = Blend(output, color, Clamp(entry.intensity, 0.0f, 1.0f));
        if (finished)
        {
            SwapRemove(m_entries, i);
        }
        else
        {
            ++i;
        }
    }
    return output;
}

void ColorFadeMixer::Update(float dt)
{
    // Nothing mixed gives the bases, which the outputs already are when
    // nothing was mixed the step before either.
    const bool empty = m_color.GetEntryCount() == 0 && m_fade.GetEntryCount() == 0;
    if (empty && m_atBase)
    {
        return;
    }
    m_colorOutput = m_color.Update(dt, Color(1.0f, 1.0f, 1.0f, 1.0f));
    m_fadeOutput = m_fade.Update(dt, Color(0.0f, 0.0f, 0.0f, 0.0f));
    // empty was taken before the entries advanced. The update that removes the last entry
    // therefore stores false, the next one recalculates the plain bases and stores true, and the
    // ones after that return early.
    m_atBase = empty;
}

void LightMixer::Add(const LightSettings* action, const Vector3& position, float intensity)
{
    // The light id starts out invalid, which tells Update to spawn a light and Remove and Clear
    // that there is none to take away.
    m_entries.push_back({action, ObjectId(), position, intensity, true, 0.0f, m_nextId++});
}

ObjectId LightMixer::AddLooping(const LightSettings* action, const Vector3& position,
                                float intensity)
{
    const int32_t id = m_nextId++;
    m_entries.push_back({action, ObjectId(), position, intensity, false, 0.0f, id});
    return IdOf(id);
}

void LightMixer::SetLight(ObjectId id, const Vector3& position, float intensity)
{
    if (Entry* entry = FindEntry(m_entries, id))
    {
        // Only the entry changes here; the render side hears of it at the next Update.
        entry->position = position;
        entry->intensity = intensity;
    }
}

void LightMixer::Remove(ObjectId scene, RenderBuffer& buffer, ObjectId id)
{
    if (Entry* entry = FindEntry(m_entries, id))
    {
        // The removal message goes out before the erase, since entry points into the vector and
        // its light id would be lost. An entry removed before its first update has no light yet.
        if (entry->light.IsValid())
        {
            buffer.PushRemoveOmniLightMessage(scene, entry->light);
        }
        EraseEntry(m_entries, id);
    }
}

void LightMixer::Clear(ObjectId scene, RenderBuffer& buffer)
{
    for (const Entry& entry : m_entries)
    {
        if (entry.light.IsValid())
        {
            buffer.PushRemoveOmniLightMessage(scene, entry.light);
        }
    }
    m_entries.clear();
}

void LightMixer::Update(ObjectId scene, RenderBuffer& buffer, float dt)
{
    for (size_t i = 0; i < m_entries.size();)
    {
        // entry refers to the list, so SwapRemove must be its last use in a pass; action refers to
        // the template's settings and is unaffected.
        Entry& entry = m_entries[i];
        const LightSettings& action = *entry.action;
        const float duration = DurationOf(action.duration);
        // With a duration of 1, a looping time of 0.98 and a dt of 0.04, the light is sampled at
        // 1.02 clamped to 1 and only then wraps to 0.02, so the loop shows its end value.
        entry.time += dt;
        // Taken before a looping entry wraps its time.
        const float t = MixerEntryProgress(entry.time, duration);
        const Color color = action.color.Evaluate(t);
        const float radius = action.radius.Evaluate(t);
        const float falloff = action.falloff.Evaluate(t);
        if (!entry.light.IsValid())
        {
            entry.light = buffer.PushSpawnOmniLightMessage(scene, entry.position, color,
                                                           entry.intensity, radius, falloff);
        }
        else
        {
            buffer.PushUpdateOmniLightMessage(scene, entry.light, entry.position, color,
                                              entry.intensity, radius, falloff);
        }
        if (!entry.oneShot)
        {
            WrapTime(entry.time, duration);
            ++i;
        }
        else if (entry.time > duration)
        {
            // The light exists by now, as the branch above spawned it if this was the entry's
            // first update. A very short one-shot therefore spawns and removes its light in a
            // single update.
            buffer.PushRemoveOmniLightMessage(scene, entry.light);
            SwapRemove(m_entries, i);
        }
        else
        {
            ++i;
        }
    }
}

RumbleMixer& EventMixers::SelectRumble(bool shared)
{
    return shared && m_sharedRumble != nullptr ? *m_sharedRumble : m_ownRumble;
}

void EventMixers::Update(ObjectId scene, RenderBuffer& buffer, float dt)
{
    // Only the own rumble is advanced. A shared mixer must be updated by its holder, or it would
    // move on by dt once for each player using it.
    m_ownRumble.Update(dt);
    m_colorFade.Update(dt);
    m_light.Update(scene, buffer, dt);
}
