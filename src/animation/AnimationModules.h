#pragma once
// What puppet and sprite instances use of the engine modules: the sound
// manager their sound nodes play through, and the content-filter level that
// decides which content-filter subtrees of a puppet show (1 until a content
// filter command changes it; a mask passes when it shares a bit with it).
//
// The render side's module holder owns one for the whole run and hands it to
// every instance it creates; instances read it every frame, so a change of
// the level reaches them at their next pose build.
#include <cstdint>

class SoundManager;

struct AnimationModules
{
    SoundManager* soundManager = nullptr;
    uint32_t contentFilterLevel = 1;
};
