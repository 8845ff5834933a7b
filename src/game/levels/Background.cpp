/*
 * Builds a background's layers and optional floor plane from its template and passes spawning,
 * updates and removal on to them. The constructor only draws seeds and creates the objects;
 * SpawnVisuals fills the result objects from the scene trees, and Update then moves what is there.
 * Layers are given just the camera's target, while the floor plane gets the whole camera in its
 * updates.
 */
#include "game/levels/Background.h"

#include "core/Census.h"
#include "core/Rng.h"
#include "game/levels/BackgroundTemplate.h"
#include "game/levels/FloorPlane.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/SceneElement.h"
#include "render/Camera.h"
#include "render/commands/RenderBuffer.h"

namespace
{

int32_t FlagsModeOfGroup(int32_t group)
{
    switch (group)
    {
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return 1;
    }
}

} // namespace

// The initialisers use `record` rather than m_record because m_resultObject is declared first and
// so is set up before m_record holds a value.
BackgroundLayer::BackgroundLayer(const BackgroundLayerTemplate* record, uint32_t seed,
                                 uint32_t difficulty, uint32_t progress, uint64_t progressMask0,
                                 uint64_t progressMask1)
    : m_resultObject(std::make_unique<ProceduralResultObject>(kOrigin, kEnd, kColumnWidth,
                                                              record->flagsSwitch ? 6 : 1,
                                                              FlagsModeOfGroup(record->group))),
      m_record(record), m_seed(seed), m_difficulty(difficulty), m_progress(progress),
      m_progressMask0(progressMask0), m_progressMask1(progressMask1)
{
}

// Defined here because unique_ptr needs the complete ProceduralResultObject to delete it, and the
// header only forward-declares that type.
BackgroundLayer::~BackgroundLayer() = default;

Matrix BackgroundLayer::ComputeTransform(const Vector3& lookAt) const
{
    const Vector3& parallax = m_record->parallax;
    // Height is z in the look-at point but y in the layer's offset, so the two trade places:
    // parallax (0.5, 0.2, 1) and look-at (10, 4, 5) move the layer by (5, 1, 4).
    return Matrix44Multiply(
        m_record->transform,
        MatrixTranslation(parallax.x * lookAt.x, parallax.y * lookAt.z, parallax.z * lookAt.y));
}

void BackgroundLayer::SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Vector3& lookAt)
{
    m_resultObject->SetTransform(ComputeTransform(lookAt));
    m_resultObject->Spawn(scene, buffer);
    // The context starts from the stored seed each time, so a repeated spawn does not continue an
    // earlier random sequence.
    SceneSpawnContext context(m_seed);
    context.tint = m_record->tint;
    context.difficulty = m_difficulty;
    context.progress = m_progress;
    context.progressMask0 = m_progressMask0;
    context.progressMask1 = m_progressMask1;
    m_record->scene.Spawn(context, *m_resultObject);
    m_resultObject->Build();
}

void BackgroundLayer::Update(ObjectId scene, RenderBuffer& buffer, const Vector3& lookAt)
{
    m_resultObject->SetTransform(ComputeTransform(lookAt));
    m_resultObject->Update(scene, buffer);
}

void BackgroundLayer::RemoveVisuals(ObjectId scene, RenderBuffer& buffer)
{
    m_resultObject->RemoveRenderObjects(scene, buffer);
}

Background::Background(const BackgroundTemplate* backgroundTemplate, uint32_t seed,
                       uint32_t difficulty, uint32_t progress, uint64_t progressMask0,
                       uint64_t progressMask1)
    : m_template(backgroundTemplate)
{
    if (m_template == nullptr)
    {
        return;
    }
    CensusRun(CensusCategory::TemplateKind, TemplateType::Background);
    Rng rng(seed);
    for (const auto& record : m_template->GetLayers())
    {
        // One draw per layer in list order: a record added at the end leaves the earlier seeds as
        // they were, while one put in the middle changes those after it.
        const auto layerSeed = static_cast<uint32_t>(rng.Next());
        m_layers.push_back(std::make_unique<BackgroundLayer>(
            record.get(), layerSeed, difficulty, progress, progressMask0, progressMask1));
    }
    if (m_template->floorPlaneKind == FloorPlaneKind::Water)
    {
        m_floorPlane = std::make_unique<WaterPlane>(m_template);
    }
    else if (m_template->floorPlaneKind == FloorPlaneKind::Lava)
    {
        m_floorPlane = std::make_unique<LavaPlane>(m_template);
    }
}

Background::~Background()
{
    // Left to member order, the layers would go first, as m_layers is declared last; this makes
    // the plane go first.
    m_floorPlane.reset();
    m_layers.clear();
}

void Background::SpawnVisuals(ObjectId scene, RenderBuffer& buffer, const Camera& camera)
{
    for (const auto& layer : m_layers)
    {
        layer->SpawnVisuals(scene, buffer, camera.GetTarget());
    }
    if (m_floorPlane)
    {
        m_floorPlane->SpawnVisuals(scene, buffer);
    }
    // Without a template both values are 1, so the command is pushed in either case.
    const float blurA = m_template != nullptr ? m_template->blurValueA : 1.0f;
    const float blurB = m_template != nullptr ? m_template->blurValueB : 1.0f;
    buffer.PushSetPostEffectFjellbrandBlurMessage(scene, blurA, blurB);
}

void Background::Update(uint32_t frame, ObjectId scene, RenderBuffer& buffer, const Camera& camera)
{
    for (const auto& layer : m_layers)
    {
        layer->Update(scene, buffer, camera.GetTarget());
    }
    if (m_floorPlane)
    {
        m_floorPlane->Update(frame, scene, buffer, camera);
    }
}

void Background::RemoveVisuals(ObjectId scene, RenderBuffer& buffer)
{
    for (const auto& layer : m_layers)
    {
        layer->RemoveVisuals(scene, buffer);
    }
    if (m_floorPlane)
    {
        m_floorPlane->RemoveVisuals(scene, buffer);
    }
}

// Layers keep the progress value given to the constructor.
void Background::SetLevelProgress(float) {}
