/*
 * Steps the floating texts by a fixed 1/60 s per update and turns their state into render
 * commands. The list calls Update on its texts; one that returns false has used up its lifetime,
 * so its render object is removed and the text dropped. A text's render object id doubles as its
 * state: while it is invalid the next Update spawns an object, otherwise Update moves or hides it.
 * Time is counted in updates, not measured, so the speed follows the update rate.
 */
#include "game/simulation/FloatingText.h"

#include <algorithm>

#include "app/loc/Localization.h"
#include "render/commands/RenderBuffer.h"

namespace
{
constexpr float kLayoutA = 2.0f;
constexpr float kLayoutB = 1.0f;
constexpr float kFinalValue = 1.0f;
constexpr float kStampDelay = 0.04f;
constexpr float kStampScale = 1.5f;
constexpr float kStampTilt = 0.2094395f;
constexpr size_t kReserved = 100;

uint32_t TextFont()
{
    const Localization* localization = Localization::Instance();
    return localization != nullptr ? localization->GetFont(FloatingTextBase::kFontSlot) : 0;
}
} // namespace

// Only the translation of the given transform is read, so a scale in it is lost too.
FloatingTextBase::FloatingTextBase(const std::string& text, const Matrix& transform, float size,
                                   const Color& color)
    : m_text(text), m_size(size), m_color(color)
{
    // Upright, facing the camera, whatever the given rotation.
    m_transform =
        Matrix(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f,
               transform.m[12] - 1.0f, transform.m[13] - 0.25f, transform.m[14] + 0.5f, 1.0f);
}

const Color& FloatingTextBase::FirstLookColor()
{
    static const Color grey(0.9607843f, 0.9607843f, 0.9607843f, 1.0f);
    return grey;
}

// At 1.125 s this gives 1 - 0.125 * 4 = 0.5.
float FloatingTextBase::FadeAlpha(float time)
{
    return 1.0f - std::clamp((time - kFadeStart) * 4.0f, 0.0f, 1.0f);
}

void FloatingTextBase::Spawn(ObjectId scene, RenderBuffer& buffer, const Matrix& transform,
                             float size, const Color& color)
{
    m_textObject = buffer.PushSpawnText3DMessage(scene, TextFont(), m_text, transform, size,
                                                 kLayoutA, kLayoutB, 1, 1, 0, color, kFinalValue);
}

void FloatingTextBase::Move(ObjectId scene, RenderBuffer& buffer, const Color& color)
{
    buffer.PushUpdateText3DPositionMessage(scene, m_textObject, m_transform, kLayoutA, kLayoutB,
                                           color, kFinalValue);
}

void FloatingTextBase::Hide(ObjectId scene, RenderBuffer& buffer)
{
    if (m_textObject.IsValid())
    {
        buffer.PushRemoveText3DMessage(scene, m_textObject);
    }
    // With the id cleared, a second Hide sends nothing and the next Update spawns afresh.
    m_textObject = ObjectId();
}

// The spawning update returns early; later ones hold the text still in grey up to 0.25 s, then
// raise it by 0.625 / 60, about 0.0104, each.
bool FloatingTextDrift::Update(ObjectId scene, RenderBuffer& buffer)
{
    m_time += kStep;
    if (!m_textObject.IsValid())
    {
        Spawn(scene, buffer, m_transform, m_size, m_color);
        return m_time < kLifetime;
    }
    Color color = m_color;
    float rise = kStep * kRiseRate;
    if (m_time <= kGreyTime)
    {
        color = FirstLookColor();
        rise = 0.0f;
    }
    if (m_time >= kFadeStart)
    {
        // Replaces the colour's own alpha rather than scaling it.
        color.a = FadeAlpha(m_time);
    }
    m_transform.m[14] += rise;
    Move(scene, buffer, color);
    return m_time < kLifetime;
}

// Three looks in turn: plain, enlarged and tilted, then plain and rising. Move carries no size, so
// a change of look needs a hide and a new spawn, which fall in successive updates.
bool FloatingTextStamp::Update(ObjectId scene, RenderBuffer& buffer)
{
    m_time += kStep;
    if (m_phase == 0)
    {
        if (!m_textObject.IsValid())
        {
            Spawn(scene, buffer, m_transform, m_size, m_color);
        }
        else if (m_time >= kStampDelay)
        {
            // Reached on the third update: 2/60 is about 0.033, 3/60 is 0.05.
            Hide(scene, buffer);
            m_phase = 1;
        }
    }
    else if (m_phase == 1)
    {
        if (!m_textObject.IsValid())
        {
            // Turns the text by 12 degrees about its local point (1, -0.5), which undoes the
            // constructor's shift in x and z, so the pivot lies at the x and z first given.
            const Matrix tilt = Matrix44Multiply(
                Matrix44Multiply(MatrixTranslation(-1.0f, 0.5f, 0.0f), MatrixRotationZ(kStampTilt)),
                Matrix44Multiply(MatrixTranslation(1.0f, -0.5f, 0.0f), m_transform));
            Spawn(scene, buffer, tilt, m_size * kStampScale, FirstLookColor());
        }
        else if (m_time >= kGreyTime)
        {
            Hide(scene, buffer);
            m_phase = 2;
        }
    }
    else
    {
        if (!m_textObject.IsValid())
        {
            Spawn(scene, buffer, m_transform, m_size, m_color);
        }
        else
        {
            Color color = m_color;
            if (m_time >= kFadeStart)
            {
                color.a = FadeAlpha(m_time);
            }
            m_transform.m[14] += kStep * kRiseRate;
            Move(scene, buffer, color);
        }
    }
    return m_time < kLifetime;
}

FloatingTextList::FloatingTextList()
{
    m_texts.reserve(kReserved);
}

void FloatingTextList::AddDrift(const std::string& text, const Matrix& transform, float size,
                                const Color& color)
{
    m_texts.push_back(std::make_unique<FloatingTextDrift>(text, transform, size, color));
}

void FloatingTextList::AddStamp(const std::string& text, const Matrix& transform, float size,
                                const Color& color)
{
    m_texts.push_back(std::make_unique<FloatingTextStamp>(text, transform, size, color));
}

void FloatingTextList::Update(ObjectId scene, RenderBuffer& buffer)
{
    size_t i = 0;
    while (i < m_texts.size())
    {
        if (m_texts[i]->Update(scene, buffer))
        {
            ++i;
            continue;
        }
        // The destructor sends no command, so the render object must be removed before the text is
        // dropped.
        m_texts[i]->Hide(scene, buffer);
        // The last text fills the hole and i stays put, so that text still gets its update in this
        // pass. The order of the list is not kept.
        m_texts[i] = std::move(m_texts.back());
        m_texts.pop_back();
    }
}

void FloatingTextList::Clear(ObjectId scene, RenderBuffer& buffer)
{
    for (auto& text : m_texts)
    {
        text->Hide(scene, buffer);
    }
    m_texts.clear();
}
