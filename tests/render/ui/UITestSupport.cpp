/*
 * Gives render UI tests a resource store filled on demand, an element that records the state it is
 * drawn under, and a world that wires both to a renderer. UIWorld points its engine at the store
 * and the fixture's device, then builds the modules and the render thread over them; Frame drives
 * that thread through one step. Elements and skin append to the world's one log, so a test can
 * read the order of calls across them.
 */
#include "UITestSupport.h"

#include "core/ConsoleFileSystem.h"
#include "render/QuadBatch.h"
#include "render/RenderInterface.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

namespace uitest
{

ResourceObject* UIResources::GetResource(ResourceType type, uint32_t filenameId)
{
    if (filenameId == 0)
    {
        return nullptr;
    }
    const auto key = std::make_pair(type, filenameId);
    // Counted before the type is looked at, so a refused type still counts; id 0 has returned
    // already and does not.
    ++m_requests[key];
    // A refused type leaves a null entry here, so a maker registered later is tried on the next
    // request.
    std::unique_ptr<ResourceObject>& object = m_objects[key];
    if (!object)
    {
        if (type == ResourceType::Texture)
        {
            object = std::make_unique<TextureResource>(engine, filenameId, 0);
        }
        else if (type == ResourceType::Font)
        {
            object = std::make_unique<FontResource>(engine, filenameId, 0);
        }
        else if (auto maker = makers.find(type); maker != makers.end())
        {
            object = maker->second(filenameId);
        }
    }
    return object.get();
}

uint32_t UIResources::IdOf(const char* path)
{
    uint32_t id = 0;
    return GetFilenameId(id, path);
}

ResourceObject* UIResources::Ready(ResourceType type, const char* path)
{
    const auto key = std::make_pair(type, IdOf(path));
    ResourceObject* object = GetResource(type, key.second);
    --m_requests[key]; // the test's own ask does not count
    if (object != nullptr)
    {
        object->SetLoadState(ResourceLoadState::Ready);
    }
    return object;
}

int UIResources::Requests(ResourceType type, uint32_t filenameId) const
{
    // Looks up with find, since operator[] would insert an entry and cannot be used in a const
    // method.
    const auto found = m_requests.find(std::make_pair(type, filenameId));
    return found == m_requests.end() ? 0 : found->second;
}

void LoggingElement::Draw(RenderModules& modules, RenderUIDrawContext& context)
{
    m_log->push_back(m_name + " draw");
    QuadBatch& batch = *context.quadBatch;
    // Four vertices make a quad. Read before this element adds its own, so 0 means nothing
    // transparent was waiting.
    quadsBefore = batch.GetTransparentList().GetVertices().size() / 4;
    scissorDepth = modules.Device()->GetScissorStack().size();
    stateAtDraw = modules.Device()->GetCurrentState();
    rasterAtDraw = modules.Device()->GetCurrentRasterMode();
    // Comes after the state was noted, so stateAtDraw shows what the element was given, not what
    // it leaves behind.
    if (m_type == kRenderUI3DScene)
    {
        modules.Device()->SetDepthStencilState(RenderStateDesc::kOn, RenderStateDesc::kOn,
                                               kStencilKeep);
    }
    batch.AddQuad(nullptr, Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0),
                  Vector3(0, 0, 1), Vector2(), Vector2(), Vector2(), Vector2(), Color(1, 1, 1, 1),
                  Color(), 1.0f, 0, 0.5f, 0.0f);
}

UIWorld::UIWorld(int32_t windowWidth, int32_t windowHeight)
{
    fixture.platform.windowWidth = windowWidth;
    fixture.platform.windowHeight = windowHeight;
    fixture.window.SetClientSize(windowWidth, windowHeight);
    fixture.Create();
    engine.resourceManager = &resources;
    engine.renderInterface = fixture.device.get();
    modules = std::make_unique<RenderModules>(&engine);
    thread = std::make_unique<RenderThread>(modules.get(), &shaders);
}

void UIWorld::Frame(float dt, float elapsed)
{
    thread->UpdateUIElements(dt, elapsed);
    thread->PrepareFrame(events);
    thread->DrawFrame();
    thread->EndFrame();
}

RecordingSkin& UIWorld::UseRecordingSkin()
{
    auto skin = std::make_unique<RecordingSkin>(&log);
    // Taken before the move; the skin stays at the same heap address, so the reference holds while
    // the thread keeps it.
    RecordingSkin& result = *skin;
    thread->SetSkin(std::move(skin));
    return result;
}

LoggingElement& UIWorld::AddLogging(uint32_t handle, const std::string& name, int32_t priority,
                                    RenderUIType type)
{
    auto element = std::make_unique<LoggingElement>(name, type, &log);
    element->SetPriority(priority);
    return static_cast<LoggingElement&>(
        *thread->AddUIElement(ObjectId(handle), std::move(element)));
}

size_t UIWorld::PendingQuads() const
{
    QuadBatch* batch = thread->GetQuadBatch();
    if (batch == nullptr)
    {
        return 0;
    }
    return (batch->GetTransparentList().GetVertices().size() +
            batch->GetOpaqueList().GetVertices().size() +
            batch->GetDistortList().GetVertices().size()) /
           4;
}

Matrix At(float x, float y)
{
    return MatrixTranslation(x, y, 0.0f);
}

} // namespace uitest
