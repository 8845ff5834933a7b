#pragma once
// The short-lived 3D texts of a level: damage and healing numbers, coins,
// key messages. Each rises and fades within 1.25 s; a stamp first punches in
// as a larger tilted grey text. Each shown text is one Text3D render object.
// Texts arrive formatted and localised. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"

class RenderBuffer;

class FloatingTextBase
{
public:
    static constexpr float kStep = 1.0f / 60.0f;
    static constexpr float kLifetime = 1.25f;
    static constexpr float kGreyTime = 0.25f;
    static constexpr float kFadeStart = 1.0f;
    static constexpr float kRiseRate = 0.625f;
    static constexpr int32_t kFontSlot = 1;

    FloatingTextBase(const std::string& text, const Matrix& transform, float size,
                     const Color& color);
    virtual ~FloatingTextBase() = default;
    // True while the text stays alive.
    virtual bool Update(ObjectId scene, RenderBuffer& buffer) = 0;
    // Sends the remove command when shown.
    void Hide(ObjectId scene, RenderBuffer& buffer);

    ObjectId GetTextObject() const { return m_textObject; }
    const Matrix& GetTransform() const { return m_transform; }
    static const Color& FirstLookColor();
    // 1 before 1.0 s, then down to 0 at 1.25 s.
    static float FadeAlpha(float time);

protected:
    void Spawn(ObjectId scene, RenderBuffer& buffer, const Matrix& transform, float size,
               const Color& color);
    void Move(ObjectId scene, RenderBuffer& buffer, const Color& color);

    std::string m_text;
    float m_size;
    ObjectId m_textObject;
    Matrix m_transform;
    Color m_color;
};

class FloatingTextDrift : public FloatingTextBase
{
public:
    using FloatingTextBase::FloatingTextBase;
    bool Update(ObjectId scene, RenderBuffer& buffer) override;

private:
    float m_time = 0.0f;
};

class FloatingTextStamp : public FloatingTextBase
{
public:
    using FloatingTextBase::FloatingTextBase;
    bool Update(ObjectId scene, RenderBuffer& buffer) override;

private:
    int32_t m_phase = 0;
    float m_time = 0.0f;
};

class FloatingTextList
{
public:
    FloatingTextList();
    void AddDrift(const std::string& text, const Matrix& transform, float size, const Color& color);
    void AddStamp(const std::string& text, const Matrix& transform, float size, const Color& color);
    void Update(ObjectId scene, RenderBuffer& buffer);
    void Clear(ObjectId scene, RenderBuffer& buffer);
    int32_t GetCount() const { return static_cast<int32_t>(m_texts.size()); }

private:
    std::vector<std::unique_ptr<FloatingTextBase>> m_texts;
};
