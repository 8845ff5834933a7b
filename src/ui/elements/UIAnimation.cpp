/*
 * Builds a fixed set of named animations and plays them on an element's matrix and colour. The
 * library owns the presets and hands out plain pointers; a UIAnimationPlayer holds several of them
 * and advances one clock. On each Apply it asks every animation to Evaluate itself at that time,
 * multiplying its pose and tint into the values passed in. Key times are fractions of an
 * animation's duration, so the same curve serves at any speed.
 */
#include "ui/elements/UIAnimation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/BinaryReader.h"

namespace
{

// A name's position is its preset's index in the library constructor, so the two must be changed
// together. Slot 0 is not filled there, which makes "None" yield a null animation.
constexpr const char* kPresetNames[UIAnimationLibrary::kPresetCount] = {
    "None",
    "FadeInFast",
    "FadeInSlow",
    "SlideInFromLeft",
    "SlideInFromTop",
    "SlideInFromRight",
    "SlideInFromBottom",
    "SlideInFromFront",
    "SlideInFromBack",
    "BannerTransitionIn",
    "BannerTransitionOut",
    "HelpBarTransitionIn",
    "Immediate",
    "FadeAndBlink",
    "SlamOnScreen",
    "SlamOffScreen",
    "SlamOffMedium",
    "ChatterTransitionIn",
    "SizeBump",
    "ZoomFade",
    "BounceInFromLeft",
    "BounceInFromTop",
    "BounceInFromRight",
    "BounceInFromBottom",
    "FJSlideInFromLeft",
};

// Key times 0, 0.1, ..., 1.0 for the eased slides and the bounces.
constexpr int kCurveSteps = 10;

// Dividing the step number, rather than adding 0.1 repeatedly, makes the last key land exactly on
// 1.
float StepTime(int i)
{
    return static_cast<float>(i) / static_cast<float>(kCurveSteps);
}

std::unique_ptr<UIAnimation> Fade(float duration)
{
    auto animation = std::make_unique<UIAnimation>(duration);
    // Key times run from 0 to 1 whatever the duration, as Evaluate divides the time by it.
    animation->Alpha().SetKey(0.0f, 0.0f);
    animation->Alpha().SetKey(1.0f, 1.0f);
    return animation;
}

// Eases in from `distance` units along `direction`: fast at first, settling
// with zero speed.
std::unique_ptr<UIAnimation> Slide(float duration, const Vector3& direction, float distance)
{
    auto animation = std::make_unique<UIAnimation>(duration);
    for (int i = 0; i <= kCurveSteps; ++i)
    {
        const float u = StepTime(i);
        // With a distance of 2500 the offset is 2500 at u = 0, about 732 at u = 0.5 and 0 at u =
        // 1.
        animation->Translation().SetKey(u,
                                        direction * (distance * (1.0f - std::sin(u * kPi / 2.0f))));
    }
    return animation;
}

// Starts 1.2 x 2500 units away, passes the target by 0.08 x 2500 at u = 0.8
// and settles at u = 1.
std::unique_ptr<UIAnimation> Bounce(const Vector3& direction)
{
    constexpr float kDistance = 2500.0f;
    auto animation = std::make_unique<UIAnimation>(0.3f);
    for (int i = 0; i <= kCurveSteps; ++i)
    {
        const float u = StepTime(i);
        // A parabola with its lowest point at u = 0.8. It gives 1.2 at the start, first crosses 0
        // at u = 0.6, reaches -0.08 at 0.8 and returns to 0 at 1; times 2500 that is 3000, 0, -200
        // and 0 units.
        const float offset = 2.0f * (u - 0.8f) * (u - 0.8f) - 0.08f;
        animation->Translation().SetKey(u, direction * (kDistance * offset));
    }
    return animation;
}

Vector3 Uniform(float f)
{
    return Vector3(f, f, f);
}

// Fades in while shrinking from `from` to full size.
std::unique_ptr<UIAnimation> Slam(float duration, float from)
{
    // Builds on the fade's alpha keys and only adds the scale.
    auto animation = Fade(duration);
    animation->Scale().SetKey(0.0f, Uniform(from));
    animation->Scale().SetKey(1.0f, Uniform(1.0f));
    return animation;
}

} // namespace

// Each channel starts out neutral: no movement or turn, and a factor of 1 for scale, tint and
// alpha. A preset therefore sets keys only for the channels it changes.
UIAnimation::UIAnimation(float duration)
    : m_duration(duration), m_translation(Vector3(), Vector3()), m_rotation(Vector3(), Vector3()),
      m_scale(Uniform(1.0f), Uniform(1.0f)), m_colour(Uniform(1.0f), Uniform(1.0f)),
      m_alpha(1.0f, 1.0f)
{
}

