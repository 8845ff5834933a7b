#pragma once
// The overworld map between destinations: session sub-state 3.
//
// The party sees a 3D map with a marker on every destination it may sail
// to. The host's first local player with a character steers a selector from
// marker to marker with the stick and confirms with button 3, which makes
// that destination the voyage's next one and leaves the map (into the level
// directly, or through the destination announce when the destination has a
// name to announce). The host broadcasts its selection and the set of
// available destinations every 11 updates; the other peers only watch, and
// until the first broadcast reaches them they show no available marker.
//
// The nineteen destinations of the map are a fixed table (Destinations()).
// A destination is available when its mask shares a bit with the state's
// availability mask, which on the host is the voyage's current-tier
// progress mask.
//
// A HostOverworldUpdate counts only when it comes from client 0 and names a
// destination of the table; anything else is refused with a log line.
//
// Main thread only; every operation that sends commands runs inside a
// front-end step.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"
#include "render/ObjectId.h"
#include "session/states/PuppetSceneView.h"
#include "session/states/StateManagerNet.h"

class Label;
class StaticArt;

class OverworldMapState : public OnlineSubState
{
public:
    static constexpr int32_t kDestinationCount = 19;
    // The countdown starts again at this value after each broadcast, so one
    // goes out every 11 updates.
    static constexpr int32_t kBroadcastCountdown = 10;
    static constexpr int32_t kBroadcastChannel = 2;
    // A stick at this length or less counts as released.
    static constexpr float kStickRelease = 0.5f;
    static constexpr float kFirstRepeatSeconds = 0.3f;
    static constexpr float kRepeatSeconds = 0.1f;
    // Confirming is ignored until the state has run this long, so the press
    // that led here cannot choose a destination as well.
    static constexpr float kConfirmDelay = 1.0f;
    static constexpr int32_t kConfirmButton = 3;
    static constexpr float kCursorUnplaced = -100.0f;
    static constexpr float kCursorRate = 10.0f;
    static constexpr float kCameraRate = 2.5f;
    // The camera follows the cursor only within these bounds of the map.
    static constexpr float kCameraMinX = -1.0f;
    static constexpr float kCameraMaxX = 7.5f;
    static constexpr float kCameraMinY = -0.2f;
    static constexpr float kCameraMaxY = 1.4f;
    static constexpr float kMarkerDepth = 0.01f;

    static constexpr const char* kScreen = "OverworldMap";
    static constexpr const char* kMapPuppet = "DATA:Puppets\\WorldMap\\OVERWORLDMAP.PUPPET";
    static constexpr const char* kSelectorPuppet =
        "DATA:Puppets\\Worldmap\\OVERWORLDMAPSELECTOR.PUPPET";
    static constexpr const char* kMarkerPuppet =
        "DATA:Puppets\\WorldMap\\OVERWORLDMAP_ZONE01_1.PUPPET";
    // On the island of a destination the data holds that the crew cannot
    // sail to yet.
    static constexpr const char* kLockPuppet = "DATA:Puppets\\WorldMap\\MapLock.puppet";
    // Why the locked islands cannot be chosen: "<next island> opens once
    // the island before it is won", under the title.
    static constexpr int32_t kTextOpensNext = 9244;
    static constexpr const char* kMusic = "event:/music/mus_row";
    static constexpr const char* kAmbience = "event:/background/bg_map_base";
    static constexpr const char* kMoveCue = "event:/ui/ui_main_roll";
    static constexpr const char* kConfirmCue = "event:/ui/ui_map_select";

    // One destination of the map.
    struct MapDestination
    {
        float x;
        float y;
        const char* file;
        int32_t title;
        uint64_t mask;
    };
    // The nineteen destinations, in map order.
    static const std::array<MapDestination, kDestinationCount>& Destinations();

    // What the state keeps of a marker on the map.
    struct Marker
    {
        float x = 0.0f;
        float y = 0.0f;
        bool available = false;
        ObjectId puppet;
        uint32_t animation = 0;
        // Whether the archive holds the destination: only such a one has
        // an island of its own, and is shown locked while not available.
        bool known = false;
        ObjectId lock;
    };

    // `owner` outlives the state. The screen and its elements are looked up
    // once here.
    explicit OverworldMapState(OnlineState* owner);
    ~OverworldMapState() override;

    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    void OnNetEvent(const NetEvent& event) override;
    bool AllowsInGameMenu() override { return true; }

    // The destination the stick points at from the current selection: the
    // nearest available one below or above it whose direction lies within
    // 89 degrees of `direction` (a unit vector), the closer match winning;
    // the selection itself when neither qualifies.
    int32_t PickNeighbour(const Vector2& direction) const;
    // The same, from any selection and availability mask; a selection
    // outside the table is given back unchanged.
    static int32_t PickNeighbour(int32_t selection, uint64_t availability,
                                 const Vector2& direction);
    // Moves the selection by the stick, with the repeat delay.
    void MoveSelection(const Vector2& stick);
    // The destination whose island the hint names as the next to open: the
    // first one the archive holds that is not available; -1 when none is.
    int32_t GetNextLocked() const;
    // Makes the selected destination the voyage's next one and leaves the
    // map; false, with nothing changed, when it is not available or its
    // template cannot be had.
    bool Confirm();
    void BroadcastSelection();

    static bool IsAvailable(int32_t index, uint64_t availability);
    int32_t GetSelection() const { return m_selection; }
    uint64_t GetAvailability() const { return m_availability; }
    const std::vector<Marker>& GetMarkers() const { return m_markers; }
    Vector2 GetCursor() const { return {m_cursorX, m_cursorY}; }
    float GetStickTimer() const { return m_stickTimer; }
    float GetTimeInState() const { return m_timeInState; }
    ObjectId GetSelector() const { return m_selector; }
    ObjectId GetAmbientCue() const { return m_ambientCue; }
    const PuppetSceneView& GetSceneView() const { return *m_view; }

private:
    void UpdateHost();
    void UpdateMarker(Marker& marker, PooledRenderBuffer& buffer, bool selected);
    // Puts the padlock on a known island while it is locked, and takes it
    // off once it is not.
    void UpdateLock(Marker& marker, PooledRenderBuffer& buffer);
    void UpdateHint();
    void SendSelector(PooledRenderBuffer& buffer, bool spawn);
    void TakeAvailability(uint64_t mask);

    int32_t m_screen = -1;
    Label* m_title = nullptr;
    Label* m_hint = nullptr;
    int32_t m_hintShown = -2;
    StaticArt* m_newGamePlus = nullptr;
    uint64_t m_availability = 0;
    int32_t m_selection = 0;
    bool m_moved = false;
    bool m_confirmed = false;
    std::unique_ptr<PuppetSceneView> m_view;
    ObjectId m_ambientCue;
    ObjectId m_selector;
    float m_cursorX = kCursorUnplaced;
    float m_cursorY = kCursorUnplaced;
    float m_stickTimer = 0.0f;
    bool m_stickHeld = false;
    std::vector<Marker> m_markers;
    float m_timeInState = 0.0f;
    int32_t m_broadcastCountdown = 0;
};
