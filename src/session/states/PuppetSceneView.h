#pragma once
// One full-screen puppet animation inside the 3D scene of a screen's
// "Scene3D" element: a camera that glides towards a target, a puppet that
// plays the animations its owner asks for, and the scene's post effects.
// Everything goes out as render commands into the caller's buffer; an
// animation request and changed effects are sent together, at the next
// flush with an animation pending.
//
// Main thread only.
#include <cstdint>

#include "core/Color.h"
#include "core/Vector.h"
#include "render/ObjectId.h"

class FrontEnd;
class PooledRenderBuffer;
class Scene;

class PuppetSceneView
{
public:
    static constexpr float kCameraDistance = 4.1f;
    // Top to bottom of the screen, whatever its proportions.
    static constexpr float kFieldOfViewDegrees = 50.0f;

    // `scene` may be null (a screen without "Scene3D"): commands then go to
    // scene 0.
    PuppetSceneView(FrontEnd& frontEnd, Scene* scene, uint32_t puppetFile);

    void SetAnimation(uint32_t nameHash, int32_t playMode, float value);
    void SetCameraTarget(const Vector3& position, float rate);
    void SetBloom(float a, float b, float c, const Color& colour);
    void SetChromaticAberration(float a, float b, float c);
    void SetVignette(float a, float b, float c);
    void SetFilmGrain(float value);
    ObjectId GetSceneId() const;

    void Show(PooledRenderBuffer& buffer);
    void Update(PooledRenderBuffer& buffer);
    void Hide(PooledRenderBuffer& buffer);

    const Vector3& GetCameraPosition() const { return m_position; }
    ObjectId GetCamera() const { return m_camera; }
    ObjectId GetPuppet() const { return m_puppet; }

private:
    void Flush(PooledRenderBuffer& buffer);
    void SendCamera(PooledRenderBuffer& buffer, bool spawn);

    FrontEnd& m_frontEnd;
    Scene* m_scene;
    uint32_t m_puppetFile;
    ObjectId m_camera;
    ObjectId m_puppet;
    Vector3 m_position;
    Vector3 m_target;
    float m_rate = 2.0f;
    uint32_t m_animation;
    int32_t m_playMode = 0;
    float m_value = 0.0f;
    float m_filmGrain = 0.1f;
    Vector3 m_bloom{0.9f, 1.0f, 1.0f};
    Color m_bloomColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vector3 m_vignette{0.7f, 0.4f, 0.0f};
    Vector3 m_aberration{0.0f, 2.0f, 0.4f};
    bool m_effectsChanged = true;
};
