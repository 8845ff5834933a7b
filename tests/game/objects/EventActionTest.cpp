/*
 * Drives event actions and checks what they send to a render buffer or add to a mixer. Records go
 * through the container writer and reader first, so the actions under test are built from bytes.
 * Fire is the one-shot route and hands back nothing, while Start returns an id that the test has
 * to carry into Update and Stop. The recording buffer keeps commands in the order they were sent,
 * and the tests index into that order. Colour, fade, light and rumble actions go through
 * EventMixers instead, where results appear after a mixer update.
 */
#include "game/objects/EventAction.h"

#include <gtest/gtest.h>

#include "ObjectsTestUtil.h"
#include "core/Hash.h"
#include "formats/EventContainerWriter.h"
#include "game/objects/EventContainer.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;
using objtest::ActionOf;
using objtest::ReadContainer;

const ObjectId kScene(3);

// The actions of event 1 of a container holding these records.
struct Actions
{
    // The version sets the container's number, but the records arrive already encoded, so a caller
    // passing another version must encode them for it too. A failed read is reported with
    // EXPECT_TRUE because the fatal ASSERT macros cannot be used in a constructor; the test then
    // carries on.
    explicit Actions(const std::vector<Bytes>& records, int32_t version = 6)
    {
        EXPECT_TRUE(
            ReadContainer(EventContainerWriter(version).Event(1, records).Build(), container)
                .inStep);
    }
    // The index is the record's position in the list given to the constructor, from 0. Keep the
    // Actions object alive for as long as the returned reference is used.
    const EventAction& operator[](size_t i) const { return ActionOf(container, 1, i); }

    EventContainer container;
};

// Source and target get different positions and velocities so that a checked number shows which
// side it came from. At(2, 4, 1, s) puts the source at x 2 and the target at x 12; the source
// moves along x and the target along y.
EventPlacement At(float x, float y, float z, float strength)
{
    EventPlacement placement;
    placement.source = MatrixTranslation(x, y, z);
    placement.sourceVelocity = {1.0f, 0.0f, 0.0f};
    placement.target = MatrixTranslation(x + 10.0f, y, z);
    placement.targetVelocity = {0.0f, 2.0f, 0.0f};
    placement.strength = strength;
    return placement;
}

TEST(EventActionTest, VisualEffectsArePlacedByTheLocalTransformFirst)
{
    // Identity rotation with a translation of 0.5 along x; elements 12 to 14 hold the translation.
    const Transform local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    Actions actions({VisFXAction(1, "DATA:VisFX\\Hit.visfx", local)});
    EventMixers mixers(nullptr);
    RecordingRenderBuffer buffer;
    const EventPlacement placement = At(2.0f, 4.0f, 1.0f, 0.8f);
    const EventAction& visfx = actions[0];

    // Fire produces command 0, so the commands of the started effect are numbers 1 to 3 in the
    // checks below.
    visfx.Fire(mixers, kScene, buffer, placement);
    const ObjectId handle = visfx.Start(mixers, kScene, buffer, 0.0f, placement);
    visfx.Update(mixers, kScene, buffer, handle, 0.5f, At(3.0f, 4.0f, 1.0f, 0.6f));
    visfx.Stop(mixers, kScene, buffer, handle, 0.5f);
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnOneOffVisFXMessage", "SpawnVisFXMessage",
                                        "UpdateVisFXMessage", "RemoveVisFXMessage"}));
    const auto& spawn = buffer.Commands()[1];
    EXPECT_EQ(spawn.id, handle);
    EXPECT_EQ(spawn.scene, kScene);
    // The local offset is added at both ends: source 2 + 0.5 = 2.5, target 12 + 0.5 = 12.5.
    EXPECT_FLOAT_EQ(spawn.transform.m[12], 2.5f);
    EXPECT_FLOAT_EQ(spawn.target.m[12], 12.5f);
    EXPECT_EQ(spawn.targetVelocity, Vector3(0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(spawn.values[0], 0.8f);
    // The update is given a source at x 3, so the same offset yields 3.5. The local transform is
    // therefore applied again on update and not just at spawn.
    EXPECT_FLOAT_EQ(buffer.Commands()[2].transform.m[12], 3.5f);
    EXPECT_EQ(buffer.Commands()[3].id, handle);
}

TEST(EventActionTest, SoundCues)
{
    // The last argument chooses between the 3D and 2D messages. The third record is 3D but has no
    // event name.
    Actions actions({SoundAction(1, "event:/players/hit", true),
                     SoundAction(1, "event:/ui/a", false), SoundAction(1, "", true)});
    EventMixers mixers(nullptr);
    RecordingRenderBuffer buffer;
    const EventPlacement placement = At(2.0f, 4.0f, 1.0f, 0.7f);
    // The first two actions send four commands each, at 0 to 3 and 4 to 7. The nameless one sends
    // two, at 8 and 9, which fixes the indices used below.
    for (size_t i = 0; i < 3; ++i)
    {
        actions[i].Fire(mixers, kScene, buffer, placement);
        const ObjectId handle = actions[i].Start(mixers, kScene, buffer, 0.0f, placement);
        actions[i].Update(mixers, kScene, buffer, handle, 0.0f, placement);
        actions[i].Stop(mixers, kScene, buffer, handle, 0.0f);
    }
    // An empty event name never spawns; its update and stop still go out, for
    // the null handle.
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnOneOff3DCueMessage", "Spawn3DCueMessage",
                                        "Update3DCueMessage", "Remove3DCueMessage",
                                        "SpawnOneOff2DCueMessage", "Spawn2DCueMessage",
                                        "Update2DCueMessage", "Remove2DCueMessage",
                                        "Update3DCueMessage", "Remove3DCueMessage"}));
    EXPECT_EQ(buffer.Commands()[1].resource, HashLowerCase("event:/players/hit"));
    // The cue sits at the source; the target would have x 12.
    EXPECT_EQ(buffer.Commands()[1].position, Vector3(2.0f, 4.0f, 1.0f));
    EXPECT_FLOAT_EQ(buffer.Commands()[5].values[0], 0.7f);
    EXPECT_EQ(buffer.Commands()[8].id, ObjectId());
}

