// The dialogs: the general message box, the options with their row
// templates, the in-game menu, the host's options, the controls, the key
// prompt and the progress reset. Each dims what lies behind it.
//
// Row and panel templates are cloned by the game into the lists; they sit
// in "PanelTemplates", far off the left of the screen, so that the
// templates themselves are never seen.
#include <iterator>

#include "tools/data/ScreenMakers.h"

namespace tools::sample
{
namespace
{

constexpr const char* kDialogScreensWhite = "DATA:UI\\Textures\\White.png";
constexpr const char* kDialogScreensStonePanel = "DATA:UI\\Textures\\Panels\\panel_stone.png";
constexpr const char* kDialogScreensDarkPanel = "DATA:UI\\Textures\\Panels\\panel_dark.png";
const std::string kDialogScreensUi = "DATA:UI\\Textures\\";

ScreenElement Dim()
{
    return Shows(Tinted(ArtAt("StaticArtDim", kDialogScreensWhite, Fill()), 0xA0000000),
                 "FadeInFast");
}

// The dialog's panel, centred, with its frame first.
ScreenElement DialogPanel(const std::string& name, int32_t width, int32_t height,
                          std::vector<ScreenElement> content)
{
    std::vector<ScreenElement> children = {
        FrameAt("RenderablePanelBack", kDialogScreensStonePanel, Fill(), 40.0f)};
    for (ScreenElement& e : content)
    {
        children.push_back(std::move(e));
    }
    return Shows(PanelAt(name, Centred(500, 500, width, height), children), "SlamOnScreen");
}

ScreenElement Title(int32_t textId, int32_t width)
{
    return LabelAt("LabelTitle", textId, At(40, 20, width - 80, 80), 2, 60.0f, 1, 1);
}

ScreenEntry General()
{
    return {"GeneralDialog",
            {Dim(),
             SafeZone({DialogPanel(
                           "PanelDialog", 1000, 440,
                           // The text centred in the panel, clear of the
                           // time-out's countdown in the top right corner.
                           {LabelAt("LabelText", -1, At(130, 40, 740, 230), 0, 40.0f, 1, 1),
                            Cued(Nav(ButtonAt("ButtonYes", 9208, At(60, 310, 280, 90)), "", "",
                                     "ButtonNo", "ButtonNo"),
                                 "event:/ui/ui_main_select"),
                            Cued(Nav(ButtonAt("ButtonNo", 9209, At(660, 310, 280, 90)), "", "",
                                     "ButtonYes", "ButtonYes"),
                                 "event:/ui/ui_main_back"),
                            Cued(ButtonAt("ButtonOk", 9210, At(360, 310, 280, 90)),
                                 "event:/ui/ui_main_select"),
                            PuppetAt("PuppetTimeout", "DATA:Puppets\\UI\\TimeoutCountdown.puppet",
                                     "Idle", At(870, 30, 100, 100), 2)}),
                       MenuHelpBar()})}};
}

// The options: category tabs above, rows below; the rows are clones of the
// templates, stacked 5 units apart. Rows are 64 high so that the video,
// audio and gameplay pages show all their rows at once (the gameplay page,
// the longest, takes 562 of the list's 580); the controls page scrolls.
ScreenEntry DialogScreensOptions()
{
    const int32_t rowWidth = 1100;
    auto row = [&](const std::string& name, int32_t height, std::vector<ScreenElement> content)
    { return PanelAt(name, At(0, 0, rowWidth, height), std::move(content)); };
    ScreenElement templates = PanelAt(
        "PanelTemplates", At(-4000, 0, rowWidth, 600),
        {PanelAt("PanelCategoryTemplate", At(0, 0, 220, 70),
                 {ArtAt("Background", kDialogScreensUi + "Buttons\\button_normal.png", Fill()),
                  ButtonAt("ButtonCategory", -1, Fill()),
                  LabelAt("LabelText", -1, Fill(), 1, 34.0f, 1, 1)}),
         row("PanelHeaderTemplate", 64, {LabelAt("LabelHeader", -1, Fill(), 1, 44.0f, 0, 1)}),
         row("PanelKeyAssignmentTemplate", 64,
             {LabelAt("LabelText", -1, At(20, 0, 600, 64), 0, 36.0f),
              ButtonAt("ButtonKey", -1, At(660, 2, 400, 60))}),
         row("PanelDividerTemplate", 20,
             {Tinted(ArtAt("StaticArtLine", kDialogScreensWhite, At(20, 8, rowWidth - 40, 4)),
                     0x60FFFFFF)}),
         row("PanelSliderTemplate", 64,
             {LabelAt("LabelText", -1, At(20, 0, 600, 64), 0, 36.0f),
              SliderAt("Slider", At(660, 12, 400, 40))}),
         row("PanelComboboxTemplate", 64,
             {LabelAt("LabelText", -1, At(20, 0, 600, 64), 0, 36.0f),
              ChoiceAt("Combobox", At(660, 2, 400, 60))}),
         row("PanelButtonTemplate", 64, {ButtonAt("Button", -1, At(300, 2, 500, 60))}),
         row("PanelSpacerTemplate", 24, {}),
         // A setting typed in, and one picked from a list.
         row("PanelTextBoxTemplate", 64,
             {LabelAt("LabelText", -1, At(20, 0, 600, 64), 0, 36.0f),
              TextBoxAt("TextBox", At(660, 2, 400, 60))}),
         row("PanelListBoxTemplate", 190,
             {LabelAt("LabelText", -1, At(20, 0, 600, 64), 0, 36.0f),
              ListBoxAt("ListBox", 3, 60.0f, At(660, 5, 400, 180))})});
    return {
        "OptionsV2Screen",
        {Dim(),
         SafeZone(
             {DialogPanel(
                  "PanelOptions", 1240, 900,
                  {Title(9202, 1240),
                   LabelAt("LabelLeftKeyboard", 9234, At(40, 114, 80, 60), 1, 40.0f, 1, 1),
                   ScrollPanelAt("ScrollPanelHeaders", At(130, 104, 980, 80)),
                   LabelAt("LabelRightKeyboard", 9235, At(1120, 114, 80, 60), 1, 40.0f, 1, 1),
                   // The rows lie in a dark well, on which every caption the
                   // skin draws reads: the chosen one, the others, and
                   // those that cannot be changed.
                   FrameAt("RenderablePanelRows", kDialogScreensDarkPanel, At(30, 192, 1170, 596),
                           24.0f),
                   ScrollPanelAt("ScrollPanelItems", At(40, 200, rowWidth, 580), "ScrollBarItems"),
                   ScrollBarAt("ScrollBarItems", At(1160, 200, 24, 580)),
                   Cued(ButtonAt("ButtonBack", 9211, At(40, 800, 300, 76)),
                        "event:/ui/ui_main_back")}),
              templates, MenuHelpBar()})}};
}

ScreenEntry InGameMenu()
{
    std::vector<ScreenElement> content = {Title(9233, 600)};
    for (ScreenElement& button : ButtonColumn({{"ButtonResume", 9212},
                                               {"ButtonOptions", 9202},
                                               {"ButtonHostOptions", 9213},
                                               {"ButtonControls", 9215},
                                               {"ButtonQuit", 9214}},
                                              500, 120, 480, 76, 18))
    {
        content.push_back(std::move(button));
    }
    return {"InGameMenuOptions",
            {Dim(), SafeZone({DialogPanel("PanelMenu", 600, 620, content), MenuHelpBar()})}};
}

// The host's view of the crew: one row per slot, and the make-public hint.
ScreenEntry HostOptions()
{
    std::vector<ScreenElement> content = {Title(9213, 1100)};
    for (int s = 0; s < 3; ++s)
    {
        const std::string n = std::to_string(s);
        const int32_t y = 130 + s * 150;
        content.push_back(ArtAt("Background" + n, kDialogScreensUi + "Buttons\\button_normal.png",
                                At(40, y, 1020, 130)));
        content.push_back(ArtAt("StaticArtCharacter" + n,
                                kDialogScreensUi + "characterselect_small_empty.png",
                                At(60, y + 10, 110, 110)));
        content.push_back(LabelAt("LabelPlayerName" + n, -1, At(190, y + 20, 500, 90), 1, 44.0f));
        content.push_back(
            LabelAt("LabelInviteKick" + n, -1, At(700, y + 20, 340, 90), 0, 36.0f, 2, 1));
    }
    content.push_back(LabelAt("LabelMakePublic", 9228, At(40, 590, 1020, 60), 0, 34.0f, 1, 1));
    return {"OnlineMenu",
            {Dim(), SafeZone({DialogPanel("PanelHost", 1100, 680, content), MenuHelpBar()})}};
}

// The controls: a pad and, per action, its name and the keys bound to it;
// the game writes both, row by row, from the actions' table it plays by
// (the rows' key labels in that table's order).
ScreenEntry Controls()
{
    const char* const keys[] = {"LabelMoveKeys",        "LabelJumpKeys",    "LabelLightAttackKeys",
                                "LabelHeavyAttackKeys", "LabelSpecialKeys", "LabelGrabKeys",
                                "LabelBlockKeys",       "LabelFlaskKeys",   "LabelSuperKeys",
                                "LabelTauntKeys",       "LabelWarStompKeys"};
    // The pad with its buttons' icons on it, in the chosen icon set: the
    // face buttons on their sockets, the shoulders on its top edge and the
    // triggers above them.
    struct Icon
    {
        const char* letters;
        const char* shapes;
        Box box;
    };
    const Icon icons[] = {
        {"pad_y.png", "shape_triangle.png", At(207, 77, 24, 24)},
        {"pad_b.png", "shape_ring.png", At(234, 107, 24, 24)},
        {"pad_x.png", "shape_square.png", At(180, 107, 24, 24)},
        {"pad_a.png", "shape_cross.png", At(207, 137, 24, 24)},
        {"pad_lb.png", "shape_l1.png", At(47, 54, 56, 22)},
        {"pad_rb.png", "shape_r1.png", At(197, 54, 56, 22)},
        {"pad_lt.png", "shape_l2.png", At(47, 10, 56, 26)},
        {"pad_rt.png", "shape_r2.png", At(197, 10, 56, 26)},
    };
    const ScreenElement body =
        ArtAt("StaticArtPad", kDialogScreensUi + "controls_pad.png", At(0, 40, 300, 188));
    std::vector<ScreenElement> letters = {body};
    std::vector<ScreenElement> shapes = {body};
    for (size_t i = 0; i < std::size(icons); ++i)
    {
        const std::string name = "StaticArtIcon" + std::to_string(i);
        letters.push_back(
            ArtAt(name, kDialogScreensUi + "Buttons\\" + icons[i].letters, icons[i].box));
        shapes.push_back(
            ArtAt(name, kDialogScreensUi + "Buttons\\" + icons[i].shapes, icons[i].box));
    }
    const Box pad = At(40, 230, 300, 228);
    std::vector<ScreenElement> content = {Title(9215, 1240), PanelAt("StaticArtXBox", pad, letters),
                                          PanelAt("StaticArtPS4", pad, shapes)};
    for (int i = 0; i < static_cast<int>(std::size(keys)); ++i)
    {
        const int32_t y = 112 + i * 54;
        content.push_back(LabelAt(std::string("LabelCaption") + std::to_string(i), -1,
                                  At(360, y, 360, 50), 1, 30.0f));
        content.push_back(LabelAt(keys[i], -1, At(730, y, 470, 50), 0, 30.0f));
    }
    return {"ControlsScreen",
            {Dim(), SafeZone({DialogPanel("PanelControls", 1240, 740, content), MenuHelpBar()})}};
}

ScreenEntry PressKey()
{
    return {"OptionsKeyboardPressKeyScreen",
            {Dim(), SafeZone({DialogPanel(
                        "PanelPressKey", 900, 260,
                        {LabelAt("LabelAction", 173, At(40, 40, 820, 180), 1, 44.0f, 1, 1)})})}};
}

// Four panels, one per character, to pick the one whose progress goes.
ScreenEntry ProgressReset()
{
    ScreenElement templates = PanelAt(
        "PanelTemplates", At(-4000, 0, 1300, 420),
        {PanelAt("PanelCharacter", At(0, 0, 250, 410),
                 {ArtAt("Background", kDialogScreensUi + "Buttons\\button_normal.png", Fill()),
                  ArtAt("StaticArtCharacter", kDialogScreensUi + "characterselect_small_empty.png",
                        At(25, 20, 200, 200)),
                  LabelAt("LabelLevel", -1, At(10, 230, 230, 50), 1, 36.0f, 1, 1),
                  LabelAt("LabelGoldTreasures", -1, At(10, 284, 230, 50), 0, 30.0f, 1, 1),
                  LabelAt("LabelGameTime", -1, At(10, 338, 230, 50), 0, 26.0f, 1, 1),
                  // The warrior's record, for the skin to show.
                  Helps(StatsButtonAt("StatsButtonCharacter", At(10, 390, 230, 16)),
                        {{kHelpFaceDown, kHelpSelectText}})}),
         // The grid the characters are laid out in.
         ItemListAt("ItemListCharacters", 4, 1, 260.0f, 420.0f, At(260, 0, 1040, 420))});
    return {
        "ProgressReset",
        {Dim(), SafeZone({DialogPanel("PanelReset", 1160, 620,
                                      {Title(9232, 1160), GridAt("TouchItemList1", 4, 1, 260.0f,
                                                                 420.0f, At(60, 140, 1040, 420))}),
                          templates, MenuHelpBar()})}};
}

} // namespace

std::vector<ScreenEntry> DialogScreens()
{
    // What the menus' help bars say when the focus says nothing.
    const HelpLabelList selectOrBack = {{kHelpFaceDown, kHelpSelectText},
                                        {kHelpFaceRight, kHelpBackText}};
    const HelpLabelList back = {{kHelpFaceRight, kHelpBackText}};
    return {WithHelp(General(), selectOrBack),
            WithHelp(DialogScreensOptions(), {{kHelpFaceDown, kHelpSelectText},
                                              {kHelpFaceRight, kHelpBackText},
                                              {kHelpDPadLeft, kHelpChangeText}}),
            WithHelp(InGameMenu(), back),
            WithHelp(HostOptions(), back),
            WithHelp(Controls(), back),
            PressKey(),
            WithHelp(ProgressReset(), selectOrBack)};
}

std::vector<ScreenEntry> Screens()
{
    std::vector<ScreenEntry> all;
    for (auto group : {&FrontEndScreens, &MainMenuScreens, &SessionScreens, &GameScreens,
                       &VoyageScreens, &DialogScreens})
    {
        for (ScreenEntry& screen : group())
        {
            all.push_back(std::move(screen));
        }
    }
    return all;
}

} // namespace tools::sample
