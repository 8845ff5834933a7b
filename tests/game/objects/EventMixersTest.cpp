/*
 * Checks how the mixers age their entries and combine them in steps of a sixtieth of a second.
 * One-shot entries leave once their duration has passed, while looping ones stay until removed by
 * id or cleared. Colours blend in the order they were added, rumble keeps the strongest value per
 * motor, and light entries own one light each and send commands for it. Changes to an entry show
 * up at the next Update, so the tests step the mixer before they look.
 */
#include "game/objects/EventMixers.h"

#include <gtest/gtest.h>

#include "support/RecordingRenderBuffer.h"

namespace
{

constexpr float kStep = 1.0f / 60.0f;
const ObjectId kEventMixersScene(2);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kRed(1.0f, 0.0f, 0.0f, 1.0f);
const Color kBlue(0.0f, 0.0f, 1.0f, 1.0f);

// Start and end colour are equal, so the result depends on intensity alone and not on progress.
ColorSettings ColorOf(const Color& color, float duration)
{
    ColorSettings settings;
    settings.duration = duration;
    settings.color = ColorCurve(color, color);
    return settings;
}

TEST(EventMixersTest, AOneShotEntryContributesUntilItsTimePassesTheDuration)
{
    ColorFadeMixer mixer;
    // 0.51 lies between two steps, so rounding in the summed time cannot change the count. After
    // 30 updates the time is 0.5; the 31st brings it to about 0.517, past the duration, and that
    // update still contributes, giving 31.
    const ColorSettings red = ColorOf(kRed, 0.51f);
    mixer.GetColorMixer().Add(&red, 1.0f);
    int contributed = 0;
    for (int i = 0; i < 40; ++i)
    {
        mixer.Update(kStep);
        if (mixer.GetColor() == kRed)
        {
            ++contributed;
        }
    }
    EXPECT_EQ(contributed, 31);
    EXPECT_EQ(mixer.GetColorMixer().GetEntryCount(), 0);
    EXPECT_EQ(mixer.GetColor(), kWhite);
    // With no entries the colour rests at opaque white, while the fade rests at fully transparent
    // black.
    EXPECT_EQ(mixer.GetFade(), Color(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST(EventMixersTest, LaterEntriesBlendOverEarlierOnes)
{
    ColorFadeMixer mixer;
    const ColorSettings red = ColorOf(kRed, 1.0f);
    const ColorSettings blue = ColorOf(kBlue, 1.0f);
    mixer.GetColorMixer().AddLooping(&red, 0.5f);
    const ObjectId second = mixer.GetColorMixer().AddLooping(&blue, 0.5f);
    mixer.Update(kStep);
    // ((white * 0.5 + red * 0.5) * 0.5 + blue * 0.5)
    EXPECT_EQ(mixer.GetColor(), Color(0.5f, 0.25f, 0.75f, 1.0f));

    // Intensity is clamped to [0, 1]: 5 replaces everything before it.
    mixer.GetColorMixer().SetIntensity(second, 5.0f);
    mixer.Update(kStep);
    EXPECT_EQ(mixer.GetColor(), kBlue);
    mixer.GetColorMixer().SetIntensity(second, 0.0f);
    mixer.Update(kStep);
    // At intensity 0 the blue has no effect but its entry stays in the list. What remains is half
    // white and half red: (1, 0.5, 0.5).
    EXPECT_EQ(mixer.GetColor(), Color(1.0f, 0.5f, 0.5f, 1.0f));

    // Removing an id that no entry holds changes nothing.
    mixer.GetColorMixer().Remove(ObjectId(999));
    EXPECT_EQ(mixer.GetColorMixer().GetEntryCount(), 2);
}

TEST(EventMixersTest, ALoopingEntryOfNoDurationHoldsItsLastValue)
{
    RumbleMixer mixer;
    RumbleSettings settings;
    settings.duration = 0.0f;
    settings.motorA = FloatCurve(0.0f, 0.8f);
    settings.motorB = FloatCurve(1.0f, 0.0f);
    mixer.AddLooping(&settings, 0.5f);
    for (int i = 0; i < 5; ++i)
    {
        mixer.Update(kStep);
    }
    EXPECT_EQ(mixer.GetEntryCount(), 1);
    // Once the time is above 0, an entry without duration counts as finished and reads the end of
    // its curves: 0.8 times the intensity 0.5 is 0.4 for motor A, and 0 for motor B.
    EXPECT_FLOAT_EQ(mixer.GetMotorA(), 0.4f);
    EXPECT_FLOAT_EQ(mixer.GetMotorB(), 0.0f);
    EXPECT_FLOAT_EQ(MixerEntryProgress(0.0f, 0.0f), 0.0f); // 0 / 0 is not above 0
}

TEST(EventMixersTest, RumbleTakesTheStrongestEntryPerMotor)
{
    RumbleMixer mixer;
    RumbleSettings strong;
    strong.duration = 1.0f;
    strong.motorA = FloatCurve(1.0f, 1.0f);
    RumbleSettings other;
    other.duration = 0.05f;
    other.motorA = FloatCurve(0.2f, 0.2f);
    other.motorB = FloatCurve(0.6f, 0.6f);
    mixer.AddLooping(&strong, 0.7f);
    mixer.Add(&other, 1.0f);
    mixer.Update(kStep);
    // Motor A compares 1.0 * 0.7 with 0.2 * 1.0 and keeps 0.7. The strong entry leaves its motor B
    // curve unset, so 0.6 from the other one wins there.
    EXPECT_FLOAT_EQ(mixer.GetMotorA(), 0.7f);
    EXPECT_FLOAT_EQ(mixer.GetMotorB(), 0.6f);
    // Five updates in total come to about 0.083 s, beyond the 0.05 s of the one-shot.
    for (int i = 0; i < 4; ++i)
    {
        mixer.Update(kStep);
    }
    EXPECT_EQ(mixer.GetEntryCount(), 1); // the one-shot is gone
    EXPECT_FLOAT_EQ(mixer.GetMotorB(), 0.0f);
}

TEST(EventMixersTest, LightEntriesSpawnMoveAndRemoveTheirLights)
{
    LightMixer mixer;
    LightSettings settings;
    settings.duration = 0.05f;
    settings.radius = FloatCurve(1.0f, 3.0f);
    fjtest::RecordingRenderBuffer buffer;

    // Cleared before its first update: it has no light, so nothing is sent.
    mixer.AddLooping(&settings, {1, 2, 3}, 2.0f);
    mixer.Clear(kEventMixersScene, buffer);
    EXPECT_TRUE(buffer.Commands().empty());

    mixer.Add(&settings, {1, 2, 3}, 2.0f);
    const ObjectId looping = mixer.AddLooping(&settings, {4, 5, 6}, 1.0f);
    // The lights are spawned by the first update and not when the entries are added.
    mixer.Update(kEventMixersScene, buffer, kStep);
    EXPECT_EQ(buffer.Count("SpawnOmniLightMessage"), 2);
    const auto first = buffer.Named("SpawnOmniLightMessage")[0];
    EXPECT_EQ(first.position, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(first.values[0], 2.0f);
    // One step of 1/60 s is a third of 0.05 s, so the radius has gone from 1 to 1 + 2/3, about
    // 1.667.
    EXPECT_NEAR(first.values[1], 1.0f + 2.0f * (kStep / 0.05f), 1e-5f);

    mixer.SetLight(looping, {7, 7, 7}, 0.5f);
    for (int i = 0; i < 3; ++i)
    {
        mixer.Update(kEventMixersScene, buffer, kStep);
    }
    // The one-shot passed 0.05 s in its third update and removed its light.
    EXPECT_EQ(buffer.Count("RemoveOmniLightMessage"), 1);
    // The looping entry has outlasted the same 0.05 s and stays, so the last command is its update
    // at the position set above.
    EXPECT_EQ(mixer.GetEntryCount(), 1);
    EXPECT_EQ(buffer.Commands().back().name, "UpdateOmniLightMessage");
    EXPECT_EQ(buffer.Commands().back().position, Vector3(7, 7, 7));

    // Removal sends its command at once, without waiting for an update.
    mixer.Remove(kEventMixersScene, buffer, looping);
    EXPECT_EQ(buffer.Count("RemoveOmniLightMessage"), 2);
    EXPECT_EQ(mixer.GetEntryCount(), 0);
}

TEST(EventMixersTest, TheSharedRumbleIsChosenOnlyWhenThereIsOne)
{
    RumbleMixer shared;
    EventMixers withShared(&shared);
    EventMixers alone(nullptr);
    EXPECT_EQ(&withShared.SelectRumble(true), &shared);
    // Addresses are compared because the question is which mixer was picked, not what it holds.
    EXPECT_EQ(&withShared.SelectRumble(false), &withShared.GetOwnRumble());
    // Asking for the shared mixer when there is none falls back to the own one, so callers get a
    // usable reference either way.
    EXPECT_EQ(&alone.SelectRumble(true), &alone.GetOwnRumble());
}

} // namespace
