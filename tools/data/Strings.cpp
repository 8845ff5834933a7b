// The English texts of the game, by string id. Ids are the ones the code
// and the screens look up; the wording is ours. A text may hold the escapes
// the font understands: "%d" and "%s" are filled in by the caller, and a
// backslash, b and a letter shows a controller button ("\\bA" in C++).
//
// To add a string: add a line {id, "text"} to the table that fits. Ids must
// lie in [0, 19999) and appear once.
#include <cstdio>

#include "tools/data/SampleTemplates.h"

namespace tools::sample
{
namespace
{

// Fonts, the console and the number formats every screen uses.
const StringEntry kBasics[] = {
    {2, "DejaVuSans"},      // the caption and label font
    {3, "DejaVuSansBold"},  // the heading font
    {4, "DejaVuSansTitle"}, // the large title font
    {9, "_"},               // the console's cursor mark
    {10, "%d"},
    {11, "%d%"},
    {14, "%d coins"},
    {15, "%d"},
    {16, "%d hits!"},
    {18, "%d"},
    {19, "%d treasures"},
    {20, "%d"},
    {21, "%d coins and %d treasures"},
    {24, "[%s]"},
    {25, "Time at sea: %s"},
    {654, "%d of %d"},
};

// The forms for one of the texts that count (app/loc/CountedText.h lists
// which text each belongs to; the code picks them when a count is one).
const StringEntry kCountsOfOne[] = {
    {9400, "%d coin"},
    {9401, "%d hit!"},
    {9402, "%d treasure"},
    {9403, "%d treasure"},
    {9404, "Needs %d treasure"},
    {9405, "%d coin and %d treasures"},
    {9406, "%d coins and %d treasure"},
    {9407, "%d coin and %d treasure"},
};

// Character select, stores, upgrades, menus and dialogs.
const StringEntry kFrontEnd[] = {
    {121, "Press \\bA to choose your warrior"},
    {122, "Press \\bA to set sail!"},
    {126, "Locked"},
    {127, "Equipped"},
    {143, "Audio"},
    {144, "Video"},
    {145, "Gameplay"},
    {150, "Music Volume"},
    {151, "Sound Effects Volume"},
    {153, "Controls"},
    {155, "Quit Voyage"},
    {156, "New!"},
    {159, "%d treasures"},
    {164, "Needs %d treasures"},
    {165, "Level %d"},
    {168, "Nothing here yet"},
    {172, "Defaults"},
    {173, "Press the key for %s"},
    {181, "Keep these display settings?"},
    {185, "Leave Game"},
    {186, "Ready!"},
    {191, "Reset Progress"},
    {193, "Reset this warrior's progress? This cannot be undone."},
    {198, "Invite"},
    {199, "Kick"},
    {200, "Open this voyage to everyone?"},
    {201, "Remove this player from the voyage?"},
    {202, "Leave the voyage? The others sail on without you."},
    {203, "End the voyage for everyone?"},
    {204, "Quit the voyage?"},
    {205, "Ready"},
    // Short, for the narrow column of messages left of the players' cards.
    {1000, "%s joined"},
    {1001, "%s left"},
    {1002, "Looking for a crew..."},
    {1007, "Gathering your crew..."},
    {1513, "Controller disconnected. Reconnect it to keep playing."},
    {1514, "Still there? Press any button or you will leave the voyage."},
    {5704, "Sailing to %s"},
    {5705, "Braving %s"},
    {6005, "The connection was lost."},
    {6010, "Could not reach the other players."},
    {6011, "The host ended the voyage."},
    {6012, "The voyage is full."},
    {6013, "Could not join the voyage."},
    {6014, "This voyage runs another version of the game."},
    {6015, "You were removed from the voyage."},
    {6016, "The voyage has already set sail."},
    {6017, "Voyage of %s"},
    {6018, "The connection timed out."},
    {6030, "Your saved game could not be read. It was set aside, and the game starts afresh."},
    {6031, "Your progress could not be saved. The game goes on, but your progress may be lost."},
    // The classes on the character select: a name, and a line of how each
    // fights.
    {9250, "Shield Warrior"},
    {9251, "Axe Warrior"},
    {9252, "Hammer Warrior"},
    {9253, "Archer"},
    {9254, "The toughest: guards the crew and charges behind the shield"},
    {9255, "Fast, wide swings, and a whirl of the axe that clears a crowd"},
    {9256, "Slow, crushing blows and a pound that shakes the ground"},
    {9257, "Shoots foes down the lane from afar and looses volleys"},
    {9004, "Gather your crew and set sail!"},
    {9005, "Up to three warriors on one machine, or more online."},
};

// The captions of the menus' help bars (ScreenMakers.h names them).
const StringEntry kHelpCaptions[] = {
    {9270, "Select"},
    {9271, "Change"},
};

// Texts that puppets show (their text parts name these ids).
const StringEntry kPuppets[] = {
    {9100, "Saving..."},
    {9101, "Fjellbrand"},
    {9102, "Hold \\bA to skip"},
};

// Texts the screens show on their own (buttons, titles, prompts).
const StringEntry kScreens[] = {
    {9200, "Start Game"},
    {9201, "Play Online"},
    {9202, "Options"},
    {9203, "Exit to Desktop"},
    {9204, "Quick Match"},
    {9205, "Play with Friends"},
    {9206, "Press \\bA to begin"},
    {9207, "Your progress is saved by itself. Do not switch off while the shield turns."},
    {9208, "Yes"},
    {9209, "No"},
    {9210, "OK"},
    {9211, "Back"},
    {9212, "Resume"},
    {9213, "Host Options"},
    {9214, "Quit"},
    {9215, "Controls"},
    {9216, "Press \\bA to join"},
    {9217, "Joining..."},
    {9218, "Onward!"},
    {9219, "Press \\bA to go on"},
    {9220, "Your crew has fallen"},
    {9221, "Treasures"},
    {9222, "No treasure this voyage"},
    {9223, "Total"},
    {9224, "Gather your crew"},
    {9225, "Move"},
    {9227, "\\bY Invite friends"},
    {9228, "\\bX Open to everyone"},
    {9229, "Loading..."},
    {9230, "Farewell, warrior!"},
    {9231, "The voyage is over"},
    {9232, "Reset a warrior's progress"},
    {9233, "Voyage paused"},
    {9234, "Q"},
    {9235, "E"},
    {9236, "Ready!"},
    {9237, "Coins"},
    {9238, "Foes felled"},
    {9239, "\\bA Choose"},
    {9240, "\\bs \\bS Look through the crew"},
    {9241, "\\bA Set sail"},
    // A free seat while the keyboard plays and no pad is there to take it.
    {9242, "Join with a pad"},
    // A class another player of the crew has chosen.
    {9243, "Taken by %s"},
    // On the map, under the chosen destination's name.
    {9244, "%s opens once the island before it is won"},
    // The equipment store: its tabs' words by item kind, how a locked item
    // is unlocked, and a price short enough for two lines of a tile.
    {9280, "Weapons"},
    {9281, "Helmets"},
    {9282, "Armour"},
    {9283, "Belts"},
    {9284, "Flasks"},
    {9285, "Buy the %s first to unlock it."},
    {9286, "Not sold yet: win it on the voyage."},
    {9287, "%d coins + %d treasures"},
    {9288, "%d coin + %d treasures"},
    {9289, "%d coins + %d treasure"},
    {9290, "%d coin + %d treasure"},
    // The tab of the things owned for good (a horn, a belt, a mail shirt).
    {9291, "Gear"},
    // Labels that the game fills in show nothing until it does.
    {9299, ""},
};

// In the level: floating texts and prompts.
const StringEntry kInGame[] = {
    // The bosses' names over their health bars.
    {9410, "The Shore Crab"},
    {9411, "The Little King"},
    {9412, "The Sentinel"},
    {9413, "The Yeti"},
    {1500, "Low health! \\bs drink a flask"},
    {1501, "\\bT Grab"},
    {1502, "\\bA Use"},
    {1504, "+%d health"},
    {1506, "Low health!"},
    {1507, "Key used"},
};

// Upgrade tracks and the hints after a purchase.
const StringEntry kUpgrades[] = {
    {4600, "Health"},
    {4601, "More health to take the hits."},
    {4602, "Stamina"},
    {4603, "More stamina for blocks and dodges."},
    {4604, "Attack"},
    {4605, "Heavier blows with every weapon."},
    {4606, "Level 2! Spend treasures on upgrades at the store."},
    {4607, "Level 4! New gear waits in the store."},
    {4608, "Stamina 5! Blocks cost you less now."},
    {4609, "Level 8! Your super attack hits harder now."},
};

// The options dialog.
const StringEntry kOptions[] = {
    {4700, "Resolution"},
    {4701, "Window Mode"},
    {4704, "Off"},
    {4706, "Refresh Rate"},
    // The gameplay switches, keys 50 to 53: the foes' health bars, the
    // numbers stamped on a critical hit, the damage numbers that drift up,
    // and the ground marker under each player.
    {4707, "Health Bars"},
    {4708, "Critical Numbers"},
    {4709, "Damage Numbers"},
    {4710, "On"},
    {4711, "Off"},
    {4713, "Player Markers"},
    {4714, "Brightness"},
    {4715, "Camera Shake"},
    {4716, "Low"},
    {4717, "Medium"},
    {4718, "High"},
    {4719, "Anti-Aliasing"},
    {4721, "Safe Area"},
    {4722, "Button Icons"},
    {4723, "Letters"},
    {4724, "Shapes"},
    {4725, "Windowed"},
    {4726, "Full Screen"},
    {4727, "Full Screen Window"},
    {4728, "Automatic"},
    {4729, "Desktop"},
    {4800, "Move Left"},
    {4801, "Move Right"},
    {4802, "Move Up"},
    {4803, "Move Down"},
    {4804, "Jump"},
    {4805, "Light Attack"},
    {4806, "Heavy Attack"},
    {4807, "Special"},
    {4808, "Grab"},
    {4809, "Block"},
    {4810, "Drink a Flask"},
    {4811, "Super Move"},
    {4812, "Taunt"},
    {4815, "War Stomp"},
};

// Achievements: title, text while locked, text once unlocked.
const StringEntry kAchievements[] = {
    {5400, "Over the Rainbow"},
    {5401, "Cross the shimmering bridge."},
    {5402, "You crossed the shimmering bridge."},
    {5403, "Built Like a Bear"},
    {5404, "Raise a warrior to full strength."},
    {5405, "One of your warriors is as strong as they come."},
    {5409, "Many Happy Returns"},
    {5410, "Play on a special day."},
    {5411, "You played on a special day."},
    {5412, "Suited Up"},
    {5413, "Wear a full set of gear."},
    {5414, "You wore a full set of gear."},
    {5415, "Pride of the Hall"},
    {5416, "Collect ten thousand coins."},
    {5417, "You collected ten thousand coins."},
    {5418, "Full Boat"},
    {5419, "Sail with a crew of four."},
    {5420, "You sailed with a crew of four."},
    {5421, "Prospector"},
    {5422, "Find a hidden treasure."},
    {5423, "You found a hidden treasure."},
    {5424, "Tavern Brawler"},
    {5425, "Win a brawl in the tavern."},
    {5426, "You won a brawl in the tavern."},
    {5427, "Crypt Keeper"},
    {5428, "Clear the crypt."},
    {5429, "You cleared the crypt."},
    {5430, "Falling Sky"},
    {5431, "Survive the falling rocks."},
    {5432, "You survived the falling rocks."},
    {5433, "All the Loot"},
    {5434, "Open ten thousand chests."},
    {5435, "You opened ten thousand chests."},
    {5436, "First Blood"},
    {5437, "Win your first battle."},
    {5438, "You won your first battle."},
    {5439, "What a Rush"},
    {5440, "Beat every boss in one go."},
    {5441, "You beat every boss in one go."},
    {5442, "Defender of the Realm"},
    {5443, "Defeat the last guardian."},
    {5444, "You defeated the last guardian."},
};

// The credits roll: lines from 8000 on, without gaps.
const StringEntry kCredits[] = {
    {8000, "FJELLBRAND"},
    {8001, ""},
    {8002, "A cooperative voyage for one to three warriors"},
    {8003, ""},
    {8004, "Made by the Fjellbrand team"},
    {8005, ""},
    {8006, "Text set in DejaVu Sans"},
    {8007, ""},
    {8008, "Every sound, picture and word here"},
    {8009, "was generated from the game's own code."},
    {8010, ""},
    {8011, "Thank you for sailing with us!"},
};

// Names of the keys, shown as string 5000 + virtual-key code; 5000 itself
// stands for "no key".
struct KeyName
{
    int32_t code;
    const char* name;
};

const KeyName kKeyNames[] = {
    {0x00, "None"},
    {0x01, "Left Mouse"},
    {0x02, "Right Mouse"},
    {0x04, "Middle Mouse"},
    {0x08, "Backspace"},
    {0x09, "Tab"},
    {0x0D, "Enter"},
    {0x10, "Shift"},
    {0x11, "Ctrl"},
    {0x12, "Alt"},
    {0x13, "Pause"},
    {0x14, "Caps Lock"},
    {0x1B, "Esc"},
    {0x20, "Space"},
    {0x21, "Page Up"},
    {0x22, "Page Down"},
    {0x23, "End"},
    {0x24, "Home"},
    {0x25, "Left"},
    {0x26, "Up"},
    {0x27, "Right"},
    {0x28, "Down"},
    {0x2C, "Print Screen"},
    {0x2D, "Insert"},
    {0x2E, "Delete"},
    {0x5B, "Left Windows"},
    {0x5C, "Right Windows"},
    {0x5D, "Menu"},
    {0x6A, "Num *"},
    {0x6B, "Num +"},
    {0x6D, "Num -"},
    {0x6E, "Num ."},
    {0x6F, "Num /"},
    {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
    {0xA0, "Left Shift"},
    {0xA1, "Right Shift"},
    {0xA2, "Left Ctrl"},
    {0xA3, "Right Ctrl"},
    {0xA4, "Left Alt"},
    {0xA5, "Right Alt"},
    {0xBA, ";"},
    {0xBB, "="},
    {0xBC, ","},
    {0xBD, "-"},
    {0xBE, "."},
    {0xBF, "/"},
    {0xC0, "`"},
    {0xDB, "["},
    {0xDC, "\\\\"},
    {0xDD, "]"},
    {0xDE, "'"},
};

constexpr int32_t kKeyNameBase = 5000;

void AddKeyNames(std::vector<StringEntry>& out)
{
    for (const KeyName& key : kKeyNames)
    {
        out.push_back({kKeyNameBase + key.code, key.name});
    }
    char name[16];
    for (int32_t digit = 0; digit <= 9; ++digit)
    {
        out.push_back({kKeyNameBase + 0x30 + digit, std::string(1, char('0' + digit))});
        std::snprintf(name, sizeof(name), "Num %d", digit);
        out.push_back({kKeyNameBase + 0x60 + digit, name});
    }
    for (int32_t letter = 0; letter < 26; ++letter)
    {
        out.push_back({kKeyNameBase + 0x41 + letter, std::string(1, char('A' + letter))});
    }
    for (int32_t f = 1; f <= 24; ++f)
    {
        std::snprintf(name, sizeof(name), "F%d", f);
        out.push_back({kKeyNameBase + 0x6F + f, name});
    }
}

template <size_t N> void Append(std::vector<StringEntry>& out, const StringEntry (&table)[N])
{
    out.insert(out.end(), table, table + N);
}

} // namespace

std::vector<StringEntry> EnglishStrings()
{
    std::vector<StringEntry> out;
    Append(out, kBasics);
    Append(out, kCountsOfOne);
    Append(out, kFrontEnd);
    Append(out, kInGame);
    Append(out, kUpgrades);
    Append(out, kOptions);
    Append(out, kAchievements);
    Append(out, kCredits);
    Append(out, kPuppets);
    Append(out, kScreens);
    Append(out, kHelpCaptions);
    AddKeyNames(out);
    // The names of the items and what they do, kept with the items.
    const std::vector<StringEntry> items = ItemStrings();
    out.insert(out.end(), items.begin(), items.end());
    const std::vector<StringEntry> levels = LevelStrings();
    out.insert(out.end(), levels.begin(), levels.end());
    const std::vector<StringEntry> objects = ObjectStrings();
    out.insert(out.end(), objects.begin(), objects.end());
    return out;
}

std::vector<std::string> LanguageFolders()
{
    return {"English"};
}

} // namespace tools::sample
