#include "render/commands/ViewCommands.h"

#include "Packages/FMod/SoundManager.h"
#include "render/RenderInterface.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"

void ExecuteRequestViewModes(EngineModules& modules)
{
    if (modules.renderInterface != nullptr)
    {
        modules.renderInterface->RequestViewModes();
    }
}

void ExecuteRequestCurrentViewMode(EngineModules& modules)
{
    if (modules.renderInterface != nullptr)
    {
        modules.renderInterface->RequestCurrentViewMode();
    }
}

void ExecuteSetViewMode(EngineModules& modules, const int32_t& mode)
{
    if (modules.renderInterface != nullptr)
    {
        modules.renderInterface->SelectViewMode(mode);
    }
}

void ExecuteSetVSync(EngineModules& modules, const bool& enabled)
{
    if (modules.renderInterface != nullptr)
    {
        modules.renderInterface->SetVSync(enabled);
    }
}

void ExecuteSetGamma(EngineModules& modules, const float& gamma)
{
    if (modules.renderThread != nullptr)
    {
        modules.renderThread->SetGamma(gamma);
    }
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

void ExecuteSceneHookWithMode(EngineModules& modules, const ObjectId& scene,
                              const int32_t& /*mode*/)
{
    FindCommandScene(modules, scene);
}

void ExecuteResendAspectRatioEvent(EngineModules& modules)
{
    if (modules.renderThread != nullptr)
    {
        modules.renderThread->ResendAspectRatioEvent();
    }
}
