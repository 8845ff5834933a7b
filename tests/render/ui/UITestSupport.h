#pragma once
// Shared pieces of the render UI tests: a resource manager whose textures and
// fonts are marked ready by hand and which counts requests, a skin that logs
// every call, an element that logs its frame calls, and a renderer context
// on the recording backend with stand-in shaders.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RenderTestSupport.h"
#include "render/scene/RenderModules.h"
#include "render/ui/RenderThread.h"
#include "render/ui/RenderUIElement.h"
#include "resources/ResourceObject.h"

class QuadBatch;

namespace uitest
{

// Resources by type and id, created on first request (never loaded: tests
// mark them Ready). Textures and fonts are real classes; other types are
// refused unless a maker is registered.
class UIResources : public ResourceRequester
{
public:
    using Maker = std::unique_ptr<ResourceObject> (*)(uint32_t filenameId);

    ResourceObject* GetResource(ResourceType type, uint32_t filenameId) override;
    void RequestLoad(ResourceObject* /*resource*/) override {}
    // As the manager does it: the data goes, the object stays.
    void ReleaseResource(ResourceObject* resource, bool /*fromBatches*/) override
    {
        resource->UnloadData();
        resource->SetLoadState(ResourceLoadState::Unloaded);
    }
    int32_t GetCurrentStackLevel() const override { return 0; }

    static uint32_t IdOf(const char* path);
    // The resource of the path (created on first ask), marked Ready.
    ResourceObject* Ready(ResourceType type, const char* path);
    // How often the id was asked for under the type.
    int Requests(ResourceType type, uint32_t filenameId) const;

    std::map<ResourceType, Maker> makers;
    // Given to the textures and fonts it makes (null: none), so that a font
    // read from a file finds its pages here.
    EngineModules* engine = nullptr;

private:
    std::map<std::pair<ResourceType, uint32_t>, std::unique_ptr<ResourceObject>> m_objects;
    std::map<std::pair<ResourceType, uint32_t>, int> m_requests;
};

// Logs each drawing call as "<Operation> <first value>".
class RecordingSkin : public UISkin
{
public:
    explicit RecordingSkin(std::vector<std::string>* log) : m_log(log) {}

    void CollectPreloads(ObjectId, RenderBuffer&) override { Add("CollectPreloads"); }
    void DrawButton(RenderModules&, const Matrix&, QuadBatch&, const char* text, const Matrix&,
                    float, float, const Color&, bool, bool, int32_t) override
    {
        Add("Button " + std::string(text));
    }
    void DrawStatsButton(RenderModules&, const Matrix&, QuadBatch&, const char* text,
                         const float stats[4], int32_t fifth, const Matrix&, float, float,
                         const Color&, bool, bool, int32_t) override
    {
        Add("StatsButton " + std::string(text) + " " + std::to_string(int(stats[0])) + " " +
            std::to_string(fifth));
    }
    void DrawTextBox(RenderModules&, const Matrix&, QuadBatch&, const char* text, const Matrix&,
                     FontResource* font, float, float, float, int32_t, int32_t, const Color&,
                     int32_t, int32_t) override
    {
        Add("TextBox " + std::string(text) + (font != nullptr ? " font" : " nofont"));
    }
    void DrawSelectionBox(RenderModules&, const Matrix&, QuadBatch&, const char* text,
                          const Matrix&, float, float, const Color&, bool, bool, int32_t) override
    {
        Add("SelectionBox " + std::string(text));
    }
    void DrawSlider(RenderModules&, const Matrix&, QuadBatch&, const char* text, float,
                    const Matrix&, float, float, const Color&, bool, bool, int32_t) override
    {
        Add("Slider " + std::string(text));
    }
    void DrawProgressBar(RenderModules&, const Matrix&, QuadBatch&, float progress, const Matrix&,
                         float, float, const Color&, bool, bool, int32_t) override
    {
        Add("ProgressBar " + std::to_string(progress));
    }
    void DrawLoadingIcon(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                         const Color&, int32_t) override
    {
        Add("LoadingIcon");
    }
    void DrawPanel(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                   const Color&, int32_t) override
    {
        Add("Panel");
    }
    void DrawHelpButtonBar(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                           const Color&, const std::vector<HelpButtonEntry>& entries) override
    {
        std::string line = "HelpButtonBar";
        for (const HelpButtonEntry& entry : entries)
        {
            line += " " + std::to_string(entry.buttonId) + ":" + entry.text;
        }
        Add(line);
    }
    void DrawJoystick(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                      const Vector2&, float, float, bool touched, const Vector2&) override
    {
        Add(touched ? "Joystick touched" : "Joystick");
    }
    void SetTime(float seconds) override { time = seconds; }
    void DrawScrollBar(RenderModules&, const Matrix&, QuadBatch&, const Matrix&, float, float,
                       float, float, const Color&, bool) override
    {
        Add("ScrollBar");
    }

