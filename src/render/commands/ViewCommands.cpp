/*
 * Runs the view commands that need more than one member call. A scene handle that is not valid
 * selects the render thread, and for clearing the sound manager too; a valid one is looked up with
 * FindCommandScene, and a null result ends the command without effect.
 */
#include "render/commands/ViewCommands.h"

#include "Packages/FMod/SoundManager.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"

RenderInterfaceBase* RenderInterfaceOf(EngineModules& modules)
{
    return modules.renderInterface;
}

void ExecuteSetMaxAntiAliasLevel(EngineModules& modules, const int32_t& level)
{
    if (modules.renderThread != nullptr)
    {
        modules.renderThread->GetModules().antiAliasLevel = level;
    }
}

void ExecuteSetClearColor(EngineModules& modules, const ObjectId& scene, const Color& color)
{
    if (!scene.IsValid())
    {
        if (modules.renderThread != nullptr)
        {
            modules.renderThread->SetClearColor(color);
        }
        return;
    }
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->SetClearColor(color);
    }
}

void ExecuteClearAll(EngineModules& modules, const ObjectId& scene)
{
    if (!scene.IsValid())
    {
        if (modules.renderThread != nullptr)
        {
            modules.renderThread->ClearAll();
        }
        // Tested apart from the render thread, so sounds stop even when there is no render thread
        // to clear.
        if (modules.soundManager != nullptr)
        {
            modules.soundManager->StopAll();
        }
        return;
    }
    if (RenderScene* found = FindCommandScene(modules, scene))
    {
        found->Clear();
    }
}

void ExecuteSceneHook(EngineModules& modules, const ObjectId& scene)
{
    FindCommandScene(modules, scene);
}
