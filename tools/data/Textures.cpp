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
#include <string>
#include <vector>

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
    // The controls page's pad, the button icons laid over it by the screen.
    {"DATA:UI\\Textures\\controls_pad.png", P::Gamepad, 256, 160, 0xFF50505A, 0xFF18181C, 197, E::Bc3, false},
    // A store's item the player cannot have yet: shut away.
    {"DATA:UI\\Textures\\store_locked.png", P::Padlock, 64, 64, 0xFF6A6E76, 0xFFB8BCC4, 196, E::Bc3, false},
    // The pale disc an item stands on in a store's tile.
    {"DATA:UI\\Textures\\store_item_backing.png", P::Disc, 64, 64, 0xFFD8C8A0, 0xFF8A7448, 213, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Shield.png", P::PortraitShield, 128, 128, 0xFF4A78C8, 0xFF1A2A48, 9, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Axe.png", P::PortraitAxe, 128, 128, 0xFFC84A3A, 0xFF481A14, 10, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Hammer.png", P::PortraitHammer, 128, 128, 0xFFC8A03A, 0xFF483A14, 11, E::Bc3, false},
    {"DATA:UI\\Textures\\Portret_Bow.png", P::PortraitBow, 128, 128, 0xFF4AA85A, 0xFF1A3A20, 12, E::Bc3, false},
    {"DATA:UI\\Textures\\PIP_BACKGROUND_SELECTED.png", P::Disc, 32, 32, 0xFFF0C860, 0xFF805A18, 13, E::Raw, false},
    {"DATA:UI\\Textures\\arrow_left.png", P::ArrowLeft, 64, 64, 0xFFF0C860, 0xFF805A18, 170, E::Raw, false},
    {"DATA:UI\\Textures\\arrow_right.png", P::ArrowRight, 64, 64, 0xFFF0C860, 0xFF805A18, 171, E::Raw, false},
    {"DATA:UI\\Textures\\PIP_BACKGROUND_UNSELECTED.png", P::Disc, 32, 32, 0xFF48443E, 0xFF181612, 14, E::Raw, false},
    {"DATA:UI\\Textures\\equip_icon_armor.png", P::Shield, 64, 64, 0xFF8898A8, 0xFF2A3038, 15, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_belt.png", P::Belt, 64, 64, 0xFF8A5A32, 0xFFD8B070, 16, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_flask.png", P::Disc, 64, 64, 0xFFD03848, 0xFF501018, 17, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_helmet.png", P::Diamond, 64, 64, 0xFFA8B0B8, 0xFF384048, 18, E::Bc3, false},
    {"DATA:UI\\Textures\\equip_icon_weapon.png", P::Spark, 64, 64, 0xFFD8D8E0, 0xFF404048, 19, E::Bc3, false},
    {"DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_cleffLEFT.png", P::Sky, 512, 256, 0xFF1A2A48, 0xFF2A3A30, 20, E::Bc1, true},
    {"DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_cleffRIGHT.png", P::Sky, 512, 256, 0xFF1A2A48, 0xFF30302A, 21, E::Bc1, true},
    // The title's and the main menu's backdrop fills the screen: painted at
    // half its size, its skyline keeps smooth.
    {"DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_darkjarl02.png", P::Sky, 1024, 512, 0xFF20182A, 0xFF181820, 22, E::Bc1, true},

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
    {"DATA:UI\\Textures\\Panels\\panel_dark.png", P::Panel, 128, 128, 0xFF181614, 0xFF585048, 52, E::Raw, false},
    {"DATA:UI\\Textures\\Frames\\frame_gold.png", P::Frame, 128, 128, 0xFFE8C060, 0xFF6A4A18, 53, E::Raw, false},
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
    // The glow's middle drawn out along a band, for rings of light.
    {"DATA:Textures\\Particles\\glow_band.png", P::GlowBand, 64, 32, 0xFFFFFFFF, 0xFFFFFFFF, 193, E::Bc3, true},
    {"DATA:Textures\\Particles\\spark.png", P::Spark, 64, 64, 0xFFFFF0C0, 0xFFFFFFFF, 71, E::Bc3, true},
    {"DATA:Textures\\Particles\\smoke.png", P::Smoke, 64, 64, 0xFFC0C0C0, 0xFF808080, 72, E::Bc3, true},
    {"DATA:Textures\\Particles\\ember.png", P::Glow, 32, 32, 0xFFFF8020, 0xFFFFE080, 73, E::Bc3, true},
    // The light shaft scene element's own texture: a soft warm glow its
    // quads stretch into beams.
    {"DATA:Textures\\VisFX\\Lightshafts.png", P::Glow, 64, 64, 0x80FFF0C8, 0xFFFFF8E0, 79, E::Bc3, true},

    // Sprites on the floor: the drop shadow under every creature and the
    // ground marker of each class's warrior, a ring in the class's colour
    // edged in black, which reads on snow, sand and flagstones in any light.
    {"DATA:Textures\\Sprites\\Shadow.png", P::Glow, 64, 64, 0xB0000000, 0xB0000000, 74, E::Bc3, true},
    // The shadow a flying boss casts on the floor below it.
    {"DATA:Textures\\Shadows\\Shadow01.png", P::Glow, 64, 64, 0xA0000000, 0xA0000000, 74, E::Bc3, true},
    {"DATA:Textures\\Sprites\\Marker_Shield.png", P::Ring, 128, 128, 0xFF58A0FF, 0xFF101418, 75, E::Bc3, true},
    {"DATA:Textures\\Sprites\\Marker_Axe.png", P::Ring, 128, 128, 0xFFFF5838, 0xFF101418, 76, E::Bc3, true},
    {"DATA:Textures\\Sprites\\Marker_Hammer.png", P::Ring, 128, 128, 0xFFFFD030, 0xFF101418, 77, E::Bc3, true},
    {"DATA:Textures\\Sprites\\Marker_Bow.png", P::Ring, 128, 128, 0xFF48E860, 0xFF101418, 78, E::Bc3, true},

    // Backgrounds and ground tiles (the tiles wrap at their edges).
    {"DATA:Textures\\Backgrounds\\sky_dawn.png", P::Sky, 512, 256, 0xFF6A88C0, 0xFF3A5038, 80, E::Bc1, true},
    {"DATA:Textures\\Backgrounds\\sky_dusk.png", P::Sky, 512, 256, 0xFF402850, 0xFF282030, 81, E::Bc1, true},
    {"DATA:Textures\\Backgrounds\\sea.png", P::Sky, 256, 128, 0xFF18384A, 0xFF10242E, 82, E::Bc1, true},
    {"DATA:Textures\\Ground\\grass.png", P::Ground, 128, 128, 0xFF4A7A32, 0xFF2A4A1A, 83, E::Bc1, true},
    {"DATA:Textures\\Ground\\rock.png", P::Ground, 128, 128, 0xFF6A6660, 0xFF3A3834, 84, E::Bc1, true},
    {"DATA:Textures\\Ground\\sand.png", P::Ground, 128, 128, 0xFFC8B080, 0xFF98845A, 85, E::Bc1, true},
    {"DATA:Textures\\Ground\\planks.png", P::Ground, 128, 128, 0xFF7A5430, 0xFF4A3018, 86, E::Bc1, true},
    {"DATA:Textures\\Ground\\grass_dark.png", P::Ground, 128, 128, 0xFF3A6A28, 0xFF1A3A10, 87, E::Bc1, true},
    {"DATA:Textures\\Ground\\cliff.png", P::Ground, 128, 128, 0xFF5A5048, 0xFF2A2620, 88, E::Bc1, true},
    {"DATA:Textures\\Ground\\tuft.png", P::Smoke, 64, 64, 0xFF5A9A3A, 0xFF2A5A1A, 89, E::Bc3, true},
    // A rounded stone with a darker rim: cairns are stacked of them, and the
    // later destinations' rims scatter them.
    {"DATA:Textures\\Ground\\pebble.png", P::Disc, 64, 64, 0xFFA09890, 0xFF4A4440, 194, E::Bc3, true},
    // Molten rock under a darker crust: the ruin's lava.
    {"DATA:Textures\\Ground\\lava.png", P::Ground, 128, 128, 0xFFFF8018, 0xFF6A1A08, 195, E::Bc1, true},
    // The fjord's lanes: snow and sea ice on top, a face of blue ice below.
    {"DATA:Textures\\Ground\\snow.png", P::Ground, 128, 128, 0xFFDCE6F0, 0xFFA4B8CE, 180, E::Bc1, true},
    {"DATA:Textures\\Ground\\ice.png", P::Ice, 128, 128, 0xFF9EC6DC, 0xFF4A7896, 181, E::Bc1, true},
    {"DATA:Textures\\Ground\\ice_face.png", P::Ice, 128, 128, 0xFF809EB6, 0xFF2C465C, 182, E::Bc1, true},
    // The ruin's lanes: worn flagstones and ash on top, scorched basalt below.
    {"DATA:Textures\\Ground\\flagstones.png", P::Flagstones, 128, 128, 0xFF8A7C6E, 0xFF2A1C16, 183, E::Bc1, true},
    {"DATA:Textures\\Ground\\ash.png", P::Ground, 128, 128, 0xFF5E5450, 0xFF2A2020, 184, E::Bc1, true},
    {"DATA:Textures\\Ground\\basalt.png", P::Ground, 128, 128, 0xFF4A3028, 0xFF140A08, 185, E::Bc1, true},
    // The backgrounds' hills and the sea's surface.
    {"DATA:Textures\\Backgrounds\\hills_far.png", P::Sky, 512, 128, 0xFF8098B0, 0xFF506878, 90, E::Bc3, true},
    {"DATA:Textures\\Backgrounds\\hills_near.png", P::Sky, 512, 128, 0xFF608050, 0xFF304828, 91, E::Bc3, true},
    // The fjord's cold sky over snowfields and its snowy hills; the ruin's
    // smoky red sky over scorched land and its hills of ash.
    {"DATA:Textures\\Backgrounds\\sky_frost.png", P::Sky, 512, 256, 0xFF2E4670, 0xFF8296B0, 186, E::Bc1, true},
    {"DATA:Textures\\Backgrounds\\hills_snow_far.png", P::Sky, 512, 128, 0xFF6E84A4, 0xFF7088A6, 187, E::Bc3, true},
    {"DATA:Textures\\Backgrounds\\hills_snow_near.png", P::Sky, 512, 128, 0xFF5E7694, 0xFF98A8BE, 188, E::Bc3, true},
    {"DATA:Textures\\Backgrounds\\sky_ember.png", P::Sky, 512, 256, 0xFF4A1C14, 0xFF2A1410, 189, E::Bc1, true},
    {"DATA:Textures\\Backgrounds\\hills_ash_far.png", P::Sky, 512, 128, 0xFF6A3024, 0xFF3A2420, 190, E::Bc3, true},
    {"DATA:Textures\\Backgrounds\\hills_ash_near.png", P::Sky, 512, 128, 0xFF5A2418, 0xFF241816, 191, E::Bc3, true},
    // The backdrops' walls, coloured by each picture.
    {"DATA:Textures\\Backgrounds\\wall.png", P::Ground, 64, 256, 0xFFFFFFFF, 0xFFD8D8D8, 192, E::Bc1, true},
    {"DATA:Textures\\Water\\water.png", P::Ground, 128, 128, 0xFF285878, 0xFF183848, 92, E::Bc1, true},
    {"DATA:Textures\\Water\\foam.png", P::Smoke, 64, 64, 0xFFF0F8FF, 0xFFC0D8E8, 93, E::Bc3, true},

    // Puppet parts shared by several puppets: weapons, helmets, marks.
    {"DATA:Textures\\Puppets\\Weapons\\Sword.png", P::Sword, 32, 128, 0xFFC8D0D8, 0xFF8A6A30, 100, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Axe.png", P::Axe, 64, 128, 0xFFB8C0C8, 0xFF7A5430, 101, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Hammer.png", P::Hammer, 64, 128, 0xFF8A9098, 0xFF6A4828, 102, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Bow.png", P::Bow, 48, 128, 0xFF8A5A2A, 0xFFE8E0C8, 103, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Shield.png", P::RoundShield, 64, 64, 0xFF3A5A90, 0xFFB0A890, 104, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Club.png", P::Club, 32, 128, 0xFF6A4A2A, 0xFF3A2A18, 105, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Cleaver.png", P::Axe, 64, 128, 0xFF585A60, 0xFF3A2A1A, 106, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Weapons\\Dagger.png", P::Dagger, 16, 48, 0xFFD0D4D8, 0xFF4A3020, 107, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Helmets\\Helmet.png", P::Helmet, 64, 64, 0xFF9098A0, 0xFFB08A40, 108, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Helmets\\HornedHelmet.png", P::HornedHelmet, 64, 64, 0xFF8A9098, 0xFFE8DCC0, 109, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Cracks.png", P::Cracks, 64, 64, 0xFF201810, 0xFF000000, 110, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Sack.png", P::Sack, 64, 64, 0xFFB09060, 0xFF6A4A28, 111, E::Bc3, true},
    // The tutorial's training dummy, a practice target in straw.
    {"DATA:Textures\\Puppets\\Props\\TrainingDummy.png", P::Dummy, 128, 256, 0xFFD8B868, 0xFFC83828, 212, E::Bc3, true},
    // A bat's wing: a membrane spread from the arm, the folds its fingers.
    {"DATA:Textures\\Puppets\\Bat\\Wing.png", P::Cape, 64, 128, 0xFF8A6058, 0xFFC09888, 113, E::Bc3, true},
    // Pale fur: the yeti's, the goats' and the ram's coats, which their
    // tints shade. Their bodies are arcs, which wrap the picture round the
    // disc, so it is a seamless opaque tile: a soft puff with a clear rim
    // would leave a thin swirl where a body should be.
    {"DATA:Textures\\Puppets\\Fur.png", P::Ground, 64, 64, 0xFFEEF0F4, 0xFF98A4B4, 112, E::Bc1, true},

    // The crab boss: its shell, claw, legs and the cracks of its phases.
    {"DATA:Textures\\Puppets\\Crab\\Shell.png", P::Shell, 256, 128, 0xFFC05030, 0xFF803020, 120, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Crab\\Claw.png", P::Claw, 128, 128, 0xFFC85838, 0xFF3A2018, 121, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Crab\\Leg.png", P::Limb, 32, 96, 0xFFB04828, 0xFF602818, 122, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Crab\\Eye.png", P::Disc, 32, 32, 0xFFF0E8C0, 0xFF181008, 123, E::Raw, false},
    {"DATA:Textures\\Puppets\\Crab\\CracksLight.png", P::Cracks, 64, 64, 0xFF301008, 0xFF000000, 2, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Crab\\CracksHeavy.png", P::Cracks, 64, 64, 0xFF301008, 0xFF000000, 7, E::Bc3, true},

    // The front end's scenes and props.
    {"DATA:Textures\\Puppets\\Scenes\\Longboat.png", P::Boat, 256, 128, 0xFFC83830, 0xFFE8E0D0, 130, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Scenes\\IslandGreen.png", P::Island, 128, 128, 0xFF4A7A32, 0xFFD8C890, 131, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Scenes\\IslandSnow.png", P::Island, 128, 128, 0xFFE0E8F0, 0xFF8898A8, 132, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Scenes\\IslandRock.png", P::Island, 128, 128, 0xFF6A6660, 0xFFB8A070, 133, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Scenes\\MapSea.png", P::Ground, 256, 256, 0xFF1E5A78, 0xFF2E7894, 172, E::Bc1, true},
    {"DATA:Textures\\Puppets\\Props\\Keyhole.png", P::Keyhole, 64, 64, 0xFFB89040, 0xFF5A4018, 134, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Props\\Chest.png", P::Chest, 64, 64, 0xFF8A5A30, 0xFFD0B060, 135, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Props\\Flask.png", P::Flask, 64, 64, 0xB0D8E8F0, 0xFFD03040, 136, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Props\\FlaskEmpty.png", P::Flask, 64, 64, 0xB0D8E8F0, 0x00000000, 137, E::Bc3, true},
    // The drinking horns the smith sells: a plain one with brass bands, and
    // one rimmed in silver.
    {"DATA:Textures\\Puppets\\Props\\Horn.png", P::Horn, 64, 64, 0xFFE8DCC0, 0xFFB08A40, 194, E::Bc3, true},
    {"DATA:Textures\\Puppets\\Props\\SilverHorn.png", P::Horn, 64, 64, 0xFFE0D4BC, 0xFFD8DEE6, 195, E::Bc3, true},
    // A horn brimming with mead, as the mead hall sells it.
    {"DATA:Textures\\Puppets\\Props\\Mead.png", P::Horn, 64, 64, 0xFFD8C8A8, 0xFFE0A030, 197, E::Bc3, true},
};

// The figures' own parts, one folder each: a palette per figure, painted
// into the same seven (eight for fighters) parts.
struct FigurePalette
{
    const char* folder;
    uint32_t skin, hair, tunic, belt, trousers, boots, cape, trim;
    uint32_t seed;
    bool fighter;
};

const FigurePalette kTexturesFigures[] = {
    // The four fighters, in the colours of their portraits.
    {"Shield", 0xFFE8B890, 0xFFC89040, 0xFF3A62B0, 0xFF5A3A20, 0xFF4A4038, 0xFF3A2818, 0xFF284A90, 0xFFD8B060, 200, true},
    {"Axe", 0xFFE0A880, 0xFFB84828, 0xFFB03A2A, 0xFF3A2818, 0xFF3A3430, 0xFF2A2018, 0xFF802018, 0xFFE0C080, 210, true},
    {"Hammer", 0xFFD89870, 0xFF6A5040, 0xFFB08A30, 0xFF4A3018, 0xFF5A4A38, 0xFF3A2818, 0xFF8A6A20, 0xFFE8E0C0, 220, true},
    {"Bow", 0xFFE8C0A0, 0xFFE8D890, 0xFF3A8A48, 0xFF6A4A28, 0xFF4A4A38, 0xFF4A3420, 0xFF2A6A38, 0xFFD8D0A0, 230, true},
    // The enemies.
    {"Grunt", 0xFF90A088, 0xFF404838, 0xFF6A5A48, 0xFF2A2A22, 0xFF4A4438, 0xFF2A2620, 0, 0, 240, false},
    {"Brute", 0xFF8A7A98, 0xFF2A2430, 0xFF4A3A5A, 0xFF8A7050, 0xFF3A3440, 0xFF201C24, 0, 0, 250, false},
    {"Archer", 0xFFC8A888, 0xFF3A2A20, 0xFF6A4A30, 0xFF3A2818, 0xFF5A4A38, 0xFF3A2A1A, 0, 0, 260, false},
    {"Goblin", 0xFF7AA050, 0xFF3A4A20, 0xFF8A6A40, 0xFF4A3018, 0xFF6A5A40, 0xFF3A3020, 0, 0, 270, false},
};
// clang-format on

// The entries point at their paths, which are kept here for the whole run.
std::vector<TextureEntry> FigureParts(std::vector<std::string>& paths)
{
    std::vector<TextureEntry> out;
    paths.reserve(std::size(kTexturesFigures) * 8); // never reallocated: entries point into it
    for (const FigurePalette& f : kTexturesFigures)
    {
        const std::string folder = std::string("DATA:Textures\\Puppets\\") + f.folder + "\\";
        struct Part
        {
            const char* name;
            TexturePattern pattern;
            uint16_t width, height;
            uint32_t colour, accent;
        };
        std::vector<Part> parts = {
            {"Head.png", P::Head, 128, 128, f.skin, f.hair},
            {"Torso.png", P::Torso, 64, 128, f.tunic, f.belt},
            {"Arm.png", P::Limb, 32, 96, f.tunic, f.tunic},
            {"Forearm.png", P::Limb, 32, 96, f.skin, f.boots},
            {"Leg.png", P::Limb, 32, 96, f.trousers, f.trousers},
            {"Shin.png", P::Shin, 64, 128, f.trousers, f.boots},
        };
        if (f.fighter)
        {
            parts.push_back({"HeadFierce.png", P::HeadFierce, 128, 128, f.skin, f.hair});
            parts.push_back({"Cape.png", P::Cape, 64, 128, f.cape, f.trim});
        }
        uint32_t seed = f.seed;
        for (const Part& part : parts)
        {
            paths.push_back(folder + part.name);
            out.push_back({paths.back().c_str(), part.pattern, part.width, part.height, part.colour,
                           part.accent, seed++, E::Bc3, true});
        }
    }
    return out;
}

} // namespace

std::vector<TextureEntry> Textures()
{
    static std::vector<std::string> paths;
    static const std::vector<TextureEntry> figureParts = FigureParts(paths);
    std::vector<TextureEntry> textures(std::begin(kTextures), std::end(kTextures));
    textures.insert(textures.end(), figureParts.begin(), figureParts.end());
    return textures;
}

} // namespace tools::sample
