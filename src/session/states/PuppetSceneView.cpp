/*
 * Drives a camera and an animated puppet in a 3D scene by pushing render messages into a buffer
 * the caller supplies. The setters just store values; Show spawns the camera and puppet, Update
 * moves the camera and sends what is pending, and Hide removes both. Show must come before Update,
 * because it obtains the ids that later messages refer to. An animation hash of 0 means that no
 * request is waiting.
 */
#include "session/states/PuppetSceneView.h"

#include "core/Hash.h"
#include "core/Matrix.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Scene.h"

PuppetSceneView::PuppetSceneView(FrontEnd& frontEnd, Scene* scene, uint32_t puppetFile)
    : m_frontEnd(frontEnd), m_scene(scene), m_puppetFile(puppetFile), m_animation(HashName("Idle"))
{
}

void PuppetSceneView::SetAnimation(uint32_t nameHash, int32_t playMode, float value)
{
    m_animation = nameHash;
    m_playMode = playMode;
    m_value = value;
}

// A rate of zero or below jumps straight to the target. A positive rate leaves the position alone
// and lets Update close the gap.
void PuppetSceneView::SetCameraTarget(const Vector3& position, float rate)
{
    m_target = position;
    m_rate = rate;
    if (rate <= 0.0f)
    {
        m_position = position;
    }
}

void PuppetSceneView::SetBloom(float a, float b, float c, const Color& colour)
{
    m_bloom = Vector3(a, b, c);
    m_bloomColour = colour;
    m_effectsChanged = true;
}

void PuppetSceneView::SetChromaticAberration(float a, float b, float c)
{
    m_aberration = Vector3(a, b, c);
    m_effectsChanged = true;
}

void PuppetSceneView::SetVignette(float a, float b, float c)
{
    m_vignette = Vector3(a, b, c);
    m_effectsChanged = true;
}

void PuppetSceneView::SetFilmGrain(float value)
{
    m_filmGrain = value;
    m_effectsChanged = true;
}

ObjectId PuppetSceneView::GetSceneId() const
{
    return m_scene != nullptr ? m_scene->GetRenderId() : ObjectId();
}

// The eye sits kCameraDistance in front of m_position along z and looks at it, so moving
// m_position pans the view without turning it. Spawning stores the id that later updates use.
void PuppetSceneView::SendCamera(PooledRenderBuffer& buffer, bool spawn)
{
    const Vector3 eye(m_position.x, m_position.y, m_position.z + kCameraDistance);
    const Vector3 up(0.0f, 1.0f, 0.0f);
    if (spawn)
    {
        m_camera = buffer.PushSpawnCameraMessage(GetSceneId(), eye, m_position, up);
    }
    else
    {
        buffer.PushUpdateCameraMessage(GetSceneId(), m_camera, eye, m_position, up);
    }
}

void PuppetSceneView::Show(PooledRenderBuffer& buffer)
{
    const ObjectId scene = GetSceneId();
    buffer.PushSetContentFilterLevelMessage(scene, m_frontEnd.GetContentFilterLevel());
    buffer.PushSetPostEffectModeMessage(scene, 5);
    // Must precede the camera parameters, which need the id this call stores in m_camera.
    SendCamera(buffer, true);
    buffer.PushSetCameraParametersMessage(scene, m_camera, true, kFieldOfViewDegrees, 1.0f, 10.0f,
                                          0.0f);
    m_puppet = buffer.PushSpawnPuppetMessage(scene, m_puppetFile, Matrix::Identity,
                                             Color(1.0f, 1.0f, 1.0f, 1.0f),
                                             Color(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 6);
    // Marks the effects for sending again, as Hide clears the scene. They leave with an animation,
    // so showing the view again after Hide needs a new SetAnimation first.
    m_effectsChanged = true;
    Flush(buffer);
}

void PuppetSceneView::Update(PooledRenderBuffer& buffer)
{
    // A fixed step per call, not measured time. At rate 2 each call covers 2/60 of the remaining
    // gap: 3 units away moves 0.1, then a little less each time. A rate above 60 would overshoot
    // the target.
    const float dt = 1.0f / 60.0f;
    m_position.x += dt * (m_target.x - m_position.x) * m_rate;
    m_position.y += dt * (m_target.y - m_position.y) * m_rate;
    m_position.z += dt * (m_target.z - m_position.z) * m_rate;
    SendCamera(buffer, false);
    Flush(buffer);
}

void PuppetSceneView::Flush(PooledRenderBuffer& buffer)
{
    if (m_animation == 0)
    {
        return;
    }
    const ObjectId scene = GetSceneId();
    buffer.PushSetPuppetAnimationMessage(scene, m_puppet, m_animation,
                                         static_cast<uint32_t>(m_playMode), m_value, 0);
    // Uses up the request, so an animation is sent once and not restarted on every Update.
    m_animation = 0;
    if (m_effectsChanged)
    {
        m_effectsChanged = false;
        buffer.PushSetPostEffectBloomParametersMessage(scene, m_bloom.x, m_bloom.y, m_bloom.z,
                                                       m_bloomColour);
        buffer.PushSetPostEffectChromaticAberrationParametersMessage(
            scene, m_aberration.x, m_aberration.y, m_aberration.z);
        buffer.PushSetPostEffectVignetteParametersMessage(scene, m_vignette.x, m_vignette.y,
                                                          m_vignette.z);
        buffer.PushSetPostEffectFilmGrainParametersMessage(scene, m_filmGrain);
    }
}

void PuppetSceneView::Hide(PooledRenderBuffer& buffer)
{
    const ObjectId scene = GetSceneId();
    buffer.PushRemovePuppetMessage(scene, m_puppet);
    // Forgets the ids, so the getters no longer return objects that have been removed.
    m_puppet = ObjectId();
    buffer.PushRemoveCameraMessage(scene, m_camera);
    m_camera = ObjectId();
    buffer.PushClearAllMessage(scene);
}
