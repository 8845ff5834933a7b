/*
 * Draws menu controls as textured quads and laid-out text into the caller's QuadBatch. The draw
 * functions that take RenderModules call EnsureResources first, which requests the textures and
 * the font once; after that each part checks that its own resources have loaded and is left out
 * until they have. Controls are composed from shared pieces: a selection frame, a caption and a
 * bar. Geometry is laid out in element space, from 0, 0 to width, height, and the transform places
 * it. The quad corners and their texture coordinates run in the same order around the quad, so
 * they must be changed together.
 */
#include "game/skin/GameSkin.h"

#include <algorithm>
#include <string>

#include "app/loc/StringPool.h"
#include "core/ConsoleFileSystem.h"
#include "render/QuadBatch.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/RenderBuffer.h"
#include "render/scene/RenderModules.h"
#include "resources/FontResource.h"
#include "resources/TextureResource.h"

namespace
{

// The value every skin quad passes after its colours, and the two extra
// shader values after the blend type.
constexpr float kQuadValue = 1.0f;
constexpr float kQuadExtraY = 0.5f;
constexpr float kQuadExtraZ = 0.0f;
constexpr int32_t kBlendTransparent = 0;
constexpr int32_t kBlendOpaque = 3;

bool IsReady(ResourceObject* resource)
{
    // A null pointer counts as not ready, so callers need just this one test before they
    // dereference.
    return resource != nullptr && resource->IsReady();
}

Color WithAlpha(const Color& color, float alpha)
{
    // Lets a control keep a fixed palette colour while still fading with the alpha its caller
    // passes.
    return Color(color.r, color.g, color.b, alpha);
}

// The element's facing: the third row of its matrix.
Vector3 NormalOf(const Matrix& transform)
{
    // Taken as it stands and not normalised, so a scaling transform also scales the normal.
    return Vector3(transform.m[8], transform.m[9], transform.m[10]);
}

// A texture coordinate put through the texture's own coordinate transform
// (atlas entries live in a rectangle of a larger texture).
Vector2 TextureUV(TextureResource& texture, float u, float v)
{
    return TransformCoord2D(Vector2(u, v), texture.GetUVTransform());
}

// One quad of the element-space points `corners` (in order around it) with
// untransformed texture coordinates `uv`.
void AddElementQuad(QuadBatch& batch, TextureResource& texture, const Matrix& transform,
                    const Vector2 (&corners)[4], const Vector2 (&uv)[4], const Color& color,
                    int32_t blend)
{
    Vector3 p[4];
    Vector2 t[4];
    for (int i = 0; i < 4; ++i)
    {
        // The points are flat, at depth 0 in element space; any depth or tilt comes from the
        // transform.
        p[i] = TransformCoord(Vector3(corners[i].x, corners[i].y, 0.0f), transform);
        t[i] = TextureUV(texture, uv[i].x, uv[i].y);
    }
    batch.AddQuad(texture.GetShaderResourceView(), p[0], p[1], p[2], p[3], NormalOf(transform),
                  t[0], t[1], t[2], t[3], color, Color::TransparentBlack, kQuadValue, blend,
                  kQuadExtraY, kQuadExtraZ);
}

// Not a number counts as 0; everything else is clamped to 0..1.
float ClampFraction(float value)
{
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

} // namespace

// Just the font's id is kept here; the font itself is requested in EnsureResources, once there are
// modules to ask.
GameSkin::GameSkin(const StringPool& strings) : m_fontId(strings.GetFont(1)) {}

void GameSkin::CollectPreloads(ObjectId batchId, RenderBuffer& buffer)
{
    // The font and the kEmptyPath texture are announced ahead of drawing; the other textures wait
    // for the first EnsureResources that finds a resource manager.
    buffer.PushPreloadResourceMessage(batchId, m_fontId, static_cast<int32_t>(ResourceType::Font));
    buffer.PushPreloadResourceMessage(batchId, FilenameIdOf(kEmptyPath),
                                      static_cast<int32_t>(ResourceType::Texture));
}

void GameSkin::EnsureResources(RenderModules& modules)
{
    // Returning without setting the flag when there is no resource manager yet lets a later draw
    // try again.
    if (m_resourcesRequested || modules.Resources() == nullptr)
    {
        return;
    }
    auto texture = [&modules](const char* path) {
        return RequestResourceOf<TextureResource>(modules, ResourceType::Texture,
                                                  FilenameIdOf(path));
    };
    m_selectionFrame = texture(kSelectionFramePath);
    m_loadingShield = texture(kLoadingShieldPath);
    m_empty = texture(kEmptyPath);
    m_scrollThumb = texture(kScrollThumbPath);
    m_scrollTrack = texture(kScrollTrackPath);
    m_bar = texture(kBarPath);
    m_barBackground = texture(kBarBackgroundPath);
    m_font = RequestResourceOf<FontResource>(modules, ResourceType::Font, m_fontId);
    // Set once all requests are made, so later draws skip the lookups. A request that gave null is
    // not repeated; the parts that need it stay undrawn.
    m_resourcesRequested = true;
}

const Vector2* GameSkin::FullTextureUV(CachedCorners& corners, TextureResource& texture)
{
    // The transformed corners are computed once and then reused, so each cache must stay with one
    // texture, and the first call must come after that texture has loaded, because its coordinate
    // transform is read here. The order is (0, 0), (1, 0), (1, 1), (0, 1).
    if (!corners.valid)
    {
        corners.uv[0] = TextureUV(texture, 0, 0);
        corners.uv[1] = TextureUV(texture, 1, 0);
        corners.uv[2] = TextureUV(texture, 1, 1);
        corners.uv[3] = TextureUV(texture, 0, 1);
        corners.valid = true;
    }
    return corners.uv;
}

void GameSkin::DrawSelectionFrame(QuadBatch& batch, const Matrix& transform, float width,
                                  float height, const Color& color, bool selected, bool enabled)
{
    // A frame without area has nothing to show (and catches not-a-number
    // sizes before they reach the batch).
    if (!selected || !IsReady(m_selectionFrame) || !(width > 0.0f) || !(height > 0.0f))
    {
        return;
    }
    // Fixed caps with a stretched middle; too narrow for both caps, they
    // meet in the middle and the middle vanishes.
    float x1 = kFrameCapWidth;
    float x2 = width - kFrameCapWidth;
    if (x2 < x1)
    {
        // With both cuts at the centre the middle quad has no width and each cap is squeezed to
        // half the frame.
        x1 = x2 = width * 0.5f;
    }
    // Only the alpha of the caller's colour is used; the tint itself depends on enabled alone.
    const Color frameColor = WithAlpha(enabled ? Color::White : Color::Gray, color.a);
    TextureResource& texture = *m_selectionFrame;
    // The left cap shows the left half of the texture, u from 0 to 0.5.
    AddElementQuad(batch, texture, transform, {{0, 0}, {x1, 0}, {x1, height}, {0, height}},
                   {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}, frameColor, kBlendTransparent);
    // Both sides of the middle sample u = 0.5, so the texture's centre column is stretched over
    // any width without distorting the caps.
    AddElementQuad(batch, texture, transform, {{x1, 0}, {x2, 0}, {x2, height}, {x1, height}},
                   {{0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {0.5f, 1}}, frameColor, kBlendTransparent);
    AddElementQuad(batch, texture, transform, {{x2, 0}, {width, 0}, {width, height}, {x2, height}},
                   {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}}, frameColor, kBlendTransparent);
}

void GameSkin::DrawCaption(QuadBatch& batch, const char* text, const Matrix& transform, float width,
                           float height, const Color& color, bool selected, bool enabled)
{
    if (!IsReady(m_font))
    {
        return;
    }
    // Disabled is tested first, so a control that is both selected and disabled gets the disabled
    // colour.
    const Color& base = !enabled ? kCaptionDisabled : selected ? kCaptionSelected : kCaptionEnabled;
    Matrix shifted = transform;
    // Changes the translation of a copy, so the shift is applied after the element's own scale and
    // rotation, and the frame drawn with the original matrix stays put.
    shifted.m[13] += kCaptionShiftY;
    // A null text is drawn as an empty one. The letter size follows the control's height, while
    // width and height bound the layout.
    m_font->DrawText(text != nullptr ? text : "", shifted, kCaptionSizeOfHeight * height, width,
                     height, 1, 1, WithAlpha(base, color.a), Color::TransparentBlack, kQuadValue,
                     batch);
}

std::string GameSkin::HelpBarText(const std::vector<HelpButtonEntry>& entries)
{
    std::string text;
    for (const HelpButtonEntry& entry : entries)
    {
        const char escape = IconCharacterOfButton(entry.buttonId);
        // A button without an icon character drops its whole entry, text included.
        if (escape == 0)
        {
            continue;
        }
        // Testing the text so far, not the entry's index, keeps a skipped first entry from leaving
        // a gap at the front.
        if (!text.empty())
        {
            text += "    ";
        }
        // The literal is a backslash and the letter b, not a backspace. An icon character A with
        // the text Select gives \bA Select.
        text += std::string("\\b") + escape + " " + entry.text;
    }
    return text;
}

void GameSkin::DrawHelpButtonBar(RenderModules& modules, const Matrix&, QuadBatch& batch,
                                 const Matrix& transform, float width, float height,
                                 const Color& color, const std::vector<HelpButtonEntry>& entries)
{
    EnsureResources(modules);
    if (entries.empty() || !IsReady(m_font) || !(width > 0.0f) || !(height > 0.0f))
    {
        return;
    }
    const std::string text = HelpBarText(entries);
    m_font->DrawText(text.c_str(), transform, kHelpBarSizeOfHeight * height, width, height, 0, 1,
                     WithAlpha(kCaptionSelected, color.a), Color::TransparentBlack, kQuadValue,
                     batch);
}

void GameSkin::DrawBar(QuadBatch& batch, float value, const Matrix& transform, float width,
                       float height)
{
    // The bar waits for both textures, so a fill never shows without its background while loading.
    if (!IsReady(m_bar) || !IsReady(m_barBackground))
    {
        return;
    }
    const Vector3 normal = NormalOf(transform);

    // Too small for an inset part: that part is left out rather than drawn
    // inside out.
    const float backRight = width - kBarBackgroundInset;
    const float backBottom = height - kBarBackgroundInset;
    // Holds only if width and height each exceed twice the inset; a not-a-number size fails the
    // comparison too.
    if (backRight > kBarBackgroundInset && backBottom > kBarBackgroundInset)
    {
        const Vector2* uv = FullTextureUV(m_barBackgroundCorners, *m_barBackground);
        const float l = kBarBackgroundInset;
        const float t = kBarBackgroundInset;
        batch.AddQuad(m_barBackground->GetShaderResourceView(),
                      TransformCoord(Vector3(l, t, 0), transform),
                      TransformCoord(Vector3(backRight, t, 0), transform),
                      TransformCoord(Vector3(backRight, backBottom, 0), transform),
                      TransformCoord(Vector3(l, backBottom, 0), transform), normal, uv[0], uv[1],
                      uv[2], uv[3], Color::White, Color::TransparentBlack, kQuadValue,
                      kBlendTransparent, kQuadExtraY, kQuadExtraZ);
    }

    const float t = ClampFraction(value);
    const float fillRight = width - kBarFillInset;
    const float fillBottom = height - kBarFillInset;
    // A value of 0 leaves just the background. The negated comparisons also turn away sizes that
    // are not a number.
    if (!(t > 0.0f) || !(fillRight > kBarFillInset) || !(fillBottom > kBarFillInset))
    {
        return;
    }
    // The fill ends at t of the way along the inner edges, and its texture
    // is cut there rather than squeezed.
    const Vector2* uv = FullTextureUV(m_barCorners, *m_bar);
    const Vector3 topLeft = TransformCoord(Vector3(kBarFillInset, kBarFillInset, 0), transform);
    const Vector3 topRight = TransformCoord(Vector3(fillRight, kBarFillInset, 0), transform);
    const Vector3 bottomRight = TransformCoord(Vector3(fillRight, fillBottom, 0), transform);
    const Vector3 bottomLeft = TransformCoord(Vector3(kBarFillInset, fillBottom, 0), transform);
    // At t = 0.25 the right edge lies a quarter of the way from left to right and the texture is
    // cut at the same quarter, so the picture keeps its scale as the bar fills. The top and bottom
    // edges are interpolated separately, each from its own left end.
    batch.AddQuad(m_bar->GetShaderResourceView(), topLeft, LerpVector3(topLeft, topRight, t),
                  LerpVector3(bottomLeft, bottomRight, t), bottomLeft, normal, uv[0],
                  LerpVector2(uv[0], uv[1], t), LerpVector2(uv[3], uv[2], t), uv[3], Color::White,
                  Color::TransparentBlack, kQuadValue, kBlendTransparent, kQuadExtraY, kQuadExtraZ);
}

void GameSkin::DrawLengthwise(QuadBatch& batch, TextureResource& texture, const Matrix& transform,
                              float x, float y, float w, float h, const Color& color,
                              bool horizontal)
{
    // The scroll thumb can arrive here with no length or a negative one, when its end is not past
    // its start; it is then not drawn.
    if (!(w > 0.0f) || !(h > 0.0f))
    {
        return;
    }
    // Only a fully opaque colour lets the middle skip blending; the two caps are blended whatever
    // the alpha.
    const int32_t middleBlend = color.a == 1.0f ? kBlendOpaque : kBlendTransparent;
    // Laid out along the bar and across it. A horizontal bar turns the
    // texture a quarter, so its top lies along the bar's left end.
    const float length = horizontal ? w : h;
    const float across = horizontal ? h : w;
    // Maps a distance along the bar and one across it to element space, so the loop below serves
    // both orientations.
    auto at = [&](float along, float side)
    { return horizontal ? Vector2(x + along, y + side) : Vector2(x + side, y + along); };
    // Caps as long as half the bar's thickness; on a bar shorter than that
    // they meet in the middle instead of overlapping.
    const float cap = std::min(length, across) * 0.5f;
    // A bar 100 long and 10 across has caps of 5 and stops 0, 5, 95, 100. One 6 long and 10 across
    // has caps of 3 and stops 0, 3, 3, 6, which leaves the middle empty.
    const float stops[4] = {0.0f, cap, length - cap, length};
    const float vs[4] = {0.0f, kScrollSplitTop, kScrollSplitBottom, 1.0f};
    for (int part = 0; part < 3; ++part)
    {
        const float a0 = stops[part];
        const float a1 = stops[part + 1];
        // Texture v runs along the bar and u across it. The split values keep the caps' share of
        // the texture fixed, so only the middle part stretches with the length.
        AddElementQuad(batch, texture, transform,
                       {at(a0, 0), at(a0, across), at(a1, across), at(a1, 0)},
                       {{0, vs[part]}, {1, vs[part]}, {1, vs[part + 1]}, {0, vs[part + 1]}}, color,
                       part == 1 ? middleBlend : kBlendTransparent);
    }
}

void GameSkin::DrawButton(RenderModules& modules, const Matrix&, QuadBatch& batch, const char* text,
                          const Matrix& transform, float width, float height, const Color& color,
                          bool selected, bool enabled, int32_t style)
{
    EnsureResources(modules);
    DrawSelectionFrame(batch, transform, width, height, color, selected, enabled);
    // Any other style gets the selection frame alone, without a caption.
    if (style == 0)
    {
        DrawCaption(batch, text, transform, width, height, color, selected, enabled);
    }
}

void GameSkin::DrawTextBox(RenderModules& modules, const Matrix&, QuadBatch& batch,
                           const char* text, const Matrix& transform, FontResource* font,
                           float textSize, float width, float height, int32_t horizontalAlignment,
                           int32_t verticalAlignment, const Color& color, int32_t selected, int32_t)
{
    EnsureResources(modules);
    DrawSelectionFrame(batch, transform, width, height, color, selected != 0, true);
    // The box's own font is drawn with only once it has loaded too: a font
    // still loading has no glyphs to lay out.
    if (!IsReady(m_font) || !IsReady(font))
    {
        return;
    }
    // Unlike a caption, the text takes the caller's colour whole, not just its alpha, and also the
    // caller's size and alignment.
    font->DrawText(text != nullptr ? text : "", transform, textSize, width, height,
                   horizontalAlignment, verticalAlignment, color, Color::TransparentBlack,
                   kQuadValue, batch);
}

void GameSkin::DrawSelectionBox(RenderModules& modules, const Matrix&, QuadBatch& batch,
                                const char* text, const Matrix& transform, float width,
                                float height, const Color& color, bool selected, bool enabled,
                                int32_t)
{
    EnsureResources(modules);
    DrawSelectionFrame(batch, transform, width, height, color, selected, enabled);
    DrawCaption(batch, text, transform, width, height, color, selected, enabled);
}

void GameSkin::DrawSlider(RenderModules& modules, const Matrix&, QuadBatch& batch, const char* text,
                          float value, const Matrix& transform, float width, float height,
                          const Color& color, bool selected, bool enabled, int32_t)
{
    EnsureResources(modules);
    // Pieces are added from back to front: frame, bar, then the caption over the bar.
    DrawSelectionFrame(batch, transform, width, height, color, selected, enabled);
    DrawBar(batch, value, transform, width, height);
    DrawCaption(batch, text, transform, width, height, color, selected, enabled);
}

void GameSkin::DrawProgressBar(RenderModules& modules, const Matrix&, QuadBatch& batch,
                               float progress, const Matrix& transform, float width, float height,
                               const Color& color, bool selected, bool enabled, int32_t)
{
    EnsureResources(modules);
    DrawSelectionFrame(batch, transform, width, height, color, selected, enabled);
    DrawBar(batch, progress, transform, width, height);
}

void GameSkin::DrawLoadingIcon(RenderModules& modules, const Matrix&, QuadBatch& batch,
                               const Matrix& transform, float width, float height,
                               const Color& color, int32_t)
{
    EnsureResources(modules);
    if (!IsReady(m_loadingShield))
    {
        return;
    }
    // Turned about the rectangle's centre, then placed.
    const float halfW = width * 0.5f;
    const float halfH = height * 0.5f;
    // Matrices apply from left to right: the centre moves to the origin, the turn follows, and the
    // next product moves the centre back. Without the first move the icon would swing around its
    // top left corner. The angle is a constant speed times m_time.
    Matrix spin = Matrix44Multiply(MatrixTranslation(-halfW, -halfH, 0.0f),
                                   MatrixRotationZ(kLoadingShieldSpin * m_time));
    spin = Matrix44Multiply(spin, MatrixTranslation(halfW, halfH, 0.0f));
    spin = Matrix44Multiply(spin, transform);
    const Vector2* uv = FullTextureUV(m_shieldCorners, *m_loadingShield);
    // The corners go through the spin matrix, which already contains the transform, but the normal
    // is the fixed z axis and does not follow the element's facing.
    batch.AddQuad(
        m_loadingShield->GetShaderResourceView(), TransformCoord(Vector3(0, 0, 0), spin),
        TransformCoord(Vector3(width, 0, 0), spin), TransformCoord(Vector3(width, height, 0), spin),
        TransformCoord(Vector3(0, height, 0), spin), Vector3(0, 0, 1), uv[0], uv[1], uv[2], uv[3],
        color, Color::TransparentBlack, kQuadValue, kBlendTransparent, kQuadExtraY, kQuadExtraZ);
}

void GameSkin::DrawScrollBar(RenderModules& modules, const Matrix&, QuadBatch& batch,
                             const Matrix& transform, float width, float height, float start,
                             float end, const Color& color, bool horizontal)
{
    EnsureResources(modules);
    if (!IsReady(m_scrollThumb) || !IsReady(m_scrollTrack))
    {
        return;
    }
    // Everything in view: no bar at all.
    if (!(start > 0.0f) && !(end < 1.0f))
    {
        return;
    }
    // Clamped after the visibility test, so a view scrolled past its start, say -0.1 to 0.8, still
    // shows a bar, with the thumb at the very beginning.
    start = ClampFraction(start);
    end = ClampFraction(end);
    // The track keeps its own colours at full opacity; the caller's colour affects just the thumb.
    DrawLengthwise(batch, *m_scrollTrack, transform, 0.0f, 0.0f, width, height, Color::White,
                   horizontal);

    Matrix lifted = transform;
    // Moves the thumb along z in a copy of the matrix, so it does not share the track's depth.
    lifted.m[14] += kScrollThumbLift;
    // Shading leaves the alpha alone, so an opaque thumb still gets the unblended middle in
    // DrawLengthwise.
    const Color thumbColor(color.r * kScrollThumbShade, color.g * kScrollThumbShade,
                           color.b * kScrollThumbShade, color.a);
    constexpr float inset = kScrollThumbInset;
    float x, y, w, h;
    if (horizontal)
    {
        // Start and end are fractions of the length between the insets. With an inset of 2 and a
        // width of 104, start 0.25 and end 0.75 give x = 27 and w = 77 - 27 = 50.
        x = (width - 2 * inset) * start + inset;
        y = inset;
        w = ((width - 2 * inset) * end + inset) - x;
        h = height - 2 * inset;
    }
    else
    {
        x = inset;
        // The same computation with the height, the fractions running down the bar.
        y = (height - 2 * inset) * start + inset;
        w = width - 2 * inset;
        h = ((height - 2 * inset) * end + inset) - y;
    }
    DrawLengthwise(batch, *m_scrollThumb, lifted, x, y, w, h, thumbColor, horizontal);
}