TEST(EventActionTest, ShakeAndAberrationValuesScaleByTheirCurveAndStrength)
{
    // The arguments after the play mode are the record's strength, its radius and the curve. This
    // curve rises from 0 to 4, so curve(s) is 4 * s.
    Actions actions({SourceAction("CAMS", 1, 0.5f, 6.0f, LinearFloatCurve({{0, 0}, {1, 4}})),
                     SourceAction("CHRO", 0, 0.0f, 2.0f, ConstantFloatCurve(1.0f))});
    EventMixers mixers(nullptr);
    RecordingRenderBuffer buffer;
    const ObjectId shake = actions[0].Start(mixers, kScene, buffer, 0.0f, At(1, 2, 3, 0.5f));
    actions[0].Update(mixers, kScene, buffer, shake, 0.0f, At(1, 2, 3, 1.0f));
    actions[0].Stop(mixers, kScene, buffer, shake, 0.0f);
    actions[1].Fire(mixers, kScene, buffer, At(1, 2, 3, 1.0f));
    const auto& commands = buffer.Commands();
    // Start, Update, Stop and Fire give one command each. The check is fatal because the lines
    // below index up to 3.
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].name, "SpawnCameraShakeMessage");
    // The radius is passed on unscaled, although the placement strength is 0.5.
    EXPECT_FLOAT_EQ(commands[0].values[0], 6.0f);
    EXPECT_FLOAT_EQ(commands[0].values[1], 1.0f); // curve(0.5) = 2, times 0.5
    // The curve is read at the placement's strength and the result multiplied by the record's. The
    // update passes strength 1, so curve(1) = 4, times the record's 0.5, gives 2.
    EXPECT_FLOAT_EQ(commands[1].values[1], 2.0f);
    EXPECT_EQ(commands[2].name, "RemoveCameraShakeMessage");
    // A strength of zero does not hold the message back: the constant curve gives 1, times 0 is 0,
    // and the spawn is still sent with that value.
    EXPECT_EQ(commands[3].name, "SpawnOneOffChromaticAberrationMessage");
    EXPECT_FLOAT_EQ(commands[3].values[1], 0.0f); // record strength 0
}

