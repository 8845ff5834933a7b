#include "render/commands/UISceneCommands.h"

void SetSkinMessage::Execute(EngineModules& modules)
{
    // The context puts its default skin back for null, so a command executed
    // a second time (its skin already handed over) must not reach it.
    if (modules.renderThread != nullptr && m_skin)
    {
        modules.renderThread->SetSkin(std::move(m_skin));
    }
}
