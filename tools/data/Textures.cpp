// Every generated texture. Nothing here is drawn by hand: each entry names
// a pattern (see TextureGenerator.cpp), a size and two colours, and the data
// tool paints it, cuts its split mesh from its alpha and encodes it.
//
// Encodings: Raw keeps every texel (UI art whose edges must stay clean,
// nine-slice panels); Bc1 for opaque pictures; Bc3 for pictures with soft
// alpha. Block-compressed sizes must be multiples of 4. The button icons
// come from the glyph table in Fonts.cpp.
//
// To add a texture, add a line: path, pattern, width, height, colour
// (ARGB), accent (ARGB), noise seed, encoding, mip levels.
#include <iterator>

#include "tools/data/SampleData.h"

namespace tools::sample
{
namespace
{

using P = TexturePattern;
using E = TextureEncoding;

// clang-format off
const TextureEntry kTextures[] = {
    // The skin and the screens.
    {"DATA:UI\\Textures\\Empty.png", P::Solid, 4, 4, 0x00000000, 0x00000000, 1, E::Raw, false},
    {"DATA:UI\\Textures\\White.png", P::Solid, 4, 4, 0xFFFFFFFF, 0xFFFFFFFF, 1, E::Raw, false},
    {"DATA:UI\\Textures\\render_panel_thinstone_selection.png", P::Frame, 128, 128, 0xFFE8C060, 0xFF6A4A18, 2, E::Raw, false},
    {"DATA:UI\\Textures\\loading_shield.png", P::Shield, 128, 128, 0xFF8A5A2A, 0xFFD8B060, 3, E::Bc3, false},
    {"DATA:UI\\Textures\\store_slider_tile.png", P::Button, 32, 41, 0xFFB89868, 0xFF4A3418, 4, E::Raw, false},
    {"DATA:UI\\Textures\\store_slider_gutter.png", P::BarBack, 32, 41, 0xFF2A2622, 0xFF0E0C0A, 5, E::Raw, false},
    {"DATA:UI\\Textures\\SliderBar.png", P::Bar, 256, 32, 0xFFD8A040, 0xFFFFF0C0, 6, E::Raw, false},
    {"DATA:UI\\Textures\\SliderBarBackground.png", P::BarBack, 256, 32, 0xFF2A2622, 0xFF0E0C0A, 7, E::Raw, false},
    {"DATA:UI\\Textures\\characterselect_small_empty.png", P::Portrait, 128, 128, 0xFF505058, 0xFF202024, 8, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Shield.png", P::Portrait, 128, 128, 0xFF4A78C8, 0xFF1A2A48, 9, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Axe.png", P::Portrait, 128, 128, 0xFFC84A3A, 0xFF481A14, 10, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Hammer.png", P::Portrait, 128, 128, 0xFFC8A03A, 0xFF483A14, 11, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Bow.png", P::Portrait, 128, 128, 0xFF4AA85A, 0xFF1A3A20, 12, E::Bc3, false},
    {"DATA:UI\\Textures\\PIP_BACKGROUND_SELECTED.png", P::Disc, 32, 32, 0xFFF0C860, 0xFF805A18, 13, E::Raw, false},
    {"DATA:UI\\Textures\\PIP_BACKGROUND_UNSELECTED.png", P::Disc, 32, 32, 0xFF48443E, 0xFF181612, 14, E::Raw, false},
    {"DATA:UI\\Textures\\equip_icon_armor.png", P::Shield, 64, 64, 0xFF8898A8, 0xFF2A3038, 15, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_belt.png", P::Bar, 64, 64, 0xFF8A5A32, 0xFFD8B070, 16, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_flask.png", P::Disc, 64, 64, 0xFFD03848, 0xFF501018, 17, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_helmet.png", P::Diamond, 64, 64, 0xFFA8B0B8, 0xFF384048, 18, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_weapon.png", P::Spark, 64, 64, 0xFFD8D8E0, 0xFF404048, 19, E::Bc3, false},
    {"DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_cleffLEFT.png", P::Sky, 512, 256, 0xFF1A2A48, 0xFF2A3A30, 20, E::Bc1, true},
    {"DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_cleffRIGHT.png", P::Sky, 512, 256, 0xFF1A2A48, 0xFF30302A, 21, E::Bc1, true},
    {"DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_darkjarl02.png", P::Sky, 512, 256, 0xFF20182A, 0xFF181820, 22, E::Bc1, true},

    // Achievements: the socket and one icon each.
    {"DATA:UI\\Textures\\achievement_socket.png", P::Frame, 128, 128, 0xFFB8B0A0, 0xFF403A30, 30, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_beefymcbeeferson.png", P::Shield, 128, 128, 0xFFB04030, 0xFF401810, 31, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_happybirth.png", P::Spark, 128, 128, 0xFFF0A0C0, 0xFF603048, 32, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_suitedup.png", P::Shield, 128, 128, 0xFF98A8B8, 0xFF303840, 33, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_odinsprideandjoy.png", P::Disc, 128, 128, 0xFFE0C050, 0xFF604810, 34, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_Oarboys.png", P::Diamond, 128, 128, 0xFF6080B0, 0xFF203048, 35, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_prospector.png", P::Diamond, 128, 128, 0xFFE8D070, 0xFF685818, 36, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_barbrawler.png", P::Disc, 128, 128, 0xFFA06838, 0xFF402810, 37, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_cryptkeeper.png", P::Shield, 128, 128, 0xFF707880, 0xFF202428, 38, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_theskyisfalling.png", P::Spark, 128, 128, 0xFF90A8C8, 0xFF303848, 39, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_lokisharded.png", P::Diamond, 128, 128, 0xFFB070D0, 0xFF402050, 40, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_alltheloot.png", P::Disc, 128, 128, 0xFFF0D060, 0xFF705010, 41, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_thefirstcutisthedeepest.png", P::Spark, 128, 128, 0xFFD04040, 0xFF501010, 42, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_whatarush.png", P::Diamond, 128, 128, 0xFF50C0D0, 0xFF184850, 43, E::Bc3, false},
    {"DATA:UI\\Textures\\achievement_defenderofasgard.png", P::Shield, 128, 128, 0xFFD0B060, 0xFF504018, 44, E::Bc3, false},

    // Frames, nine-slice panels, buttons and bars for the screens.
    {"DATA:UI\\Textures\\Panels\\panel_stone.png", P::Panel, 128, 128, 0xFF5A5650, 0xFFB0A890, 50, E::Raw, false},
    {"DATA:UI\\Textures\\Panels\\panel_wood.png", P::Panel, 128, 128, 0xFF6A4828, 0xFFC89858, 51, E::Raw, false},
    {"DATA:UI\\Textures\\Panels\\panel_dark.png", P::Panel, 128, 128, 0xE0181614, 0xFF585048, 52, E::Raw, false},
    {"DATA:UI\\Textures\\Frames\\frame_gold.png", P::Frame, 128, 128, 0xFFE8C060, 0xFF6A4A18, 53, E::Raw, false},
    {"DATA:UI\\Textures\\Frames\\frame_silver.png", P::Frame, 128, 128, 0xFFC8D0D8, 0xFF404850, 54, E::Raw, false},
    {"DATA:UI\\Textures\\Buttons\\button_normal.png", P::Button, 128, 48, 0xFF7A5A38, 0xFF2A1C10, 55, E::Raw, false},
    {"DATA:UI\\Textures\\Buttons\\button_focused.png", P::Button, 128, 48, 0xFFC89848, 0xFF4A3010, 56, E::Raw, false},
    {"DATA:UI\\Textures\\Buttons\\button_disabled.png", P::Button, 128, 48, 0xFF48443E, 0xFF1A1816, 57, E::Raw, false},
    {"DATA:UI\\Textures\\Buttons\\button_toggled.png", P::Button, 128, 48, 0xFF4A8848, 0xFF183018, 58, E::Raw, false},
    {"DATA:UI\\Textures\\Bars\\health_bar.png", P::Bar, 128, 16, 0xFFD03030, 0xFFFF9090, 59, E::Raw, false},
    {"DATA:UI\\Textures\\Bars\\stamina_bar.png", P::Bar, 128, 16, 0xFF40B040, 0xFFA0FFA0, 60, E::Raw, false},
    {"DATA:UI\\Textures\\Bars\\boss_bar.png", P::Bar, 256, 16, 0xFFA040C0, 0xFFE0A0FF, 61, E::Raw, false},
    {"DATA:UI\\Textures\\Bars\\bar_background.png", P::BarBack, 128, 16, 0xFF2A2622, 0xFF0E0C0A, 62, E::Raw, false},
    {"DATA:UI\\Textures\\Icons\\icon_coin.png", P::Disc, 64, 64, 0xFFF0C840, 0xFF806010, 63, E::Bc3, false},
    {"DATA:UI\\Textures\\Icons\\icon_treasure.png", P::Diamond, 64, 64, 0xFF50D0E0, 0xFF185058, 64, E::Bc3, false},
    {"DATA:UI\\Textures\\Icons\\icon_key.png", P::Spark, 64, 64, 0xFFD8B050, 0xFF5A4010, 65, E::Bc3, false},
    {"DATA:UI\\Textures\\Icons\\icon_heart.png", P::Shield, 64, 64, 0xFFE04050, 0xFF601018, 66, E::Bc3, false},

    // Particles.
    {"DATA:Textures\\Particles\\glow.png", P::Glow, 64, 64, 0xFFFFFFFF, 0xFFFFFFFF, 70, E::Bc3, true},
    {"DATA:Textures\\Particles\\spark.png", P::Spark, 64, 64, 0xFFFFF0C0, 0xFFFFFFFF, 71, E::Bc3, true},
    {"DATA:Textures\\Particles\\smoke.png", P::Smoke, 64, 64, 0xFFC0C0C0, 0xFF808080, 72, E::Bc3, true},
    {"DATA:Textures\\Particles\\ember.png", P::Glow, 32, 32, 0xFFFF8020, 0xFFFFE080, 73, E::Bc3, true},

    // Backgrounds and ground tiles (the tiles wrap at their edges).
    {"DATA:Textures\\Backgrounds\\sky_dawn.png", P::Sky, 512, 256, 0xFF6A88C0, 0xFF3A5038, 80, E::Bc1, true},
    {"DATA:Textures\\Backgrounds\\sky_dusk.png", P::Sky, 512, 256, 0xFF402850, 0xFF282030, 81, E::Bc1, true},
    {"DATA:Textures\\Backgrounds\\sea.png", P::Sky, 256, 128, 0xFF18384A, 0xFF10242E, 82, E::Bc1, true},
    {"DATA:Textures\\Ground\\grass.png", P::Ground, 128, 128, 0xFF4A7A32, 0xFF2A4A1A, 83, E::Bc1, true},
    {"DATA:Textures\\Ground\\rock.png", P::Ground, 128, 128, 0xFF6A6660, 0xFF3A3834, 84, E::Bc1, true},
    {"DATA:Textures\\Ground\\sand.png", P::Ground, 128, 128, 0xFFC8B080, 0xFF98845A, 85, E::Bc1, true},
    {"DATA:Textures\\Ground\\planks.png", P::Ground, 128, 128, 0xFF7A5430, 0xFF4A3018, 86, E::Bc1, true},
};
// clang-format on

} // namespace

std::vector<TextureEntry> Textures()
{
    return std::vector<TextureEntry>(std::begin(kTextures), std::end(kTextures));
}

} // namespace tools::sample
