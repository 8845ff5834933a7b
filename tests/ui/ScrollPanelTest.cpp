// Scroll panels: following the focus, hiding what lies outside the window,
// driving the scroll bars found by id, clipping, and the life of removed
// items.
#include "ui/elements/ScrollPanel.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "UITestKit.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/ScrollBar.h"

namespace
{

using namespace uitest;
using formats::UIElementDesc;
using formats::UIType;

// A screen with a 500 x 300 scroll panel (id 1, clipping) whose vertical
// bar is element 2 and whose horizontal bar id names a button (3).
struct ScrollWorld
{
    ScrollWorld()
    {
        formats::UIScreenDesc desc;
        UIElementDesc panel =
            formats::MakeUIElement(UIType::ScrollPanel, 1, "ScrollPanel", 100, 100, 500, 300);
        panel.scrollPanel = {true, 3, 2};
        UIElementDesc bar =
            formats::MakeUIElement(UIType::ScrollBar, 2, "ScrollBar", 620, 100, 20, 300);
        desc.elements = {panel, bar, formats::MakeUIButton(3, "ButtonBack", kTextBack)};
        screen = kit.LoadScreen(desc);
        scroll = static_cast<ScrollPanel*>(screen->FindById(1));
        bar2 = static_cast<ScrollBar*>(screen->FindById(2));
    }
    // Ten 100-high rows at y = 0, 100, ..., 900 with ids 10..19.
    void Fill()
    {
        for (int i = 0; i < 10; ++i)
        {
            auto row = std::make_unique<Button>();
            row->SetId(10 + i);
            row->SetWidth(400.0f);
            row->SetHeight(100.0f);
            scroll->AddItem(Vector2(0.0f, 100.0f * static_cast<float>(i)), std::move(row));
        }
    }
    void Focus(int32_t id)
    {
        screen->SetFocus(screen->FindById(id));
        kit.Frame(*screen);
    }
    std::vector<int32_t> VisibleRows() const
    {
        std::vector<int32_t> ids;
        for (const auto& item : scroll->GetItems())
        {
            if (item.element->IsVisible())
            {
                ids.push_back(item.element->GetId());
            }
        }
        return ids;
    }

