// The UI sends of the game-facing render buffer: through the interface, the
// pooled buffer appends exactly the command each names, with a spawn's new
// id in its payload, so that no send is left to the interface's empty
// default.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SentCommands.h"
#include "render/commands/PooledRenderBuffer.h"

namespace
{

using uitest::SentCommands;

// Shared by both tables and by the payload test, so that each row needs to spell out only what is
// special to its command.
const Matrix kAt = MatrixTranslation(10.0f, 20.0f, 0.0f);
// The four channels all differ, so the colour comparison in the payload test would notice two of
// them being swapped.
const Color kColour{0.5f, 0.25f, 1.0f, 0.75f};

// One row for a send that works on an existing object: the loop passes the id in and nothing comes
// back.
struct SendCase
{
    // The full type name of the command, with its Message ending, since that is the form the
    // recorded kind is compared with.
    std::string kind;
    // Takes the interface type rather than the pooled buffer, so the call in each lambda is made
    // the way game code makes it.
    std::function<void(RenderBuffer&, ObjectId)> send;
};

// One row for a send that creates an object. It takes no id, because the buffer makes one and
// returns it.
struct SpawnCase
{
    std::string kind;
    std::function<ObjectId(RenderBuffer&)> spawn;
};

// Sends each spawn into a buffer of its own and looks at the command's kind and the returned id.
// The test after this one compares ids and arguments with the payload.
TEST(RenderBufferUISends, EverySpawnAppendsItsCommandAndReturnsTheIdItCarries)
{
    // The table is written by hand, so a new spawn send is covered only once it has a row here.
    // The arguments just have to fit the signature, as the loop does not read them back.
    const std::vector<SpawnCase> cases = {
        {"SpawnScissorMessage",
         [](RenderBuffer& b) { return b.PushSpawnScissorMessage(kAt, 1.0f, 2.0f, true); }},
        {"Spawn3DSceneMessage",
         [](RenderBuffer& b) { return b.PushSpawn3DSceneMessage(kAt, 1.0f, 2.0f, 3u, kColour); }},
        {"SpawnForcePostEffectsMessage",
         [](RenderBuffer& b) { return b.PushSpawnForcePostEffectsMessage(); }},
        {"SpawnButtonMessage", [](RenderBuffer& b)
         { return b.PushSpawnButtonMessage("t", kAt, 1.0f, 2.0f, kColour, true, false, 2); }},
        {"SpawnStatsButtonMessage",
         [](RenderBuffer& b)
         {
             // The five integers between the text and the transform are passed in the same order
             // as in the row for UpdateStatsButtonValuesMessage further down.
             return b.PushSpawnStatsButtonMessage("t", 1, 2, 3, 4, 5, kAt, 1.0f, 2.0f, kColour,
                                                  false, true, 0);
         }},
        {"SpawnSelectionBoxMessage", [](RenderBuffer& b)
         { return b.PushSpawnSelectionBoxMessage("", kAt, 1.0f, 2.0f, kColour, false, true, 1); }},
        {"SpawnSliderMessage", [](RenderBuffer& b)
         { return b.PushSpawnSliderMessage("c", 0.5f, kAt, 1.0f, 2.0f, kColour, true, true, 0); }},
        {"SpawnTextBoxMessage",
         [](RenderBuffer& b) {
             return b.PushSpawnTextBoxMessage("t", kAt, 7u, 10.0f, 1.0f, 2.0f, 1, 2, kColour, true,
                                              3);
         }},
        {"SpawnLabelMessage", [](RenderBuffer& b)
         { return b.PushSpawnLabelMessage("t", kAt, 7u, 10.0f, 1.0f, 2.0f, 0, 1, kColour); }},
        {"SpawnTextureMessage",
         [](RenderBuffer& b)
         {
             // With thirteen arguments this is the longest of the spawns, and one of the two whose
             // payload is checked field by field in the next test.
             return b.PushSpawnTextureMessage(9u, kAt, 1.0f, 2.0f, kColour, 1, 3, true, 2, 2, 0.5f,
                                              1, 4.0f);
         }},
        {"SpawnUISpriteMessage", [](RenderBuffer& b)
         { return b.PushSpawnUISpriteMessage(9u, kAt, 1.0f, 2.0f, kColour, 5u); }},
        {"SpawnUIPuppetMessage", [](RenderBuffer& b)
         { return b.PushSpawnUIPuppetMessage(9u, kAt, 1.0f, 2.0f, kColour, Color()); }},
        {"SpawnUIVisualEffectMessage", [](RenderBuffer& b)
         { return b.PushSpawnUIVisualEffectMessage(9u, kAt, 1.0f, 2.0f, Matrix(), kColour); }},
        {"SpawnProgressBarMessage", [](RenderBuffer& b)
         { return b.PushSpawnProgressBarMessage(0.5f, kAt, 1.0f, 2.0f, kColour, false, true, 0); }},
        {"SpawnLoadingIconMessage", [](RenderBuffer& b)
         { return b.PushSpawnLoadingIconMessage(kAt, 1.0f, 2.0f, kColour, 1); }},
        {"SpawnRenderablePanelMessage",
         [](RenderBuffer& b)
         {
             // Neighbouring arguments may be equal here because only the kind and the id of this
             // command are looked at.
             return b.PushSpawnRenderablePanelMessage(kAt, 1.0f, 2.0f, kColour, 9u, 0.25f, 0.25f,
                                                      4.0f, 4.0f, 3, 3, 3);
         }},
        {"SpawnHelpButtonBarMessage",
         [](RenderBuffer& b) { return b.PushSpawnHelpButtonBarMessage(kAt, 1.0f, 2.0f, kColour); }},
        {"SpawnJoystickMessage", [](RenderBuffer& b)
         { return b.PushSpawnJoystickMessage(kAt, 1.0f, 2.0f, Vector2(3, 4), 50.0f, 100.0f); }},
        {"SpawnScrollBarMessage", [](RenderBuffer& b)
         { return b.PushSpawnScrollBarMessage(kAt, 1.0f, 2.0f, kColour, true, 0.25f, 0.5f); }},
    };
    for (const SpawnCase& c : cases)
    {
        // All rows fail on the same few lines, so the trace adds the name of the command to the
        // message.
        SCOPED_TRACE(c.kind);
        // A new buffer for each row means that a count of one and the index 0 refer to this row's
        // command alone.
        PooledRenderBuffer pooled;
        // Calling through the base reference is the point of the test: if the pooled buffer did
        // not override a send, the interface's default would run and the buffer would stay empty.
        RenderBuffer& buffer = pooled;
        const ObjectId id = c.spawn(buffer);
        // Built after the spawn, so that the command is already in the buffer when it is read.
        const SentCommands sent(pooled);
        // An assertion that stops the test, because the next line reads entry 0 and needs it to
        // exist. The rows after a failing one are then not run.
        ASSERT_EQ(sent.Size(), 1u);
        EXPECT_EQ(sent.Kind(0), c.kind);
        // The caller needs a usable id, since the update and remove sends take it as their first
        // argument.
        EXPECT_TRUE(id.IsValid());
    }
}

// Covers what the tables leave out, the position of each argument in the payload. A label and a
// texture are used because they carry long rows of numbers where two of the same type could change
// places and still compile.
TEST(RenderBufferUISends, SpawnPayloadsKeepTheArgumentsInOrder)
{
    PooledRenderBuffer pooled;
    RenderBuffer& buffer = pooled;
    // Both spawns go into one buffer, so the label is entry 0 and the texture entry 1. The numbers
    // for size and height differ from each other so that a mix-up shows.
    const ObjectId label =
        buffer.PushSpawnLabelMessage("Hello", kAt, 7u, 12.0f, 300.0f, 40.0f, 1, 2, kColour);
    const ObjectId texture = buffer.PushSpawnTextureMessage(9u, kAt, 5.0f, 6.0f, kColour, 1, 3,
                                                            true, 4, 2, 0.5f, 2, 8.0f);
    const SentCommands sent(pooled);

    const auto& l = *sent.PayloadAt<SpawnLabelMessage>(0);
    // The new id takes field 0 and pushes the arguments up by one: the text, first in the call, is
    // field 1, and the colour, ninth in the call, is field 9.
    EXPECT_EQ(std::get<0>(l), label);
    EXPECT_EQ(std::get<1>(l).str(), "Hello");
    // Field 2, skipped here, holds the transform.
    EXPECT_EQ(std::get<3>(l), 7u);
    EXPECT_EQ(std::get<4>(l), 12.0f);
    EXPECT_EQ(std::get<5>(l), 300.0f);
    EXPECT_EQ(std::get<6>(l), 40.0f);
    EXPECT_EQ(std::get<7>(l), 1);
    EXPECT_EQ(std::get<8>(l), 2);
    EXPECT_EQ(std::get<9>(l), kColour);

    // The same rule holds for the longer command: its thirteen arguments fill fields 1 to 13,
    // ending with the 8.0f.
    const auto& t = *sent.PayloadAt<SpawnTextureMessage>(1);
    EXPECT_EQ(std::get<0>(t), texture);
    EXPECT_EQ(std::get<1>(t), 9u);
    // The fields between the 9u and this one hold the transform, the two sizes and the colour.
    EXPECT_EQ(std::get<6>(t), 1);
    EXPECT_EQ(std::get<7>(t), 3);
    EXPECT_TRUE(std::get<8>(t));
    EXPECT_EQ(std::get<9>(t), 4);
    EXPECT_EQ(std::get<10>(t), 2);
    EXPECT_EQ(std::get<11>(t), 0.5f);
    EXPECT_EQ(std::get<12>(t), 2);
    EXPECT_EQ(std::get<13>(t), 8.0f);
}

// The counterpart of the spawn table for sends that change or remove an object. They return
// nothing, so only the appended command can be checked.
TEST(RenderBufferUISends, EveryOtherSendAppendsItsCommandForTheId)
{
    // No object was ever spawned with this id. The sends append their commands all the same, so
    // they do not depend on an earlier spawn in the same buffer.
    const ObjectId id(0x77u);
    // Rows are grouped by the kind of object, with its removal last in the group. As with the
    // spawns, a new send needs a row of its own to be covered.
    const std::vector<SendCase> cases = {
        {"UpdatePriorityMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushUpdatePriorityMessage(i, 4); }},
        {"UpdateScissorMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushUpdateScissorMessage(i, kAt, 1.0f, 2.0f); }},
        {"RemoveScissorMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveScissorMessage(i); }},
        {"Update3DSceneMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdate3DSceneMessage(i, kAt, 1.0f, 2.0f, kColour); }},
        {"SetSceneUpdateSpeedMultiplierMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushSetSceneUpdateSpeedMultiplierMessage(i, 2.0f); }},
        {"Remove3DSceneMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemove3DSceneMessage(i); }},
        {"RemoveForcePostEffectsMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveForcePostEffectsMessage(i); }},
        {"UpdateButtonMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateButtonMessage(i, kAt, kColour, true, true); }},
        {"UpdateFullButtonMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullButtonMessage(i, "t", kAt, 1.0f, 2.0f, kColour, true, true, 0); }},
        {"RemoveButtonMessage", [](RenderBuffer& b, ObjectId i) { b.PushRemoveButtonMessage(i); }},
        {"UpdateFullStatsButtonMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullStatsButtonMessage(i, "t", kAt, 1.0f, 2.0f, kColour, true, true, 0); }},
        {"UpdateStatsButtonValuesMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateStatsButtonValuesMessage(i, 1, 2, 3, 4, 5); }},
        {"RemoveStatsButtonMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveStatsButtonMessage(i); }},
        {"UpdateFullSelectionBoxMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullSelectionBoxMessage(i, "t", kAt, 1.0f, 2.0f, kColour, true, true); }},
        {"RemoveSelectionBoxMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveSelectionBoxMessage(i); }},
        {"UpdateSliderMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateSliderMessage(i, 0.5f, kAt, 1.0f, 2.0f, kColour, true, true); }},
        {"UpdateSliderTextMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushUpdateSliderTextMessage(i, "c"); }},
        {"RemoveSliderMessage", [](RenderBuffer& b, ObjectId i) { b.PushRemoveSliderMessage(i); }},
        {"UpdateFullTextBoxMessage",
         [](RenderBuffer& b, ObjectId i) {
             // A full update repeats the text, size and styling as well as the transform and
             // colour, while a short one such as UpdateLabelMessage carries only the latter two.
             b.PushUpdateFullTextBoxMessage(i, "t", kAt, 1u, 2.0f, 3.0f, 4.0f, 1, 1, kColour, true);
         }},
        {"RemoveTextBoxMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveTextBoxMessage(i); }},
        {"UpdateLabelMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushUpdateLabelMessage(i, kAt, kColour); }},
        {"UpdateFullLabelMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullLabelMessage(i, "t", kAt, 1u, 2.0f, 3.0f, 4.0f, 0, 0, kColour); }},
        {"RemoveLabelMessage", [](RenderBuffer& b, ObjectId i) { b.PushRemoveLabelMessage(i); }},
        {"UpdateFullTextureMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullTextureMessage(i, 9u, kAt, 1.0f, 2.0f, kColour, 0, 0); }},
        {"UpdateTextureMaskMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushUpdateTextureMaskMessage(i, 3.0f); }},
        {"RemoveTextureMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveTextureMessage(i); }},
        {"UpdateFullUISpriteMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullUISpriteMessage(i, 9u, kAt, 1.0f, 2.0f, kColour); }},
        {"SetUISpriteAnimationMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushSetUISpriteAnimationMessage(i, 5u); }},
        {"SetUISpritePositioningMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushSetUISpritePositioningMessage(i, 1.0f, 2.0f, 3.0f); }},
        {"RemoveUISpriteMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveUISpriteMessage(i); }},
        {"UpdateFullUIPuppetMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullUIPuppetMessage(i, 9u, kAt, 1.0f, 2.0f, kColour, Color()); }},
        {"SetUIPuppetAnimationMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushSetUIPuppetAnimationMessage(i, 5u, 2u, 0.5f); }},
        {"SetUIPuppetAnimationTimeMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushSetUIPuppetAnimationTimeMessage(i, 0.5f); }},
        {"SetUIPuppetAnimationTargetTimeMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushSetUIPuppetAnimationTargetTimeMessage(i, 0.5f); }},
        {"SetUIPuppetPositioningMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushSetUIPuppetPositioningMessage(i, 1.0f, 2.0f, 3.0f); }},
        {"SetUIPuppetSkinMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushSetUIPuppetSkinMessage(i, 1u, 2u); }},
        {"RemoveUIPuppetMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveUIPuppetMessage(i); }},
        {"UpdateFullUIVisualEffectMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateFullUIVisualEffectMessage(i, 9u, kAt, 1.0f, 2.0f, Matrix(), kColour); }},
        {"RemoveUIVisualEffectMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveUIVisualEffectMessage(i); }},
        {"UpdateProgressBarMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateProgressBarMessage(i, 0.5f, kAt, 1.0f, 2.0f, kColour, false, true); }},
        {"RemoveProgressBarMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveProgressBarMessage(i); }},
        {"UpdateLoadingIconMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateLoadingIconMessage(i, kAt, 1.0f, 2.0f, kColour); }},
        {"RemoveLoadingIconMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveLoadingIconMessage(i); }},
        {"UpdateRenderablePanelMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateRenderablePanelMessage(i, kAt, 1.0f, 2.0f, kColour); }},
        {"RemoveRenderablePanelMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveRenderablePanelMessage(i); }},
        {"UpdateHelpButtonBarMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateHelpButtonBarMessage(i, kAt, 1.0f, 2.0f, kColour); }},
        {"ClearHelpButtonBarButtonsMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushClearHelpButtonBarButtonsMessage(i); }},
        {"AddHelpButtonBarButtonMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushAddHelpButtonBarButtonMessage(i, 3, "Select"); }},
        {"RemoveHelpButtonBarMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveHelpButtonBarMessage(i); }},
        {"UpdateJoystickMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushUpdateJoystickMessage(i, kAt, 1.0f, 2.0f); }},
        {"UpdateJoystickCenterMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateJoystickCenterMessage(i, Vector2(1, 2), 50.0f, 100.0f); }},
        {"UpdateJoystickTouchMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateJoystickTouchMessage(i, true, Vector2(1, 2)); }},
        {"RemoveJoystickMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveJoystickMessage(i); }},
        {"UpdateScrollBarMessage", [](RenderBuffer& b, ObjectId i)
         { b.PushUpdateScrollBarMessage(i, kAt, 1.0f, 2.0f, kColour, 0.0f, 1.0f); }},
        {"RemoveScrollBarMessage",
         [](RenderBuffer& b, ObjectId i) { b.PushRemoveScrollBarMessage(i); }},
    };
    for (const SendCase& c : cases)
    {
        SCOPED_TRACE(c.kind);
        PooledRenderBuffer pooled;
        RenderBuffer& buffer = pooled;
        // The id is handed in by the loop, so one value serves the whole table.
        c.send(buffer, id);
        const SentCommands sent(pooled);
        // Exactly one command is allowed: an empty buffer means that the send did nothing, and two
        // would mean that it also sent something else.
        ASSERT_EQ(sent.Size(), 1u);
        // Catches a send that appends a neighbour's command, such as a label removal that comes
        // out as a texture removal.
        EXPECT_EQ(sent.Kind(0), c.kind);
    }
}

} // namespace