TEST(EventActionTest, SpritesAndPuppetsPlacementAnimationAndTime)
{
    // A quarter turn about z: the x axis maps to y, so m[0] is 0 and m[1] is 1. A dropped rotation
    // is then easy to tell from a kept one.
    const Transform turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // After the resource and animation come the z offset, the ignore-rotation flag and the
    // time-from-strength flag. The two puppets below may add the full-render-flags flag and the
    // colour value.
    AnimatedActionFields upright{"DATA:Sprites\\S.sprite", "Burst", 0.25f, true, true};
    AnimatedActionFields plain{"DATA:Puppets\\P.puppet", "Fly", 0.01f, false, false, true, 0.5f};
    AnimatedActionFields timed{"DATA:Puppets\\P.puppet", "Fly", 0.0f, false, true, false, 1.0f};
    Actions actions({AnimatedAction("SPRI", 1, upright, 6, turned),
                     AnimatedAction("PUPP", 1, plain, 6, turned),
                     AnimatedAction("PUPP", 1, timed, 6)});
    EventMixers mixers(nullptr);
    RecordingRenderBuffer buffer;
    const EventPlacement placement = At(2.0f, 4.0f, 1.0f, 0.4f);

    const ObjectId sprite = actions[0].Start(mixers, kScene, buffer, 0.0f, placement);
    actions[0].Update(mixers, kScene, buffer, sprite, 0.0f, placement);
    actions[0].Fire(mixers, kScene, buffer, placement);
    // With time taken from the strength, one Update sends two commands, the new placement and then
    // the new time. A one-off sprite also needs a second command, because its animation is set
    // separately from its spawn.
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnSpriteMessage", "SetSpriteAnimationMessage",
                                        "UpdateSpriteMessage", "SetSpriteTimeMessage",
                                        "SpawnOneOffSpriteMessage", "SetSpriteAnimationMessage"}));
    const auto& spawn = buffer.Commands()[0];
    // Rotation dropped, translation kept and raised by the z offset.
    EXPECT_TRUE(CompareTransforms(spawn.transform, MatrixTranslation(2.0f, 4.0f, 1.25f)));
    EXPECT_EQ(spawn.color, Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(buffer.Commands()[1].id, sprite);
    EXPECT_EQ(buffer.Commands()[1].resource, HashName("Burst"));
    EXPECT_FLOAT_EQ(buffer.Commands()[1].values[0], 0.4f); // time from strength
    // Fire returns no id, but the one-off still has one, and the animation command must carry it
    // to reach the right sprite.
    EXPECT_EQ(buffer.Commands()[5].id, buffer.Commands()[4].id);

    // Emptying the buffer restarts the command indices at 0 for the next group.
    buffer.Clear();
    actions[1].Fire(mixers, kScene, buffer, placement);
    const ObjectId puppet = actions[1].Start(mixers, kScene, buffer, 0.0f, placement);
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnOneOffPuppetMessage", "SetPuppetAnimationMessage",
                                        "SpawnPuppetMessage", "SetPuppetAnimationMessage"}));
    const auto& oneOff = buffer.Commands()[0];
    // Turned by the local transform, then moved; raised by 0.01.
    EXPECT_FLOAT_EQ(oneOff.transform.m[1], 1.0f);
    EXPECT_FLOAT_EQ(oneOff.transform.m[14], 1.01f);
    EXPECT_EQ(oneOff.color2, Color(0.0f, 0.0f, 0.0f, 0.0f));
    // This is the record's colour value, not the placement strength of 0.4.
    EXPECT_FLOAT_EQ(oneOff.values[0], 0.5f);
    // The record has the full-render-flags flag set, which gives 6; the timed puppet below has it
    // clear and gets 1.
    EXPECT_EQ(oneOff.ints[0], 6u);
    EXPECT_EQ(buffer.Commands()[1].ints[0], 3u); // plays once
    EXPECT_EQ(buffer.Commands()[3].id, puppet);
    EXPECT_EQ(buffer.Commands()[3].ints[0], 0u); // loops

    buffer.Clear();
    const ObjectId held = actions[2].Start(mixers, kScene, buffer, 0.0f, placement);
    actions[2].Update(mixers, kScene, buffer, held, 0.0f, At(0, 0, 0, 0.9f));
    actions[2].Stop(mixers, kScene, buffer, held, 0.0f);
    // Unlike the sprite, whose animation command carried the time itself, the puppet gets a
    // separate time command before its first update.
    EXPECT_EQ(buffer.Names(),
              (std::vector<std::string>{"SpawnPuppetMessage", "SetPuppetAnimationMessage",
                                        "SetPuppetTimeMessage", "UpdatePuppetMessage",
                                        "SetPuppetTimeMessage", "RemovePuppetMessage"}));
    EXPECT_EQ(buffer.Commands()[0].ints[0], 1u);
    EXPECT_EQ(buffer.Commands()[1].ints[0], 2u); // holds the time it is given
    // The second time command follows the strength passed to Update, 0.9, and no longer the 0.4
    // from Start.
    EXPECT_FLOAT_EQ(buffer.Commands()[4].values[0], 0.9f);
}

