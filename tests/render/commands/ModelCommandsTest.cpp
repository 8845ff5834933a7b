/*
 * Checks how model commands create, change and remove model records, both for models from a file
 * and for models built from data in memory. A file that cannot be loaded leaves no record, and
 * commands that follow under its id pass without effect. Custom models also show that mesh data
 * and variable names are copied when pushed, and that a shader variable must be registered before
 * it can take a value.
 */
#include "render/commands/ModelCommands.h"

#include <string>

#include <gtest/gtest.h>

#include "CommandTestWorld.h"
#include "resources/ModelResource.h"

namespace
{

using commandtest::CommandTestWorld;
using commandtest::kMissingScene;
using commandtest::kScene;

// One triangle; the shader file id names nothing, which a custom model
// tolerates until it is drawn.
CustomModelData Triangle()
{
    CustomModelData data;
    // The returned part index is what the vertex and triangle calls below need to reach the same
    // part.
    const int32_t part = data.AddPart(0x1234u);
    data.AddVertex(part, Vector3{0, 0, 0});
    data.AddVertex(part, Vector3{1, 0, 0});
    data.AddVertex(part, Vector3{0, 1, 0});
    data.AddTriangle(part, 0, 1, 2);
    return data;
}

TEST(ModelCommandsTest, AModelFileThatCannotBeHadMakesNoRecord)
{
    CommandTestWorld w;
    // File id 0 and an id that no file answers to fail alike, and each spawn still uses up an
    // object id.
    const ObjectId first = w.buffer.PushSpawnModelMessage(kScene, 0u, Matrix::Identity, 0u);
    const ObjectId second = w.buffer.PushSpawnModelMessage(kScene, 0x777u, Matrix::Identity, 0u);
    EXPECT_EQ(second.GetValue(), first.GetValue() + 1);
    const auto& payload = static_cast<SpawnModelMessage*>(w.buffer.GetMessage(1))->GetPayload();
    EXPECT_EQ(std::get<1>(payload), 0x777u) << "the file id comes before the new id";
    EXPECT_EQ(std::get<2>(payload), second);
    // These commands are queued before anyone knows that the spawns will fail, so they must cope
    // with a missing record.
    w.buffer.PushUpdateModelMessage(kScene, first, Matrix::Identity);
    w.buffer.PushSetModelFlagsMessage(kScene, second, 0u);
    w.Run();
    EXPECT_EQ(w.Scene().FindModel(first), nullptr);
    EXPECT_EQ(w.Scene().FindModel(second), nullptr);
}

TEST(ModelCommandsTest, ACustomModelKeepsItsOwnCopyAndTakesShaderVariables)
{
    CommandTestWorld w;
    ObjectId model;
    {
        CustomModelData data = Triangle();
        model = w.buffer.PushSpawnCustomModelMessage(kScene, data, Matrix::Identity, 4u);
        // The source is emptied before the command runs. The triangle count of 1 checked below can
        // therefore only come from the command's own copy.
        data.Clear();
    }
    std::string name = "Glow";
    // This reserves an id without registering a variable under it.
    const ObjectId early = w.buffer.AllocateObjectId();
    // Before registration the value goes nowhere.
    w.buffer.PushSetModelExtraFloatParameter(kScene, model, early, 9.0f);
    const ObjectId variable =
        w.buffer.PushRegisterShaderVariableMessage(kScene, model, name.c_str());
    // The name changes after the push but before execution, and the record must still say Glow.
    name.assign("changed");
    w.buffer.PushSetModelExtraFloatParameter(kScene, model, variable, 0.5f);
    w.buffer.PushSetModelFlagsMessage(kScene, model, 0u);
    w.buffer.PushSetModelSortPriorityMessage(kScene, model, 3);
    w.buffer.PushSpawnCustomModelMessage(kMissingScene, Triangle(), Matrix::Identity, 0u);
    w.Run();

    ModelInformation* record = w.Scene().FindModel(model);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->GetModel().GetCustomModelSource(), nullptr);
    EXPECT_EQ(record->GetModel().GetCustomModelSource()->data.GetTriangleCount(), 1);
    // Setting a value under an unregistered id must not create an entry.
    EXPECT_EQ(record->FindOverride(early.GetValue()), nullptr);
    MaterialOverride* entry = record->FindOverride(variable.GetValue());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), "Glow");
    EXPECT_EQ(entry->GetType(), MaterialOverride::kFloat);
    EXPECT_EQ(record->GetPassMask(), 0u);
    EXPECT_EQ(record->GetSortPriority(), 3);

    // Registering the variable again clears its value.
    w.buffer.Push(new RegisterShaderVariableMessage(kScene, model, variable, "Other"));
    w.Run();
    // The entry pointer was looked up before the second registration, so these checks need the
    // record to change the entry in place and not replace it.
    EXPECT_EQ(entry->GetName(), "Other");
    EXPECT_EQ(entry->GetType(), MaterialOverride::kNone);

    w.buffer.PushRemoveModelMessage(kScene, model);
    w.Run();
    EXPECT_EQ(w.Scene().FindModel(model), nullptr);
    // Removing a model that is already gone must be harmless.
    w.buffer.PushRemoveModelMessage(kScene, model);
    w.Run();
}

} // namespace
