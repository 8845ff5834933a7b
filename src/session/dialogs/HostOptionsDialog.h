/*
 * Declares a dialog whose input handling, drawing and question answers share two values: the
 * selected slot and the input id of the owner. The listeners are members, so they live exactly as
 * long as the dialog they refer to.
 */
#pragma once
// The host's view of the three player slots in an online session (dialog
// 5): kick a remote player, invite friends into an empty slot, or make a
// friends-only lobby public.
//
// Main thread only.
#include <array>
#include <cstdint>

#include "session/dialogs/GeneralDialog.h"

class Label;
class OnlineState;
class StaticArt;
class UIElement;

class HostOptionsDialog : public Dialog
{
public:
    static constexpr int32_t kTextMakePublic = 200;
    static constexpr int32_t kTextKick = 201;
    static constexpr int32_t kTextInviteCaption = 198;
    static constexpr int32_t kTextKickCaption = 199;
    // Shown for a free slot and for a player without a usable character picture.
    static constexpr const char* kEmptyPortrait =
        "DATA:UI\\Textures\\characterselect_small_empty.png";

    explicit HostOptionsDialog(FrontEnd* frontEnd);

    void Show(int32_t inputId);
    void CollectPreloads(ObjectId, PooledRenderBuffer&) override {}
    bool IsShown() const override;
    void Update(PooledRenderBuffer& buffer, const RenderThreadEventList& events) override;
    void Close() override;
    bool HandleUIEvent(UIEvent& event) override;
    void Refresh();

    int32_t GetSelectedSlot() const { return m_selected; }
    int32_t GetOwner() const { return m_owner; }

    // Receives the answer to the make-public question and acts for the device that owns the dialog
    // at that moment.
    class DialogListenerMakePublicEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerMakePublicEvent(HostOptionsDialog& owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        HostOptionsDialog& m_owner;
    };
    // Receives the answer to the kick question. It keeps no slot number of its own and uses the
    // dialog's selected row.
    class DialogListenerKickPlayerEvent : public GeneralDialogActivationListener
    {
    public:
        explicit DialogListenerKickPlayerEvent(HostOptionsDialog& owner) : m_owner(owner) {}
        void OnDialogResult(int32_t result) override;

    private:
        HostOptionsDialog& m_owner;
    };

private:
    // The elements of one slot. Row i belongs to player slot i, and a null pointer is skipped when
    // drawing.
    struct Row
    {
        UIElement* background = nullptr;
        Label* playerName = nullptr;
        Label* inviteKick = nullptr;
        StaticArt* portrait = nullptr;
    };

    OnlineState* Online() const;
    void OpenGeneral(int32_t text, GeneralDialogActivationListener* listener);

    int32_t m_screen;
    Label* m_makePublic;
    // The input id given to Show, or -1 while closed.
    int32_t m_owner = -1;
    std::array<Row, 3> m_rows;
    // Always 0 to 2, and it survives closing and reopening.
    int32_t m_selected = 0;
    DialogListenerMakePublicEvent m_makePublicListener;
    DialogListenerKickPlayerEvent m_kickListener;
};