TEST(EventActionTest, MixerKindsAddEntriesInsteadOfCommands)
{
    Actions actions(
        {ColorAction("COLO", 1, 1.0f, LinearFloatCurve({{0, 0}, {1, 1}}),
                     ConstantColorCurve(1, 0, 0, 1)),
         ColorAction("FADE", 1, 1.0f, ConstantFloatCurve(1.0f), ConstantColorCurve(0, 0, 1, 1)),
         LightAction(1, 1.0f, ConstantFloatCurve(2.0f), ConstantFloatCurve(0.5f),
                     ConstantColorCurve(1, 1, 1, 1), ConstantFloatCurve(3.0f)),
         RumbleAction(1, 1.0f, ConstantFloatCurve(0.5f), ConstantFloatCurve(1.0f),
                      ConstantFloatCurve(0.0f), true, 6)});
    // EventMixers is given the address of this mixer and hands it out again, so it is declared
    // first and outlives the mixers.
    RumbleMixer shared;
    EventMixers mixers(&shared);
    RecordingRenderBuffer buffer;
    EventPlacement placement = At(2.0f, 4.0f, 1.0f, 0.25f);
    const ObjectId color = actions[0].Start(mixers, kScene, buffer, 0.0f, placement);
    const ObjectId fade = actions[1].Start(mixers, kScene, buffer, 0.0f, placement);
    const ObjectId light = actions[2].Start(mixers, kScene, buffer, 0.0f, placement);
    const ObjectId rumble = actions[3].Start(mixers, kScene, buffer, 0.0f, placement);
    EXPECT_TRUE(buffer.Commands().empty());
    // Colour and fade share one id counter; every mixer starts at 100.
    EXPECT_EQ(color.GetValue(), 100u);
    EXPECT_EQ(fade.GetValue(), 101u);
    EXPECT_EQ(light.GetValue(), 100u);
    EXPECT_EQ(rumble.GetValue(), 100u);
    // The rumble record asks for the shared mixer, so its entry lands there and the mixers' own
    // rumble stays empty.
    EXPECT_EQ(shared.GetEntryCount(), 1);
    EXPECT_EQ(mixers.GetOwnRumble().GetEntryCount(), 0);

    // Starting an action just adds an entry; colours, motors and lights take their values on
    // update. The shared rumble is stepped by the test itself.
    mixers.Update(kScene, buffer, 1.0f / 60.0f);
    shared.Update(1.0f / 60.0f);
    // Colour intensity is the curve at the strength: 0.25 of red over white.
    EXPECT_EQ(mixers.GetColorFade().GetColor(), Color(1.0f, 0.75f, 0.75f, 1.0f));
    // The fade's intensity curve is a constant 1, so the blue replaces the base colour completely
    // despite the placement strength of 0.25.
    EXPECT_EQ(mixers.GetColorFade().GetFade(), Color(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_EQ(buffer.Count("SpawnOmniLightMessage"), 1);
    // The value comes from the record's strength curve, constant at 3, so a placement strength of
    // 0.25 does not scale it.
    EXPECT_FLOAT_EQ(buffer.Named("SpawnOmniLightMessage")[0].values[0], 3.0f);
    EXPECT_EQ(buffer.Named("SpawnOmniLightMessage")[0].position, Vector3(2.0f, 4.0f, 1.0f));
    EXPECT_FLOAT_EQ(shared.GetMotorA(), 0.5f);

    // Stop needs the same id that Start gave for the same action, since ids from different mixers
    // overlap: colour, light and rumble here are all 100. The fade is left running, and the colour
    // count still drops to 0 because fades are kept in a separate mixer.
    actions[0].Stop(mixers, kScene, buffer, color, 0.0f);
    actions[2].Stop(mixers, kScene, buffer, light, 0.0f);
    actions[3].Stop(mixers, kScene, buffer, rumble, 0.0f);
    EXPECT_EQ(mixers.GetColorFade().GetColorMixer().GetEntryCount(), 0);
    // The light had been spawned by the update above, so stopping it has to send a removal.
    EXPECT_EQ(buffer.Count("RemoveOmniLightMessage"), 1);
    EXPECT_EQ(shared.GetEntryCount(), 0);
}

} // namespace