void UIAnimation::Evaluate(float t, const Vector2& pivot, Matrix& matrix, Color& colour) const
{
    // The duration must be above 0, since it is the divisor.
    const float u = t / m_duration;
    const Vector3 translation = m_translation.Evaluate(u);
    const Vector3 rotation = m_rotation.Evaluate(u);
    const Vector3 scale = m_scale.Evaluate(u);
    const Vector3 tint = m_colour.Evaluate(u);
    const float alpha = m_alpha.Evaluate(u);

    // Shifting by the pivot before and after the scaling keeps the pivot in place: with pivot x =
    // 50 and scale 2, a point at 60 becomes 10, then 20, then 70. The rotation comes after the
    // shift back, so it is not centred on the pivot.
    Matrix pose =
        Matrix44Multiply(MatrixTranslation(-pivot.x, -pivot.y, 0.0f), MatrixScalingVector(scale));
    pose = Matrix44Multiply(pose, MatrixTranslation(pivot.x, pivot.y, 0.0f));
    pose = Matrix44Multiply(pose, MatrixRotationYawPitchRoll(rotation.y, rotation.x, rotation.z));
    pose = Matrix44Multiply(pose, MatrixTranslationVector(translation));
    // The pose goes in front of the matrix passed in, so it acts in the element's own space.
    // Matrix and colour are both multiplied rather than replaced, which lets several animations
    // combine.
    matrix = Matrix44Multiply(pose, matrix);
    colour.r *= tint.x;
    colour.g *= tint.y;
    colour.b *= tint.z;
    colour.a *= alpha;
}

// A delay starts the clock below 0: a delay of 0.5 begins at -0.5. The animations are borrowed,
// must not be null and must outlive the player.
UIAnimationPlayer::UIAnimationPlayer(std::vector<const UIAnimation*> animations, float delay,
                                     const Vector2& pivot, bool mirrored)
    : m_animations(std::move(animations)), m_time(-delay), m_mirrored(mirrored), m_pivot(pivot)
{
    for (const UIAnimation* animation : m_animations)
    {
        // The longest animation decides when the player is finished.
        m_duration = std::max(m_duration, animation->GetDuration());
    }
}

void UIAnimationPlayer::Apply(float dt, Matrix& matrix, Color& colour)
{
    m_time += m_reversed ? -dt : dt;
    // Stopping the clock at the end it runs towards means that a later change of direction takes
    // effect at once. Time below 0 is kept while playing forwards, because that is the delay still
    // to pass.
    if (m_reversed && m_time < 0.0f)
    {
        m_time = 0.0f;
    }
    if (!m_reversed && m_time > m_duration)
    {
        m_time = m_duration;
    }
    for (const UIAnimation* animation : m_animations)
    {
        const float length = animation->GetDuration();
        // Clamped to each animation's own length: at time 0.3 an animation of 0.2 holds its last
        // pose while one of 0.5 goes on. During the delay this gives 0, so the first pose is
        // already applied.
        float t = std::clamp(m_time, 0.0f, length);
        if (m_mirrored)
        {
            // Mirroring runs each animation from its end to its start, so a fade in becomes a fade
            // out; the clock itself still moves forwards.
            t = length - t;
        }
        animation->Evaluate(t, m_pivot, matrix, colour);
    }
}

bool UIAnimationPlayer::IsRunning() const
{
    // Finished means at 0 when reversed, or at the full duration otherwise. A player still waiting
    // out its delay counts as running.
    return !(m_reversed && m_time <= 0.0f) && !(!m_reversed && m_time >= m_duration);
}