    float time = -1.0f;

private:
    void Add(const std::string& line) { m_log->push_back(line); }
    std::vector<std::string>* m_log;
};

// An element of any type that logs its frame calls as "<name> <call>" and
// adds one quad when drawn; it notes the quads the batch held as its draw
// began and the scissor stack depth, so tests see flushes and clipping.
class LoggingElement : public RenderUIElement
{
public:
    LoggingElement(std::string name, RenderUIType type, std::vector<std::string>* log)
        : m_name(std::move(name)), m_type(type), m_log(log)
    {
    }
    ~LoggingElement() override { m_log->push_back(m_name + " deleted"); }

    RenderUIType GetType() const override { return m_type; }
    void Update(float dt) override { m_log->push_back(m_name + " update " + std::to_string(dt)); }
    void RenderOffscreen(RenderModules&, Camera&) override
    {
        m_log->push_back(m_name + " offscreen");
    }
    void Draw(RenderModules& modules, RenderUIDrawContext& context) override;
    void EndFrame(RenderModules&) override { m_log->push_back(m_name + " endframe"); }
    void Release(RenderModules&, RenderUIDrawContext&) override
    {
        m_log->push_back(m_name + " release");
    }

    // Quads in the batch when the last draw began, and the device's state
    // then. An element standing for a 3D scene leaves depth testing and
    // writing on, as a scene's draw does.
    size_t quadsBefore = 0;
    size_t scissorDepth = 0;
    RenderStateDesc stateAtDraw;
    RasterMode rasterAtDraw = kRasterNoScissor;

private:
    std::string m_name;
    RenderUIType m_type;
    std::vector<std::string>* m_log;
};

// A renderer context on the recording backend over UIResources, with
// stand-in shaders (all ready) for the quad batch and the blit.
struct UIWorld
{
    explicit UIWorld(int32_t windowWidth = 1280, int32_t windowHeight = 720);

    // One render step: update, prepare, draw (with the blit), end.
    void Frame(float dt = 0.0f, float elapsed = 0.0f);
    // Installs a RecordingSkin logging into `log`.
    RecordingSkin& UseRecordingSkin();
    // Adds a logging element under the handle with the priority.
    LoggingElement& AddLogging(uint32_t handle, const std::string& name, int32_t priority,
                               RenderUIType type = kRenderUIButton);
    // The UI quads added since the last flush, across all layers.
    size_t PendingQuads() const;

    // First, so that elements deleted with the context can still log.
    std::vector<std::string> log;
    rendertest::DeviceFixture fixture;
    UIResources resources;
    EngineModules engine;
    std::unique_ptr<RenderModules> modules;
    rendertest::FakeShaderSource shaders;
    std::unique_ptr<RenderThread> thread;
    RenderThreadEventList events;
};

// A placement at (x, y) in UI units.
Matrix At(float x, float y);

} // namespace uitest
