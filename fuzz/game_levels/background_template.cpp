// ".background" files over arbitrary bytes, with their scene element trees:
// the reader never reads past the data, and whatever it read is spawned,
// moved with the camera, asked for its entities and preloads, and removed.
// The loader answers every procedural and entity reference with a fixture,
// so that the procedural and entity kinds run too.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "formats/ProceduralWriter.h"
#include "game/levels/Background.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/FloorPlane.h"
#include "game/objects/EntityTemplate.h"
#include "game/procedural/ProceduralTemplate.h"
#include "render/Camera.h"
#include "support/CountingRenderBuffer.h"
#include "support/FuzzCheck.h"
#include "support/GameTestKit.h"

namespace fjfuzz_game_levels_background_template
{

namespace
{

template <class T> std::unique_ptr<T> FromBytes(const std::vector<uint8_t>& bytes)
{
    auto loaded = std::make_unique<T>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader none;
    loaded->Load(reader, none);
    return loaded;
}

// Any procedural reference: an image at the path's end; any entity reference:
// a local entity, or a replicated one for odd ids.
class FixtureLoader : public ITemplateLoader
{
public:
    FixtureLoader()
    {
        formats::PlaceImageBody image;
        image.image = "DATA:Textures\\Fuzz.png";
        formats::ProceduralFileRecord file;
        file.roots = {formats::ProceduralRecord(
            formats::ProceduralKind::OnlyAtEnd, formats::BuildVersionOnlyBody(),
            {formats::ProceduralRecord(formats::ProceduralKind::PlaceImage,
                                       formats::BuildPlaceImageBody(image))})};
        m_procedural = FromBytes<ProceduralTemplate>(formats::BuildProceduralFile(file));
        formats::EntityRecord local;
        local.replicationMode = 0;
        m_local = FromBytes<EntityTemplate>(formats::BuildEntityFile(local));
        formats::EntityRecord replicated;
        replicated.replicationMode = 1;
        m_replicated = FromBytes<EntityTemplate>(formats::BuildEntityFile(replicated));
    }
    GameTemplate* GetTemplate(int32_t type, uint32_t id) override
    {
        if (id == 0)
        {
            return nullptr;
        }
        if (type == TemplateType::Procedural)
        {
            return m_procedural.get();
        }
        if (type == TemplateType::Entity)
        {
            return (id & 1u) != 0 ? m_replicated.get() : m_local.get();
        }
        return nullptr;
    }
    void GetAll(int32_t, std::vector<GameTemplate*>&) override {}

private:
    std::unique_ptr<ProceduralTemplate> m_procedural;
    std::unique_ptr<EntityTemplate> m_local;
    std::unique_ptr<EntityTemplate> m_replicated;
};

} // namespace

FJ_FUZZ_TARGET(game_levels_background_template)
{
    // Image grids are capped per element, not per tree; a small file keeps
    // the number of images a run may add within reach.
    if (size > 1 << 13)
    {
        return 0;
    }
    static FixtureLoader loader;
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    BackgroundTemplate background;
    background.Load(reader, loader);
    fjtest::FuzzCheck(stream.GetPosition() <= static_cast<int32_t>(size));
    if (reader.Failed())
    {
        return 0;
    }
    fjtest::CountingBuffer buffer;
    background.CollectPreloads(ObjectId(1), buffer, nullptr);

    Background running(&background, 5, 3, 2, 0x5, 0xF0F0F0F0F0F0F0F0ull);
    Camera camera;
    camera.SetTarget(Vector3(3.7f, 1.0f, -0.3f));
    running.SpawnVisuals(ObjectId(1), buffer, camera);
    for (uint32_t frame = 299998; frame < 300002; ++frame)
    {
        camera.SetTarget(Vector3(static_cast<float>(frame % 7) - 3.0f, 1.0f, 2.0f));
        running.Update(frame, ObjectId(1), buffer, camera);
    }
    if (IFloorPlane* plane = running.GetFloorPlane())
    {
        plane->GetWaveHeight(2.5f, 0.5f);
    }
    for (const auto& layer : background.GetLayers())
    {
        for (const bool host : {false, true})
        {
            SceneSpawnContext context(11);
            context.host = host;
            std::vector<EntityPlacement> placements;
            layer->scene.CollectEntities(context, placements);
            for (const EntityPlacement& placement : placements)
            {
                fjtest::FuzzCheck(placement.entityTemplate != nullptr);
            }
        }
    }
    running.RemoveVisuals(ObjectId(1), buffer);
    return 0;
}

} // namespace fjfuzz_game_levels_background_template
