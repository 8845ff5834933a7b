#pragma once
// Every render-UI command table, for the message pool's block size and the
// command buffer's send operations (RenderMessageBlock.h).
#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/UIGaugeCommands.h"
#include "render/commands/UIImageCommands.h"
#include "render/commands/UISceneCommands.h"
#include "render/commands/UITextWidgetCommands.h"

// clang-format off
#define FJ_UI_COMMAND_TABLES(X) \
    FJ_UI_SCENE_COMMANDS(X) \
    FJ_UI_TEXT_WIDGET_COMMANDS(X) \
    FJ_UI_IMAGE_COMMANDS(X) \
    FJ_BUTTON_ASSIGNMENT_COMMANDS(X) \
    FJ_UI_GAUGE_COMMANDS(X)
// clang-format on
