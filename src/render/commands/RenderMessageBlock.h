#pragma once
// The block size of the message pool: the size of the largest command of
// every table, rounded up for alignment. A new table joins the lists below;
// a command missing from them cannot be sent (see PooledRenderBuffer::Send).
#include <algorithm>
#include <cstddef>

#include "core/MemoryPool.h"
#include "render/commands/CameraCommands.h"
#include "render/commands/DrawBufferCommands.h"
#include "render/commands/LightCommands.h"
#include "render/commands/ModelCommands.h"
#include "render/commands/PostEffectCommands.h"
#include "render/commands/PuppetCommands.h"
#include "render/commands/ResourceCommands.h"
#include "render/commands/SoundCueCommands.h"
#include "render/commands/Sprite3DCommands.h"
#include "render/commands/SpriteCommands.h"
#include "render/commands/UICommandTables.h"
#include "render/commands/ViewCommands.h"
#include "render/commands/VisFXCommands.h"

// clang-format off
#define FJ_ALL_RENDER_COMMAND_TABLES(X) \
    FJ_CAMERA_COMMANDS(X) \
    FJ_VIEW_COMMANDS(X) \
    FJ_LIGHT_COMMANDS(X) \
    FJ_MODEL_COMMANDS(X) \
    FJ_RESOURCE_COMMANDS(X) \
    FJ_POST_EFFECT_COMMANDS(X) \
    FJ_SOUND_CUE_COMMANDS(X) \
    FJ_SPRITE3D_COMMANDS(X) \
    FJ_SPRITE_COMMANDS(X) \
    FJ_PUPPET_COMMANDS(X) \
    FJ_DRAW_BUFFER_COMMANDS(X) \
    FJ_VISFX_COMMANDS(X) \
    FJ_UI_COMMAND_TABLES(X)
// clang-format on

// Commands written by hand (they own what they hand over); they count for
// the block size and get the same check, but define their own classes.
// clang-format off
#define FJ_ALL_HAND_WRITTEN_RENDER_COMMANDS(X) \
    FJ_DRAW_BUFFER_HAND_WRITTEN_COMMANDS(X) \
    FJ_VISFX_HAND_WRITTEN_COMMANDS(X)
// clang-format on

inline constexpr size_t kRenderMessageBlockSize = MemoryPool::RoundBlockSize(
    static_cast<int>(std::max({sizeof(RenderBufferMessage),
                               FJ_ALL_RENDER_COMMAND_TABLES(FJ_RENDER_COMMAND_SIZE)
                                   FJ_ALL_HAND_WRITTEN_RENDER_COMMANDS(FJ_RENDER_COMMAND_SIZE)})));

#define FJ_ASSERT_FITS_BLOCK(Name, SendKind, Call, ...)                                            \
    static_assert(sizeof(Name) <= kRenderMessageBlockSize &&                                       \
                      alignof(Name) <= MemoryPool::kBlockAlignment,                                \
                  #Name " does not fit a message block");
FJ_ALL_RENDER_COMMAND_TABLES(FJ_ASSERT_FITS_BLOCK)
FJ_ALL_HAND_WRITTEN_RENDER_COMMANDS(FJ_ASSERT_FITS_BLOCK)
