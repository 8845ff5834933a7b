#pragma once
// The visual effects of the sample data: one file each, built from the
// records of Effects.cpp, and the paths the templates, puppets, scenes and
// screens name them by. Between them they hold every effect object kind,
// every emitter shape and launch direction, every placement and moving
// transform and every force mode of particles and object emitters.
//
//   hits:    HitSparks (a blocked blow), HitSplash (a landed one, more of
//            it at the higher content level), CriticalBurst
//   moves:   SwingTrail (a weapon's blade while it swings), LandingDust,
//            HardLandingDust (a hard fall or a flung body), ChargeGlow
//   levels:  TorchFire (a signal fire), SunShaft, Embers, WaterSplash
//   bosses:  QuakeRing (the crab's slam), LightningStrike
//   objects: CoinSparkle, PickupGlow, ChestBurst, MastBanner
//   screens: SuperMeter (the HUD's full super meter), MenuEmbers
#include <string>
#include <vector>

#include "formats/BackgroundWriter.h"
#include "formats/EventContainerWriter.h"
#include "formats/VisualEffectWriter.h"

namespace tools::sample
{

struct EffectEntry
{
    std::string path; // "DATA:Effects\...vfx"
    formats::FxFile file;
};

std::vector<EffectEntry> VisualEffects();

inline constexpr const char* kFxHitSparks = "DATA:Effects\\HitSparks.vfx";
inline constexpr const char* kFxHitSplash = "DATA:Effects\\HitSplash.vfx";
inline constexpr const char* kFxCriticalBurst = "DATA:Effects\\CriticalBurst.vfx";
inline constexpr const char* kFxSwingTrail = "DATA:Effects\\SwingTrail.vfx";
inline constexpr const char* kFxLandingDust = "DATA:Effects\\LandingDust.vfx";
inline constexpr const char* kFxHardLandingDust = "DATA:Effects\\HardLandingDust.vfx";
inline constexpr const char* kFxChargeGlow = "DATA:Effects\\ChargeGlow.vfx";
inline constexpr const char* kFxTorchFire = "DATA:Effects\\TorchFire.vfx";
inline constexpr const char* kFxSunShaft = "DATA:Effects\\SunShaft.vfx";
inline constexpr const char* kFxEmbers = "DATA:Effects\\Embers.vfx";
inline constexpr const char* kFxWaterSplash = "DATA:Effects\\WaterSplash.vfx";
inline constexpr const char* kFxQuakeRing = "DATA:Effects\\QuakeRing.vfx";
inline constexpr const char* kFxLightningStrike = "DATA:Effects\\LightningStrike.vfx";
inline constexpr const char* kFxCoinSparkle = "DATA:Effects\\CoinSparkle.vfx";
inline constexpr const char* kFxPickupGlow = "DATA:Effects\\PickupGlow.vfx";
inline constexpr const char* kFxChestBurst = "DATA:Effects\\ChestBurst.vfx";
inline constexpr const char* kFxMastBanner = "DATA:Effects\\MastBanner.vfx";
inline constexpr const char* kFxSuperMeter = "DATA:Effects\\UI\\SuperMeter.vfx";
inline constexpr const char* kFxMenuEmbers = "DATA:Effects\\UI\\MenuEmbers.vfx";

// A background layer that only runs the effect, placed `depth` behind the
// lanes at `height`, moving sideways with the camera by `parallax`.
formats::BackgroundLayerRecord EffectLayer(const char* name, const char* effect, float depth,
                                           float height, float parallax);

// An event action that spawns the effect once where the event fires.
inline formats::Bytes EffectOnce(const char* path)
{
    return formats::VisFXAction(0, path);
}

} // namespace tools::sample
