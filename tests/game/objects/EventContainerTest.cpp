/*
 * Checks how an event container is read from bytes: which actions and fields result, how older
 * versions fill in defaults, and where reading stops on data it cannot follow. Tests build the
 * bytes with the writer, read them through ReadContainer, then look at both the container and the
 * read result. In that result, position is the number of bytes consumed, and inStep turns false
 * after an unknown tag, a count that cannot fit or a record cut short. Whatever was completed
 * before such a stop stays in the container. The last test takes a loaded container on to the
 * preload commands it sends.
 */
#include "game/objects/EventContainer.h"

#include <limits>

#include <gtest/gtest.h>

#include "ObjectsTestUtil.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "formats/EventContainerWriter.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;
using objtest::ActionOf;
using objtest::ReadContainer;

// Turns a path into the id that the actions store, so expectations can be written as paths. The
// return value is what counts; the local is there for the first argument.
uint32_t IdOf(const char* path)
{
    uint32_t id = 0;
    return ConsoleFileSystem::GetFilenameId(id, path);
}

TEST(EventContainerTest, ReadsEveryKindWithItsFields)
{
    AnimatedActionFields sprite{"DATA:Sprites\\Spark.sprite", "Burst", 0.2f, true, true};
    AnimatedActionFields puppet{"DATA:Puppets\\Gull.puppet", "Fly", 0.3f, false, true, false, 0.5f};
    const Bytes bytes =
        EventContainerWriter(6)
            .Event(4, {VisFXAction(1, "DATA:VisFX\\Hit.visfx"),
                       SoundAction(0, "event:/players/Hit_Heavy", false),
                       SourceAction("CAMS", 1, 0.75f, 6.0f, ConstantFloatCurve(2.0f)),
                       AnimatedAction("SPRI", 0, sprite, 6),
                       ColorAction("COLO", 1, 0.4f, ConstantFloatCurve(0.5f),
                                   ConstantColorCurve(1, 0, 0, 1)),
                       ColorAction("FADE", 2, 0.6f, ConstantFloatCurve(1.0f),
                                   ConstantColorCurve(0, 0, 0, 1)),
                       LightAction(1, 2.0f, ConstantFloatCurve(3.0f), ConstantFloatCurve(0.25f),
                                   ConstantColorCurve(1, 1, 0, 1), ConstantFloatCurve(4.0f)),
                       AnimatedAction("PUPP", 1, puppet, 6),
                       RumbleAction(1, 0.3f, ConstantFloatCurve(1.0f), ConstantFloatCurve(0.2f),
                                    ConstantFloatCurve(0.9f), true, 6),
                       SourceAction("CHRO", 0, 0.5f, 3.0f, ConstantFloatCurve(1.0f))})
            .Build();
    EventContainer container;
    const auto read = ReadContainer(bytes, container);
    ASSERT_TRUE(read.inStep);
    // Ending exactly at the last byte shows that the ten kinds together consumed what was written.
    // A kind that read too little or too much would shift the records after it.
    EXPECT_EQ(read.position, static_cast<int32_t>(bytes.size()));
    ASSERT_NE(container.FindEvent(4), nullptr);
    // Fatal, because the lookups below go up to index 9.
    ASSERT_EQ(container.FindEvent(4)->actions.size(), 10u);

    // A dynamic_cast to a reference throws std::bad_cast on a mismatch, so the cast itself checks
    // that the tag produced the right class.
    const auto& visfx = dynamic_cast<const VisFXEventAction&>(ActionOf(container, 4, 0));
    EXPECT_EQ(visfx.GetEffect(), IdOf("DATA:VisFX\\Hit.visfx"));
    EXPECT_EQ(visfx.GetPlayMode(), 1);
    const auto& sound = dynamic_cast<const SoundEventAction&>(ActionOf(container, 4, 1));
    // The record has mixed case and the expected name is in capitals, so this passes only if both
    // are hashed without regard to case.
    EXPECT_EQ(sound.GetSoundEvent(), HashLowerCase("EVENT:/PLAYERS/HIT_HEAVY"));
    EXPECT_FALSE(sound.Is3D());
    const auto& shake = dynamic_cast<const CameraShakeEventAction&>(ActionOf(container, 4, 2));
    EXPECT_FLOAT_EQ(shake.GetStrength(), 0.75f);
    EXPECT_FLOAT_EQ(shake.GetRadius(), 6.0f);
    const auto& spriteAction = dynamic_cast<const SpriteEventAction&>(ActionOf(container, 4, 3));
    EXPECT_EQ(spriteAction.GetResource(), IdOf("DATA:Sprites\\Spark.sprite"));
    EXPECT_EQ(spriteAction.GetAnimation(), HashName("Burst"));
    EXPECT_TRUE(spriteAction.IgnoresRotation());
    EXPECT_TRUE(spriteAction.TimeFromStrength());
    const auto& color = dynamic_cast<const ColorEventAction&>(ActionOf(container, 4, 4));
    // The null result shows that COLO did not produce the fade class; the next record, tagged
    // FADE, must produce it.
    EXPECT_EQ(dynamic_cast<const FadeToColorEventAction*>(&color), nullptr);
    EXPECT_FLOAT_EQ(color.GetSettings().duration, 0.4f);
    EXPECT_EQ(color.GetSettings().color.Evaluate(0.5f), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_NE(dynamic_cast<const FadeToColorEventAction*>(&ActionOf(container, 4, 5)), nullptr);
    EXPECT_EQ(ActionOf(container, 4, 5).GetPlayMode(), 2);
    const auto& light = dynamic_cast<const LightEventAction&>(ActionOf(container, 4, 6));
    // The curves are constant, so the sample point is arbitrary. Different constants for radius,
    // falloff and strength reveal any swap between them.
    EXPECT_FLOAT_EQ(light.GetSettings().radius.Evaluate(0.5f), 3.0f);
    EXPECT_FLOAT_EQ(light.GetSettings().falloff.Evaluate(0.5f), 0.25f);
    EXPECT_FLOAT_EQ(light.GetSettings().strength.Evaluate(0.5f), 4.0f);
    const auto& puppetAction = dynamic_cast<const PuppetEventAction&>(ActionOf(container, 4, 7));
    EXPECT_FALSE(puppetAction.HasFullRenderFlags());
    // With the full-render-flags flag clear the flags come out as 1; the same record with the flag
    // set would not use this value.
    EXPECT_EQ(puppetAction.GetRenderFlags(), 1u);
    EXPECT_FLOAT_EQ(puppetAction.GetColorValue(), 0.5f);
    const auto& rumble = dynamic_cast<const RumbleEventAction&>(ActionOf(container, 4, 8));
    EXPECT_TRUE(rumble.GetSettings().useSharedMixer);
    // Motor B is the last of the three curves in the record, hence 0.9.
    EXPECT_FLOAT_EQ(rumble.GetSettings().motorB.Evaluate(0.0f), 0.9f);
    EXPECT_NE(dynamic_cast<const ChromaticAberrationEventAction*>(&ActionOf(container, 4, 9)),
              nullptr);
}

TEST(EventContainerTest, OlderContainerVersionsKeepTheLaterFieldsAtTheirDefaults)
{
    // The last two values, false and 0.5, differ from the defaults of true and 1. If an old
    // version did read or keep them, the checks below would notice.
    AnimatedActionFields puppet{"DATA:Puppets\\Gull.puppet", "Fly", 0.3f, true, true, false, 0.5f};
    // Version 4: no render-flags flag and no colour value; version 3: no
    // shared-mixer flag; version 1: no ignore-rotation or time flags.
    for (const int32_t version : {1, 3, 4})
    {
        const Bytes bytes =
            EventContainerWriter(version)
                .Event(2, {AnimatedAction("PUPP", 1, puppet, version),
                           RumbleAction(1, 0.3f, ConstantFloatCurve(1.0f), ConstantFloatCurve(0.2f),
                                        ConstantFloatCurve(0.9f), true, version)})
                .Build();
        EventContainer container;
        const auto read = ReadContainer(bytes, container);
        ASSERT_TRUE(read.inStep) << version;
        EXPECT_EQ(read.position, static_cast<int32_t>(bytes.size())) << version;
        const auto& p = dynamic_cast<const PuppetEventAction&>(ActionOf(container, 2, 0));
        EXPECT_TRUE(p.HasFullRenderFlags());
        EXPECT_FLOAT_EQ(p.GetColorValue(), 1.0f);
        // The three conditions mark where each flag enters the format. For version 3,
        // ignore-rotation (3 >= 2) and time-from-strength (3 >= 3) are read as true, while the
        // shared-mixer flag (3 >= 4) stays false. The records ask for true throughout, so a false
        // here is the default.
        EXPECT_EQ(p.IgnoresRotation(), version >= 2);
        EXPECT_EQ(p.TimeFromStrength(), version >= 3);
        const auto& r = dynamic_cast<const RumbleEventAction&>(ActionOf(container, 2, 1));
        EXPECT_EQ(r.GetSettings().useSharedMixer, version >= 4);
    }
}

TEST(EventContainerTest, BaseRecordVersions)
{
    // Identity rotation with a translation of (5, 6, 7) in elements 12 to 14.
    const Transform moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    const Bytes bytes =
        EventContainerWriter(6)
            .Event(1, {EventActionWriter("VISF").Base(2, moved).String("").Get(),
                       // Version 0: two strings before the play mode, dropped.
                       EventActionWriter("VISF").OldBase(0, "old", "names", 1).String("").Get(),
                       // Version 3: nothing after the version; the kind's own
                       // field comes next.
                       EventActionWriter("VISF").Version(3).String("DATA:VisFX\\A.visfx").Get()})
            .Build();
    EventContainer container;
    // The three layouts sit back to back in one event, so misjudging the length of one would break
    // the records behind it.
    ASSERT_TRUE(ReadContainer(bytes, container).inStep);
    EXPECT_EQ(ActionOf(container, 1, 0).GetLocalTransform().m[12], 5.0f);
    EXPECT_EQ(ActionOf(container, 1, 0).GetPlayMode(), 2);
    // The old layout has no transform, which leaves the identity. The play mode of 1 checked next
    // shows that both strings before it were consumed.
    EXPECT_TRUE(CompareTransforms(ActionOf(container, 1, 1).GetLocalTransform(), Matrix::Identity));
    EXPECT_EQ(ActionOf(container, 1, 1).GetPlayMode(), 1);
    const auto& late = dynamic_cast<const VisFXEventAction&>(ActionOf(container, 1, 2));
    EXPECT_TRUE(CompareTransforms(late.GetLocalTransform(), Matrix::Identity));
    EXPECT_EQ(late.GetPlayMode(), 0);
    // The effect is right only if nothing was skipped between the version and this string.
    EXPECT_EQ(late.GetEffect(), IdOf("DATA:VisFX\\A.visfx"));
}

TEST(EventContainerTest, EventListRules)
{
    // A later container version adds nothing and ends right after the version.
    EventContainer later;
    const auto v7 =
        ReadContainer(EventContainerWriter(7).Event(1, {VisFXAction(0, "")}).Build(), later);
    EXPECT_TRUE(v7.inStep);
    // The version number takes 4 bytes. The event behind it is left unread, yet the read still
    // counts as in step.
    EXPECT_EQ(v7.position, 4);
    EXPECT_TRUE(later.GetEvents().empty());

    EventContainer empty;
    EXPECT_TRUE(ReadContainer(EmptyEventContainer(), empty).inStep);
    EXPECT_EQ(empty.FindEvent(1), nullptr);

    // Counts of 0 and -1 drop the event; the next record follows at once.
    // Of two events with one id only the first is found.
    const Bytes bytes = EventContainerWriter(6)
                            .RawEvent(5, 0, {})
                            .RawEvent(6, -1, {})
                            .Event(7, {VisFXAction(0, "DATA:VisFX\\First.visfx")})
                            .Event(7, {VisFXAction(0, "DATA:VisFX\\Second.visfx")})
                            .Event(40000, {SoundAction(0, "", true)})
                            .Build();
    EventContainer container;
    const auto read = ReadContainer(bytes, container);
    ASSERT_TRUE(read.inStep);
    // A dropped event costs just its header. If reading stopped at the count of 0 or -1, events 7
    // and 40000 would be lost and the position would fall short.
    EXPECT_EQ(read.position, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(container.FindEvent(5), nullptr);
    EXPECT_EQ(container.FindEvent(6), nullptr);
    // ActionOf without an index takes the first action.
    EXPECT_EQ(dynamic_cast<const VisFXEventAction&>(ActionOf(container, 7)).GetEffect(),
              IdOf("DATA:VisFX\\First.visfx"));
    EXPECT_NE(container.FindEvent(40000), nullptr); // stored; players refuse the id
}

TEST(EventContainerTest, AnUnknownTagStopsTheReadAndKeepsWhatCameBefore)
{
    // The bad record sits between two good ones in event 2, with a whole event after it. That
    // separates what is kept (event 1 and B) from what is given up (C and event 3).
    const Bytes bytes =
        EventContainerWriter(6)
            .Event(1, {VisFXAction(0, "DATA:VisFX\\A.visfx"), SoundAction(1, "event:/a", true)})
            .Event(2, {VisFXAction(0, "DATA:VisFX\\B.visfx"),
                       EventActionWriter("BOOM").Base(0).I32(1).Get(),
                       VisFXAction(0, "DATA:VisFX\\C.visfx")})
            .Event(3, {VisFXAction(0, "DATA:VisFX\\D.visfx")})
            .Build();
    EventContainer container;
    const auto read = ReadContainer(bytes, container);
    EXPECT_FALSE(read.inStep);
    // Event 2 counts as stored although it is incomplete, so a caller cannot tell from the list
    // alone that actions are missing; inStep carries that.
    ASSERT_EQ(container.GetEvents().size(), 2u);
    EXPECT_EQ(container.FindEvent(1)->actions.size(), 2u);
    ASSERT_NE(container.FindEvent(2), nullptr);
    EXPECT_EQ(container.FindEvent(2)->actions.size(), 1u);
    EXPECT_EQ(container.FindEvent(3), nullptr);

    // An unknown tag as the first action of an event keeps no empty entry.
    EventContainer first;
    EXPECT_FALSE(
        ReadContainer(
            EventContainerWriter(6).Event(9, {EventActionWriter("NOPE").Base(0).Get()}).Build(),
            first)
            .inStep);
    // Event 2 above was kept because B had been read before the bad tag. Here nothing was, so the
    // event is not stored.
    EXPECT_TRUE(first.GetEvents().empty());
}

TEST(EventContainerTest, CountsAndRecordsThatDoNotFitAreRefused)
{
    // Two sizes of excess are tried: the largest int32_t, which would overflow when multiplied by
    // a record size in 32 bits, and 1000, an ordinary number that is still too big for these
    // bytes.
    const int32_t huge = std::numeric_limits<int32_t>::max();
    // An event count the bytes cannot hold is refused whole, before the
    // events that do follow are read.
    for (const int32_t count : {huge, 1000})
    {
        EventContainer events;
        auto read = ReadContainer(EventContainerWriter(6)
                                      .Event(1, {VisFXAction(0, "")})
                                      .Event(2, {VisFXAction(0, "")})
                                      .EventCount(count)
                                      .Build(),
                                  events);
        EXPECT_FALSE(read.inStep);
        EXPECT_TRUE(read.failed);
        EXPECT_TRUE(events.GetEvents().empty()) << count;
        // Version and event count take 4 bytes each, so the read stopped at 8, before the first
        // event.
        EXPECT_EQ(read.position, 8);
    }

    EventContainer actions;
    // The first action is complete and could be read, but the count is checked beforehand, so the
    // event gets no entry at all.
    auto read = ReadContainer(EventContainerWriter(6).RawEvent(3, huge, VisFXAction(0, "")).Build(),
                              actions);
    EXPECT_FALSE(read.inStep);
    EXPECT_TRUE(read.failed);
    EXPECT_EQ(actions.FindEvent(3), nullptr);

    // An action cut short by the end of the data leaves no half-read action.
    Bytes cut =
        EventContainerWriter(6)
            .Event(4, {VisFXAction(0, "DATA:VisFX\\A.visfx"),
                       LightAction(1, 2.0f, ConstantFloatCurve(3.0f), ConstantFloatCurve(0.25f),
                                   ConstantColorCurve(1, 1, 0, 1), ConstantFloatCurve(4.0f))})
            .Build();
    // The light is the last thing written, so the cut falls inside it and leaves the effect before
    // it whole.
    cut.resize(cut.size() - 10);
    EventContainer truncated;
    read = ReadContainer(cut, truncated);
    EXPECT_FALSE(read.inStep);
    EXPECT_TRUE(read.failed);
    ASSERT_NE(truncated.FindEvent(4), nullptr);
    // The completed effect remains and the light is gone, the same outcome as with an unknown tag,
    // except that failed is set here.
    EXPECT_EQ(truncated.FindEvent(4)->actions.size(), 1u);
}

TEST(EventContainerTest, PreloadsOfEffectsSpritesAndPuppets)
{
    AnimatedActionFields sprite{"DATA:Sprites\\Spark.sprite", "Burst"};
    AnimatedActionFields puppet{"DATA:Puppets\\Gull.puppet", "Fly"};
    // An animation name but no resource, so there is nothing to preload.
    AnimatedActionFields none{"", "Fly"};
    const Bytes bytes =
        EventContainerWriter(6)
            .Event(1, {VisFXAction(0, "DATA:VisFX\\Hit.visfx"), SoundAction(0, "event:/a", true),
                       VisFXAction(0, "")})
            .Event(2, {AnimatedAction("SPRI", 0, sprite, 6), AnimatedAction("PUPP", 0, puppet, 6),
                       AnimatedAction("PUPP", 0, none, 6)})
            .Build();
    EventContainer container;
    ASSERT_TRUE(ReadContainer(bytes, container).inStep);
    RecordingRenderBuffer buffer;
    // The id passed in is the one that the commands carry, as checked with 77 below.
    container.CollectPreloads(ObjectId(77), buffer);
    const auto preloads = buffer.Named("PreloadResourceMessage");
    // Six actions give three preloads: the sound asks for none, and neither do the effect and the
    // puppet with empty names. The order follows the events and their actions.
    ASSERT_EQ(preloads.size(), 3u);
    EXPECT_EQ(preloads[0].resource, IdOf("DATA:VisFX\\Hit.visfx"));
    // The first integer tells the resource kind: 2 for the effect, 5 for the sprite and 6 for the
    // puppet.
    EXPECT_EQ(preloads[0].ints[0], 2u);
    EXPECT_EQ(preloads[0].id, ObjectId(77));
    EXPECT_EQ(preloads[1].ints[0], 5u);
    EXPECT_EQ(preloads[2].resource, IdOf("DATA:Puppets\\Gull.puppet"));
    EXPECT_EQ(preloads[2].ints[0], 6u);
}

} // namespace
