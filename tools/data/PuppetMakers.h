#pragma once
// What the puppet tables share: the textures and blends their parts use,
// the short names of the eases, and the makers of the puppets that are not
// figures. The makers live with their kind (UIPuppets.cpp,
// EnemyPuppets.cpp, ObjectPuppets.cpp); Puppets.cpp lists them all.
#include <cstdint>
#include <string>

#include "tools/data/PartMakers.h"

namespace tools::sample::puppets
{

inline constexpr const char* kWhite = "DATA:UI\\Textures\\White.png";
inline constexpr const char* kGlow = "DATA:Textures\\Particles\\glow.png";
// For arcs of light: an arc wraps kGlow's round puff into a crescent.
inline constexpr const char* kGlowBand = "DATA:Textures\\Particles\\glow_band.png";
inline constexpr const char* kSpark = "DATA:Textures\\Particles\\spark.png";
inline constexpr uint8_t kAdditive = 2;

inline constexpr Ease S = Ease::Smooth;
inline constexpr Ease L = Ease::Linear;
inline constexpr Ease H = Ease::Step; // held: a key's value stays until the next

// UIPuppets.cpp: the menus, the HUD, the title scenes, the map, the props
// and icons the stores and the voyage's end show.
PuppetEntry Saving();
PuppetEntry Countdown();
PuppetEntry SkipHold();
PuppetEntry Logo();
PuppetEntry VoyageStart();
PuppetEntry Credits();
PuppetEntry TreasureTable();
PuppetEntry OverworldMap();
PuppetEntry MapSelector();
PuppetEntry MapMarker();
PuppetEntry MapLock();
PuppetEntry Pile(const char* path, const char* texture, uint32_t tint);
PuppetEntry Keyhole();
PuppetEntry StoreNewItems();
PuppetEntry ItemIcon(const std::string& path, const std::string& texture, float height,
                     float angle);
PuppetEntry Flask();
PuppetEntry Treasure();
PuppetEntry BossIntro();

// EnemyPuppets.cpp: the crab boss and the blocker, and what shows over the
// fighters and enemies in the world.
PuppetEntry HealthBar(bool background);
PuppetEntry ReviveTimer();
PuppetEntry ReviveButton();
PuppetEntry Splash(const char* path, float size, uint32_t tint);
PuppetEntry CrabBody();
PuppetEntry CrabLimb();
PuppetEntry Blocker();

// LittleKingPuppet.cpp: the little king, the boss whose attacks are attack
// patterns.
PuppetEntry LittleKing();

// ObjectPuppets.cpp: what lies about in the levels to be taken, opened and
// used.
PuppetEntry Coin();
PuppetEntry Haunch();
PuppetEntry KeyPickup();
PuppetEntry Chest();
PuppetEntry Smith();
PuppetEntry Brewer();
PuppetEntry KeyDoor();
PuppetEntry SignalFire();
PuppetEntry TreasureRack();
PuppetEntry UpgradeStatue();
PuppetEntry TrophyWall();
PuppetEntry DifficultyWall();
PuppetEntry TreasureOMatic();
PuppetEntry DummyFigure();

} // namespace tools::sample::puppets