    UIKit kit;
    std::unique_ptr<UIScreen> screen;
    ScrollPanel* scroll = nullptr;
    ScrollBar* bar2 = nullptr;
};

TEST(ScrollPanelFollow, TheFocusedRowStaysInViewAndRowsOutsideAreHidden)
{
    ScrollWorld w;
    w.Fill();
    w.screen->Show(kAspect, 1.0f);
    w.kit.Frame(*w.screen); // the rows' sizes are those of the last layout
    w.Focus(15);
    w.kit.Frame(*w.screen);
    EXPECT_FLOAT_EQ(w.scroll->GetScrollY(), 300.0f);
    EXPECT_FLOAT_EQ(w.scroll->GetContentHeight(), 1000.0f);
    // Rows from y - scroll = -100 (its bottom on the window's top) to 200.
    EXPECT_EQ(w.VisibleRows(), (std::vector<int32_t>{12, 13, 14, 15}));
    EXPECT_FLOAT_EQ(w.bar2->GetStart(), 0.3f);
    EXPECT_FLOAT_EQ(w.bar2->GetEnd(), 0.6f);

    w.Focus(10);
    w.kit.Frame(*w.screen);
    EXPECT_FLOAT_EQ(w.scroll->GetScrollY(), 0.0f);
    EXPECT_EQ(w.VisibleRows(), (std::vector<int32_t>{10, 11, 12}));

    // Down to the last row: the scroll stops where the content ends.
    w.Focus(19);
    w.kit.Frame(*w.screen);
    EXPECT_FLOAT_EQ(w.scroll->GetScrollY(), 700.0f);
    EXPECT_FLOAT_EQ(w.bar2->GetEnd(), 1.0f);
}

TEST(ScrollPanelFollow, ShortContentKeepsTheScrollAtZeroAndBarsLinkOnlyToScrollBars)
{
    ScrollWorld w;
    EXPECT_EQ(w.scroll->GetVerticalBar(), w.bar2);
    EXPECT_EQ(w.scroll->GetHorizontalBar(), nullptr); // id 3 is a button
    for (int i = 0; i < 2; ++i)
    {
        auto row = std::make_unique<Button>();
        row->SetId(10 + i);
        w.scroll->AddItem(Vector2(0.0f, 100.0f * static_cast<float>(i)), std::move(row));
    }
    w.screen->Show(kAspect, 1.0f);
    w.kit.Frame(*w.screen);
    w.Focus(11);
    w.kit.Frame(*w.screen);
    EXPECT_FLOAT_EQ(w.scroll->GetScrollY(), 0.0f);
    EXPECT_FLOAT_EQ(w.bar2->GetStart(), 0.0f);
    EXPECT_FLOAT_EQ(w.bar2->GetEnd(), 1.0f);

    // Without items: 0 / 0 counts as 0, the window over no content as all.
    w.scroll->Clear();
    w.kit.Frame(*w.screen);
    EXPECT_FLOAT_EQ(w.bar2->GetStart(), 0.0f);
    EXPECT_FLOAT_EQ(w.bar2->GetEnd(), 1.0f);
}

TEST(ScrollPanelItems, ClearedRowsStayDrawnUntilTheNextSyncAndHidingDeletesThem)
{
    ScrollWorld w;
    w.Fill();
    w.screen->Show(kAspect, 1.0f);
    SentCommands first = w.kit.Frame(*w.screen);
    // The rows in the window and the back button.
    EXPECT_EQ(first.Count("SpawnButtonMessage"), 4);
    EXPECT_EQ(first.Count("SpawnScissorMessage"), 2);
    w.kit.Frame(*w.screen);

    w.scroll->Clear();
    EXPECT_TRUE(w.scroll->GetItems().empty());
    EXPECT_EQ(w.screen->FindById(12), nullptr);
    SentCommands next = w.kit.Frame(*w.screen);
    EXPECT_EQ(next.Count("RemoveButtonMessage"), 3); // the rows still drawn
    // Between the scissors, before anything else of the panel.
    const std::vector<size_t> removes = next.IndicesOf("RemoveButtonMessage");
    const std::vector<size_t> scissorUpdates = next.IndicesOf("UpdateScissorMessage");
    ASSERT_EQ(scissorUpdates.size(), 1u);
    EXPECT_GT(removes.front(), scissorUpdates.front());

    w.Fill();
    w.kit.Frame(*w.screen);
    w.kit.Frame(*w.screen);
    w.screen->Hide();
    while (!w.screen->IsHidden())
    {
        w.kit.Frame(*w.screen);
    }
    // The screen manager despawns a hidden screen: the scroll panel goes
    // empty.
    w.screen->Despawn(w.kit.Fresh());
    const SentCommands despawned = w.kit.Sent();
    EXPECT_EQ(despawned.Count("RemoveScissorMessage"), 2);
    EXPECT_EQ(despawned.Count("RemoveButtonMessage"), 4); // three rows and the back button
    EXPECT_TRUE(w.scroll->GetItems().empty());
}

TEST(ScrollPanelItems, ACopyHasTheSettingsButNoItems)
{
    ScrollWorld w;
    w.Fill();
    std::unique_ptr<UIElement> copy = w.scroll->Clone();
    ScrollPanel& c = dynamic_cast<ScrollPanel&>(*copy);
    EXPECT_TRUE(c.GetItems().empty());
    EXPECT_TRUE(c.IsClipping());
    EXPECT_EQ(c.GetVerticalBar(), w.bar2);
    EXPECT_EQ(c.GetHorizontalBarId(), 3);
    EXPECT_EQ(w.scroll->CountElements(), 11);
    EXPECT_EQ(w.scroll->GetMaxId(0), 19);
}

} // namespace
