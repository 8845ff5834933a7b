// Every sound event the game plays by name, synthesised from tones and
// noise (see SoundSynth.cpp), 22,050 samples a second, mono. Events that
// are started and later stopped (music, loops) loop; everything played as a
// one-off ends by itself, since a one-off of a looping event is refused.
//
// To add an event: path, bank, voice, pitch (Hz), seconds, loop, 3D, bus,
// music, and whether a moving chunk's "speed" scales it. Music events carry "intensity", "result",
// "progress" and "bosshealth"; every event carries "strength", which scales its volume.
#include <iterator>

#include "tools/data/SampleData.h"

namespace tools::sample
{
namespace
{

using V = SoundVoice;
constexpr const char* kMaster = "Master.bank";
constexpr const char* kMusicBank = "Music.bank";
constexpr const char* kSoundsUi = "bus:/UI";
constexpr const char* kSfx = "bus:/SFX";
constexpr const char* kMusic = "bus:/MUSIC";

// clang-format off
const SoundEntry kSounds[] = {
    // Menus.
    {"event:/ui/ui_main_select", kMaster, V::Blip, 880.0f, 0.12f, false, false, kSoundsUi, false},
    {"event:/ui/ui_main_back", kMaster, V::Fall, 660.0f, 0.15f, false, false, kSoundsUi, false},
    {"event:/ui/ui_main_invalid", kMaster, V::Buzz, 110.0f, 0.2f, false, false, kSoundsUi, false},
    {"event:/ui/ui_main_roll", kMaster, V::Tick, 1320.0f, 0.04f, false, false, kSoundsUi, false},
    {"event:/ui/ui_map_select", kMaster, V::Chime, 784.0f, 0.35f, false, false, kSoundsUi, false},
    {"event:/ui/ui_volume_sfx", kMaster, V::Blip, 660.0f, 0.15f, false, false, kSfx, false},
    {"event:/ui/player/ui_characterselect_flip", kMaster, V::Rise, 440.0f, 0.18f, false, false, kSoundsUi, false},
    {"event:/ui/shop/ui_shop_equip", kMaster, V::Thud, 220.0f, 0.2f, false, false, kSoundsUi, false},
    {"event:/ui/shop/ui_shop_invalid", kMaster, V::Buzz, 98.0f, 0.22f, false, false, kSoundsUi, false},
    {"event:/ui/shop/ui_shop_purchase_m", kMaster, V::Shimmer, 988.0f, 0.4f, false, false, kSoundsUi, false},
    {"event:/ui/shop/ui_shop_tab_roll", kMaster, V::Tick, 990.0f, 0.05f, false, false, kSoundsUi, false},
    {"event:/ui/upgrades/ui_upgrades_pip_assign", kMaster, V::Rise, 660.0f, 0.15f, false, false, kSoundsUi, false},
    {"event:/ui/upgrades/ui_upgrades_pip_remove", kMaster, V::Fall, 523.0f, 0.15f, false, false, kSoundsUi, false},
    // Results and the end of a voyage; the counters loop while they count.
    {"event:/ui/results/ui_endgame_itemsplode", kMaster, V::Burst, 1200.0f, 0.35f, false, false, kSoundsUi, false},
    {"event:/ui/results/ui_expcounter_lp", kMaster, V::Ticker, 1568.0f, 0.5f, true, false, kSoundsUi, false},
    {"event:/ui/results/ui_score_count_end", kMaster, V::Chime, 1047.0f, 0.4f, false, false, kSoundsUi, false},
    {"event:/ui/results/ui_score_item_finish", kMaster, V::Blip, 1175.0f, 0.15f, false, false, kSoundsUi, false},
    {"event:/ui/results/ui_scorecounter_lp", kMaster, V::Ticker, 1319.0f, 0.5f, true, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_counter_coins", kMaster, V::Ticker, 1760.0f, 0.5f, true, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_counter_coins_end", kMaster, V::Chime, 1319.0f, 0.4f, false, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_counter_kills", kMaster, V::Ticker, 880.0f, 0.5f, true, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_counter_kills_end", kMaster, V::Thud, 165.0f, 0.3f, false, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_voyageover_press_a", kMaster, V::Blip, 784.0f, 0.12f, false, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_voyageover_return_1", kMaster, V::Fall, 587.0f, 0.25f, false, false, kSoundsUi, false},
    {"event:/ui/voyageover/ui_voyageover_return_2", kMaster, V::Fall, 440.0f, 0.3f, false, false, kSoundsUi, false},
    // The world.
    {"event:/background/bg_map_base", kMaster, V::Wind, 300.0f, 4.0f, true, false, kSfx, false},
    {kSnowWindSound, kMaster, V::Wind, 420.0f, 3.0f, true, true, kSfx, false},
    {kRaftCreakSound, kMaster, V::Drone, 90.0f, 2.0f, true, true, kSfx, false, true},
    {"event:/enemies/boss_sentinel/en_sentinel_hit_cannon", kMaster, V::Thud, 70.0f, 0.5f, false, false, kSfx, false},
    {"event:/enemies/misc/valk_duck", kMaster, V::Drone, 110.0f, 3.0f, true, false, kSfx, false},
    {"event:/enemies/shared/en_shared_splash", kMaster, V::Burst, 600.0f, 0.45f, false, true, kSfx, false},
    // Puppets' own sounds: a weapon's swish, the crab boss's slam.
    {"event:/players/shared/pl_shared_swing", kMaster, V::Burst, 1800.0f, 0.16f, false, true, kSfx, false},
    {"event:/enemies/boss_crab/en_crab_slam", kMaster, V::Thud, 55.0f, 0.6f, false, true, kSfx, false},
    // What happens to a warrior: landings, blocks, blows taken, a drink, a
    // jump, a charge ready, a critical blow, a move it lacks the breath for.
    {"event:/players/shared/pl_shared_land", kMaster, V::Thud, 140.0f, 0.12f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_land_hard", kMaster, V::Thud, 85.0f, 0.3f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_block", kMaster, V::Burst, 2600.0f, 0.08f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_hurt", kMaster, V::Burst, 700.0f, 0.18f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_drink", kMaster, V::Chime, 660.0f, 0.3f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_jump", kMaster, V::Rise, 330.0f, 0.12f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_charged", kMaster, V::Chime, 1320.0f, 0.25f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_critical", kMaster, V::Shimmer, 1568.0f, 0.3f, false, true, kSfx, false},
    {"event:/players/shared/pl_shared_nostamina", kMaster, V::Buzz, 130.0f, 0.15f, false, true, kSfx, false},
    // A warrior near death hears their own heart; one held in ice creaks.
    {"event:/players/shared/pl_shared_heartbeat_lp", kMaster, V::Thud, 55.0f, 0.8f, true, false, kSfx, false},
    {"event:/players/shared/pl_shared_frozen_lp", kMaster, V::Wind, 1400.0f, 1.0f, true, true, kSfx, false},
    {"event:/gods/god_gen_gold_add", kMaster, V::Shimmer, 1319.0f, 0.5f, false, false, kSfx, false},
    {"event:/items/itm_newgear_pickup_loop", kMaster, V::Drone, 330.0f, 2.0f, true, false, kSfx, false},
    {"event:/players/shared/pl_shared_sfx_levelup_m", kMaster, V::Shimmer, 784.0f, 0.6f, false, false, kSfx, false},
    {"event:/players/shared/pl_shared_sfx_levelup_st", kMaster, V::Shimmer, 988.0f, 0.6f, false, false, kSfx, false},
    // Music: themes loop; the arrival and the bard's strum are one-off stings.
    {"event:/music/mus_SplashScreen_firsHit", kMusicBank, V::Music, 110.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/mus_SplashScreen_Main", kMusicBank, V::Music, 131.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/mus_row", kMusicBank, V::Music, 98.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/mus_CREDITS", kMusicBank, V::Music, 147.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/voyage_over", kMusicBank, V::Music, 87.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/mus_victory", kMusicBank, V::Music, 165.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/mus_defeat", kMusicBank, V::Music, 73.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/mus_level", kMusicBank, V::Music, 117.0f, 4.0f, true, false, kMusic, true},
    {kBossMusic, kMusicBank, V::Music, 82.0f, 4.0f, true, false, kMusic, true},
    {"event:/music/Destination_Arrive", kMusicBank, V::Shimmer, 523.0f, 1.2f, false, false, kMusic, false},
    {"event:/music/mus_bard_mandostrum", kMusicBank, V::Shimmer, 392.0f, 0.8f, false, false, kMusic, false},
};
// clang-format on

} // namespace

std::vector<SoundEntry> Sounds()
{
    return std::vector<SoundEntry>(std::begin(kSounds), std::end(kSounds));
}

std::vector<std::string> MusicParameters()
{
    return {"intensity", "result", "progress", "bosshealth"};
}

std::vector<std::string> Buses()
{
    return {"bus:/MUSIC", "bus:/SFX", "bus:/UI"};
}

} // namespace tools::sample