UIAnimationLibrary::UIAnimationLibrary()
{
    m_presets[1] = Fade(0.2f);
    m_presets[2] = Fade(3.0f);
    // The vector points to where the element starts, not to where it moves: (-1, 0, 0) begins at x
    // = -2500 and ends at 0.
    m_presets[3] = Slide(0.2f, Vector3(-1.0f, 0.0f, 0.0f), 2500.0f);
    m_presets[4] = Slide(0.2f, Vector3(0.0f, -1.0f, 0.0f), 2500.0f);
    m_presets[5] = Slide(0.2f, Vector3(1.0f, 0.0f, 0.0f), 2500.0f);
    m_presets[6] = Slide(0.2f, Vector3(0.0f, 1.0f, 0.0f), 2500.0f);
    m_presets[7] = Slide(0.2f, Vector3(0.0f, 0.0f, -1.0f), 500.0f);
    m_presets[8] = Slide(0.2f, Vector3(0.0f, 0.0f, 1.0f), 500.0f);
    // The banner transitions only take time; the element keeps its pose.
    m_presets[9] = std::make_unique<UIAnimation>(0.8f);
    m_presets[10] = std::make_unique<UIAnimation>(0.4f);
    m_presets[11] = Slide(0.2f, Vector3(0.0f, 1.0f, 0.0f), 120.0f);

    // Out of sight for the whole preset, so the element appears at its end.
    auto immediate = std::make_unique<UIAnimation>(0.1f);
    immediate->Alpha().SetKey(0.0f, 0.0f);
    immediate->Alpha().SetKey(1.0f, 0.0f);
    immediate->Translation().SetKey(0.0f, Vector3(0.0f, 2000.0f, 0.0f));
    immediate->Translation().SetKey(1.0f, Vector3(0.0f, 2000.0f, 0.0f));
    m_presets[12] = std::move(immediate);

    // Fades up during the first 0.4 of 1.5 seconds, then dips to 0.2 three times and ends fully
    // opaque. Keys 0.01 apart make each edge take 0.015 seconds, so it looks like a switch.
    auto blink = std::make_unique<UIAnimation>(1.5f);
    const std::pair<float, float> blinkKeys[] = {
        {0.0f, 0.0f},  {0.4f, 1.0f},  {0.41f, 0.2f}, {0.5f, 0.2f},  {0.51f, 1.0f},
        {0.6f, 1.0f},  {0.61f, 0.2f}, {0.7f, 0.2f},  {0.71f, 1.0f}, {0.8f, 1.0f},
        {0.81f, 0.2f}, {0.9f, 0.2f},  {0.91f, 1.0f}, {1.0f, 1.0f},
    };
    for (const auto& [u, alpha] : blinkKeys)
    {
        blink->Alpha().SetKey(u, alpha);
    }
    m_presets[13] = std::move(blink);

    // Grows from nothing, overshooting to 1.1 just before the end.
    auto slamOn = std::make_unique<UIAnimation>(0.2f);
    slamOn->Alpha().SetKey(0.0f, 0.0f);
    slamOn->Alpha().SetKey(0.3f, 1.0f);
    slamOn->Alpha().SetKey(1.0f, 1.0f);
    slamOn->Scale().SetKey(0.0f, Uniform(0.0f));
    slamOn->Scale().SetKey(0.95f, Uniform(1.1f));
    slamOn->Scale().SetKey(1.0f, Uniform(1.0f));
    m_presets[14] = std::move(slamOn);
    // These two shrink to full size while fading in, from 10 and 4 times; a mirrored or reversed
    // player turns that into growing and fading out.
    m_presets[15] = Slam(0.5f, 10.0f);
    m_presets[16] = Slam(0.3f, 4.0f);

    // Opaque and at 1.3 times its size halfway, after 0.15 seconds, then settles to full size.
    auto chatter = std::make_unique<UIAnimation>(0.3f);
    chatter->Alpha().SetKey(0.0f, 0.0f);
    chatter->Alpha().SetKey(0.5f, 1.0f);
    chatter->Alpha().SetKey(1.0f, 1.0f);
    chatter->Scale().SetKey(0.0f, Uniform(0.5f));
    chatter->Scale().SetKey(0.5f, Uniform(1.3f));
    chatter->Scale().SetKey(1.0f, Uniform(1.0f));
    m_presets[17] = std::move(chatter);

    // Has no alpha keys and begins and ends at full size, so it suits an element already on
    // screen. The peak comes early, at 0.2 x 0.3 = 0.06 seconds.
    auto bump = std::make_unique<UIAnimation>(0.3f);
    bump->Scale().SetKey(0.0f, Uniform(1.0f));
    bump->Scale().SetKey(0.2f, Uniform(1.3f));
    bump->Scale().SetKey(1.0f, Uniform(1.0f));
    m_presets[18] = std::move(bump);
    m_presets[19] = Slam(0.5f, 2.5f);

    m_presets[20] = Bounce(Vector3(-1.0f, 0.0f, 0.0f));
    m_presets[21] = Bounce(Vector3(0.0f, -1.0f, 0.0f));
    m_presets[22] = Bounce(Vector3(1.0f, 0.0f, 0.0f));
    m_presets[23] = Bounce(Vector3(0.0f, 1.0f, 0.0f));
    m_presets[24] = Slide(0.4f, Vector3(-1.0f, 0.0f, 0.0f), 2400.0f);
}

// The presets are deleted with the library, so players still holding pointers to them must be gone
// by then.
UIAnimationLibrary::~UIAnimationLibrary() = default;

const UIAnimation* UIAnimationLibrary::GetByName(BinaryReader& reader) const
{
    // The name is consumed from the reader even when no preset matches, which keeps the following
    // fields aligned.
    const std::string name = reader.ReadString();
    return Find(name);
}

const UIAnimation* UIAnimationLibrary::Find(std::string_view name) const
{
    // The comparison is exact, including case. An unknown name returns null just as "None" does,
    // so the caller cannot tell them apart.
    for (int i = 0; i < kPresetCount; ++i)
    {
        if (name == kPresetNames[i])
        {
            return m_presets[static_cast<size_t>(i)].get();
        }
    }
    return nullptr;
}

const UIAnimation* UIAnimationLibrary::Get(int index) const
{
    // Guards the array access; index 0 passes the test but still yields null, as that slot holds
    // no animation.
    if (index < 0 || index >= kPresetCount)
    {
        return nullptr;
    }
    return m_presets[static_cast<size_t>(index)].get();
}

const char* UIAnimationLibrary::GetName(int index)
{
    // Unlike Get, index 0 has a result here, the name "None".
    if (index < 0 || index >= kPresetCount)
    {
        return nullptr;
    }
    return kPresetNames[index];
}
