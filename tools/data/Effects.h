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
    std::string path; // "DATA:Effects\...visfx"
    formats::FxFile file;
};

std::vector<EffectEntry> VisualEffects();

inline constexpr const char* kFxHitSparks = "DATA:Effects\\HitSparks.visfx";
inline constexpr const char* kFxHitSplash = "DATA:Effects\\HitSplash.visfx";
inline constexpr const char* kFxCriticalBurst = "DATA:Effects\\CriticalBurst.visfx";
inline constexpr const char* kFxSwingTrail = "DATA:Effects\\SwingTrail.visfx";
inline constexpr const char* kFxLandingDust = "DATA:Effects\\LandingDust.visfx";
inline constexpr const char* kFxHardLandingDust = "DATA:Effects\\HardLandingDust.visfx";
inline constexpr const char* kFxChargeGlow = "DATA:Effects\\ChargeGlow.visfx";
inline constexpr const char* kFxTorchFire = "DATA:Effects\\TorchFire.visfx";
inline constexpr const char* kFxSunShaft = "DATA:Effects\\SunShaft.visfx";
inline constexpr const char* kFxEmbers = "DATA:Effects\\Embers.visfx";
inline constexpr const char* kFxWaterSplash = "DATA:Effects\\WaterSplash.visfx";
inline constexpr const char* kFxQuakeRing = "DATA:Effects\\QuakeRing.visfx";
inline constexpr const char* kFxLightningStrike = "DATA:Effects\\LightningStrike.visfx";
inline constexpr const char* kFxCoinSparkle = "DATA:Effects\\CoinSparkle.visfx";
inline constexpr const char* kFxPickupGlow = "DATA:Effects\\PickupGlow.visfx";
inline constexpr const char* kFxChestBurst = "DATA:Effects\\ChestBurst.visfx";
inline constexpr const char* kFxMastBanner = "DATA:Effects\\MastBanner.visfx";
inline constexpr const char* kFxSuperMeter = "DATA:Effects\\UI\\SuperMeter.visfx";
inline constexpr const char* kFxMenuEmbers = "DATA:Effects\\UI\\MenuEmbers.visfx";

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
