/*
 * Renders characters and button icons as distance fields, packs them onto pages and writes the
 * font that refers to them. BuildSdfFont drives the work: it opens a renderer, collects the fields
 * by code point, places them, copies them into the pages' alpha and appends the finished files.
 * The renderer's face has one current size, which is shared state: drawing an icon's letters
 * changes it for a while and must put it back, since the metrics and later glyphs depend on it.
 * Open has to succeed before a glyph or a metric is asked for.
 */
#include "tools/SdfFontBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <stb_rect_pack.h>

#include "formats/FontWriter.h"
#include "tools/TextureGenerator.h"

namespace tools
{

// Both handles stay null until Open fills them, which is how the destructor knows what to release
// after a failed or missing Open.
struct GlyphRenderer::FreeTypeState
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace
{

// A field texel holds 128 + distance x kFieldScale / spread.
constexpr float kFieldScale = 128.0f;
// Texels left free around every glyph on a page, so that sampling one glyph
// never reads its neighbour.
constexpr int kPagePadding = 1;
// The error text in BuildSdfFont spells this number out, so the two must change together.
constexpr size_t kMaxPages = 5;

std::string FreeTypeError(const char* what, FT_Error error)
{
    // FreeType returns null here when it was built without error strings; the number is reported
    // then.
    const char* text = FT_Error_String(error);
    return std::string(what) + " failed (" +
           (text != nullptr ? text : "FreeType error " + std::to_string(error)) + ")";
}

float SdfFontBuilderLength(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// Signed distances, positive inside, in pixels.
float SdfFontBuilderRoundBox(float x, float y, float halfWidth, float halfHeight, float radius)
{
    // Folds the point into one quarter and measures from the box shrunk by the radius. With half
    // sizes of 10 and a radius of 2, the point (12, 0) gives qx 4 and qy -8, so the result is -2:
    // two pixels outside. The centre gives 10.
    const float qx = std::fabs(x) - halfWidth + radius;
    const float qy = std::fabs(y) - halfHeight + radius;
    const float outside = SdfFontBuilderLength(std::max(qx, 0.0f), std::max(qy, 0.0f));
    const float inside = std::min(std::max(qx, qy), 0.0f);
    return -(outside + inside - radius);
}

// The base is 2 x radius long. The result is negative inside: at the centre px is -radius and py
// is radius / k, which gives -radius / k. The caller takes the absolute value, so only the
// distance to the edge matters there.
float Triangle(float x, float y, float radius)
{
    // An equilateral triangle pointing up (y grows downwards here).
    const float k = std::sqrt(3.0f);
    float px = std::fabs(x) - radius;
    float py = -y + radius / k;
    // Folds points beyond the slanted side onto the base, so that one edge measurement covers all
    // three sides.
    if (px + k * py > 0.0f)
    {
        const float nx = (px - k * py) / 2.0f;
        const float ny = (-k * px - py) / 2.0f;
        px = nx;
        py = ny;
    }
    // Leaves the distance along the edge only past its ends, where the nearest point is a corner.
    px -= std::clamp(px, -2.0f * radius, 0.0f);
    const float d = SdfFontBuilderLength(px, py) * (py < 0.0f ? 1.0f : -1.0f);
    return d;
}

// With a spread of 4, distance 0 gives 128, 1 gives 160 and -4 gives 0; 4 would give 256 and is
// clamped to 255. The spread must not be zero.
uint8_t FieldValue(float distance, float spread)
{
    const float value = 128.0f + distance * kFieldScale / spread;
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

} // namespace

GlyphRenderer::GlyphRenderer() : m_ft(std::make_unique<FreeTypeState>()) {}

GlyphRenderer::~GlyphRenderer()
{
    // The face goes first: FT_Done_FreeType also destroys the library's faces, so the reverse
    // order would release it twice.
    if (m_ft->face != nullptr)
    {
        FT_Done_Face(m_ft->face);
    }
    if (m_ft->library != nullptr)
    {
        FT_Done_FreeType(m_ft->library);
    }
}

// Meant to be called once per renderer, as the handles are released only by the destructor. After
// a failure the handles made so far remain for it to clean up.
std::string GlyphRenderer::Open(const std::string& faceFile, uint32_t pixelSize, uint32_t spread)
{
    m_pixelSize = pixelSize;
    m_spread = spread;
    if (FT_Error error = FT_Init_FreeType(&m_ft->library))
    {
        return FreeTypeError("starting FreeType", error);
    }
    // The distance-field renderer's reach, in pixels on each side.
    FT_Int reach = static_cast<FT_Int>(spread);
    // The property belongs to the library's outline field renderer, so it must be set before the
    // first glyph is rendered. RenderButton relies on the same spread when it turns texels back
    // into distances.
    if (FT_Error error = FT_Property_Set(m_ft->library, "sdf", "spread", &reach))
    {
        return FreeTypeError("setting the field spread", error);
    }
    if (FT_Error error = FT_New_Face(m_ft->library, faceFile.c_str(), 0, &m_ft->face))
    {
        return FreeTypeError(("opening '" + faceFile + "'").c_str(), error);
    }
    if (FT_Error error = FT_Set_Pixel_Sizes(m_ft->face, 0, pixelSize))
    {
        return FreeTypeError("sizing the face", error);
    }
    return "";
}

float GlyphRenderer::GetLineHeight() const
{
    // FreeType metrics are in 64ths of a pixel: 2368 becomes 37. They follow the face's current
    // size.
    return std::round(static_cast<float>(m_ft->face->size->metrics.height) / 64.0f);
}

float GlyphRenderer::GetAscender() const
{
    return std::round(static_cast<float>(m_ft->face->size->metrics.ascender) / 64.0f);
}

bool GlyphRenderer::RenderCharacter(uint32_t codePoint, DistanceField& field)
{
    FT_Face face = m_ft->face;
    const FT_UInt index = FT_Get_Char_Index(face, codePoint);
    // Index 0 is the face's missing-glyph shape, which is refused rather than drawn.
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
    {
        return false;
    }
    FT_GlyphSlot slot = face->glyph;
    field = DistanceField();
    field.advance = std::round(static_cast<float>(slot->advance.x) / 64.0f);
    if (slot->outline.n_points == 0)
    {
        return true; // a blank: an advance and no texels
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_SDF) != 0)
    {
        return false;
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    field.width = bitmap.width;
    field.height = bitmap.rows;
    field.values.resize(size_t(field.width) * field.height);
    for (uint32_t y = 0; y < field.height; ++y)
    {
        // A negative pitch means the rows are stored bottom first, so the row index is flipped:
        // with 10 rows, y 0 reads row 9. The copy goes row by row because the pitch may be wider
        // than the glyph.
        const int32_t row = bitmap.pitch >= 0 ? static_cast<int32_t>(y)
                                              : static_cast<int32_t>(field.height - 1 - y);
        const uint8_t* source =
            bitmap.buffer + static_cast<ptrdiff_t>(row) * std::abs(bitmap.pitch);
        std::copy(source, source + field.width, field.values.begin() + size_t(y) * field.width);
    }
    field.left = slot->bitmap_left;
    // FreeType measures the bitmap's top upwards from the baseline. With an ascender of 30 and a
    // bitmap top of 24, the field starts 6 pixels below the line's top. The ascender is that of
    // the current size, so letters rendered at one size share a baseline.
    field.top = static_cast<int32_t>(GetAscender()) - slot->bitmap_top;
    return true;
}

// Measures each texel's distance to a body shape and to a mark, then cuts the mark out of the
// body. The field is larger than the icon by the spread on each side: a 29 pixel disc with a
// spread of 4 gives 37 x 37 texels.
DistanceField GlyphRenderer::RenderButton(const sample::ButtonGlyphEntry& button, uint32_t height)
{
    using sample::GlyphBody;
    using sample::GlyphMark;
    const float spread = static_cast<float>(m_spread);
    const float h = static_cast<float>(height);
    const float w = button.body == GlyphBody::Wide      ? std::round(h * 1.5f)
                    : button.body == GlyphBody::Pill    ? std::round(h * 1.3f)
                    : button.body == GlyphBody::WideKey ? std::round(h * 1.8f)
                                                        : h;
    const int32_t pad = static_cast<int32_t>(m_spread);
    DistanceField field;
    field.width = static_cast<uint32_t>(w) + 2 * pad;
    field.height = height + 2 * pad;
    field.values.assign(size_t(field.width) * field.height, 0);

    // The mark's letters, rendered smaller and centred on the body.
    std::vector<DistanceField> letters;
    float penX = 0.0f;
    int32_t minTop = INT32_MAX;
    int32_t maxBottom = INT32_MIN;
    std::vector<float> letterX;
    if (button.mark == GlyphMark::Text && button.text[0] != '\0')
    {
        // Truncated, and never below 8 pixels: a height of 29 gives 17.
        const uint32_t markSize = std::max<uint32_t>(8, static_cast<uint32_t>(h * 0.62f));
        FT_Set_Pixel_Sizes(m_ft->face, 0, markSize);
        for (uint32_t c : CodePointsOf(button.text))
        {
            DistanceField letter;
            // Characters without texels, a space included, are skipped along with their advance,
            // so they leave no gap between letters.
            if (RenderCharacter(c, letter) && letter.width > 0)
            {
                letterX.push_back(penX + static_cast<float>(letter.left));
                minTop = std::min(minTop, letter.top);
                maxBottom = std::max(maxBottom, letter.top + static_cast<int32_t>(letter.height));
                penX += letter.advance;
                letters.push_back(std::move(letter));
            }
        }
        // Back to the font's size: the capital measured below, the ascender and every later glyph
        // depend on it.
        FT_Set_Pixel_Sizes(m_ft->face, 0, m_pixelSize);
    }
    const float centreX = static_cast<float>(field.width) * 0.5f;
    const float centreY = static_cast<float>(field.height) * 0.5f;
    // Where the letters' block starts so that its ink is centred.
    float blockX = 0.0f;
    float blockY = 0.0f;
    if (!letters.empty())
    {
        // The spread margin is taken off so that the visible ink is centred. A letter at -3 that
        // is 20 wide, with a spread of 4, has ink from 1 to 13, so its middle is 7. Vertically the
        // margins above and below are equal and cancel out.
        const float inkLeft = letterX.front() + spread;
        const float inkRight = letterX.back() + static_cast<float>(letters.back().width) - spread;
        blockX = centreX - (inkLeft + inkRight) * 0.5f;
        blockY = centreY - static_cast<float>(minTop + maxBottom) * 0.5f;
    }

    for (uint32_t y = 0; y < field.height; ++y)
    {
        for (uint32_t x = 0; x < field.width; ++x)
        {
            // Distances are taken from texel centres, hence the half.
            const float px = static_cast<float>(x) + 0.5f - centreX;
            const float py = static_cast<float>(y) + 0.5f - centreY;
            float body = 0.0f;
            switch (button.body)
            {
            case GlyphBody::Disc:
                body = h * 0.5f - 0.5f - SdfFontBuilderLength(px, py);
                break;
            case GlyphBody::Wide:
                body = SdfFontBuilderRoundBox(px, py, w * 0.5f - 0.5f, h * 0.4f, h * 0.3f);
                break;
            case GlyphBody::Pill:
                // The radius equals the half height, which makes the ends full half circles.
                body = SdfFontBuilderRoundBox(px, py, w * 0.5f - 0.5f, h * 0.34f, h * 0.34f);
                break;
            case GlyphBody::Key:
            case GlyphBody::WideKey:
                body = SdfFontBuilderRoundBox(px, py, w * 0.5f - 0.5f, h * 0.5f - 0.5f, h * 0.16f);
                break;
            }
            // Without a mark, or away from the letters, this is the farthest outside a field can
            // express, so the body is left as it is.
            float mark = -spread;
            switch (button.mark)
            {
            case GlyphMark::Text:
                for (size_t i = 0; i < letters.size(); ++i)
                {
                    const DistanceField& letter = letters[i];
                    const int32_t lx = static_cast<int32_t>(
                        std::floor(static_cast<float>(x) - blockX - letterX[i]));
                    const int32_t ly = static_cast<int32_t>(std::floor(
                        static_cast<float>(y) - blockY - static_cast<float>(letter.top)));
                    if (lx >= 0 && ly >= 0 && lx < static_cast<int32_t>(letter.width) &&
                        ly < static_cast<int32_t>(letter.height))
                    {
                        const float value = letter.values[size_t(ly) * letter.width + size_t(lx)];
                        // The inverse of FieldValue: with a spread of 4, 160 reads as 1 pixel
                        // inside. Where letter fields overlap, the larger distance wins, which
                        // joins the letters.
                        mark = std::max(mark, (value - 128.0f) * spread / kFieldScale);
                    }
                }
                break;
            case GlyphMark::Cross:
            {
                // Turns the point by 45 degrees, then joins two bars by taking the larger
                // distance; swapping the axes gives the second bar.
                const float k = std::sqrt(0.5f);
                const float ax = (px + py) * k;
                const float ay = (py - px) * k;
                mark = std::max(SdfFontBuilderRoundBox(ax, ay, h * 0.27f, h * 0.065f, 0.0f),
                                SdfFontBuilderRoundBox(ay, ax, h * 0.27f, h * 0.065f, 0.0f));
                break;
            }
            case GlyphMark::Ring:
                // The absolute distance to a circle, taken from half the stroke width, leaves a
                // band. With h at 100, a point 25 from the centre gives 6.5 - 3 = 3.5, inside the
                // stroke. The square and the triangle use the same step.
                mark = h * 0.065f - std::fabs(SdfFontBuilderLength(px, py) - h * 0.22f);
                break;
            case GlyphMark::Square:
                mark = h * 0.065f -
                       std::fabs(SdfFontBuilderRoundBox(px, py, h * 0.2f, h * 0.2f, 0.0f));
                break;
            case GlyphMark::Triangle:
                mark = h * 0.065f - std::fabs(Triangle(px, py + h * 0.04f, h * 0.24f));
                break;
            }
            // The smaller distance keeps what is inside the body and outside the mark. With a
            // spread of 4, body 6 and mark 2 give -2, stored as 64; body 6 and mark -3 give 3,
            // stored as 224.
            field.values[size_t(y) * field.width + x] = FieldValue(std::min(body, -mark), spread);
        }
    }
    // Placed like a capital letter: centred on the cap height, one pixel of
    // room on either side.
    DistanceField capital;
    float capHeight = static_cast<float>(m_pixelSize) * 0.73f;
    // The measured height of H, less its two margins, replaces the estimate. The height test also
    // keeps the unsigned subtraction from wrapping.
    if (RenderCharacter('H', capital) && capital.height > 2 * m_spread)
    {
        capHeight = static_cast<float>(capital.height - 2 * m_spread);
    }
    // The field's margin reaches back past the pen, so the body itself starts one pixel after it;
    // the advance adds that pixel on both sides.
    field.left = 1 - pad;
    field.top = static_cast<int32_t>(
        std::lround(GetAscender() - capHeight * 0.5f - static_cast<float>(field.height) * 0.5f));
    field.advance = w + 2.0f;
    return field;
}

std::vector<uint32_t> CodePointsOf(const std::string& text)
{
    std::vector<uint32_t> out;
    size_t i = 0;
    while (i < text.size())
    {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        // The lead byte's high bits give the number of bytes that follow; -1 marks a byte that
        // cannot start a character.
        int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
        // A bad lead, or a sequence cut off by the end of the text, costs one byte only, so
        // reading resumes at the very next one.
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
        {
            ++i;
            continue;
        }
        // Keeps the lead's payload bits. For E2 82 AC two bytes follow and the mask is 0F, so c
        // goes 2, 130, 8364, which is the euro sign.
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool good = true;
        for (int k = 1; k <= extra; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            good &= (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Only the lead is dropped: in C3 41 the letter A is still read.
        if (!good)
        {
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string FontArchivePath(const std::string& name)
{
    return "Fonts\\" + name + ".font";
}

// The output grows only after packing has succeeded, but a page that fails to encode leaves the
// pages before it in place. The summary changes only on success and adds up over several fonts.
std::string BuildSdfFont(const sample::FontEntry& font, const std::vector<uint32_t>& codePoints,
                         const std::vector<sample::ButtonGlyphEntry>& buttons,
                         std::vector<DataFile>& out, FontBuildSummary& summary)
{
    GlyphRenderer renderer;
    const std::string faceFile = std::string(sample::FontFolder()) + "/" + font.faceFile;
    if (std::string problem = renderer.Open(faceFile, font.pixelSize, font.spread);
        !problem.empty())
    {
        return font.name + std::string(": ") + problem;
    }

    // Every glyph's field, by code point (so the order is fixed).
    std::map<uint32_t, DistanceField> fields;
    for (uint32_t c : codePoints)
    {
        DistanceField field;
        // Repeated code points are rendered once, and those the face lacks are left out without an
        // error.
        if (fields.count(c) == 0 && renderer.RenderCharacter(c, field))
        {
            fields.emplace(c, std::move(field));
        }
    }
    const uint32_t iconHeight = static_cast<uint32_t>(std::lround(font.pixelSize * 0.9f));
    for (const sample::ButtonGlyphEntry& button : buttons)
    {
        // An icon replaces a character of the face that has the same code point.
        fields[button.codePoint] = renderer.RenderButton(button, iconHeight);
    }

    // Pack onto pages: whatever does not fit on one page goes to the next.
    struct Placement
    {
        size_t page = 0;
        uint32_t x = 0;
        uint32_t y = 0;
    };
    std::map<uint32_t, Placement> placements;
    std::vector<uint32_t> waiting;
    for (const auto& [c, field] : fields)
    {
        // Blanks need no room on a page but stay in the map, so their advance still reaches the
        // font.
        if (field.width > 0)
        {
            waiting.push_back(c);
        }
    }
    const int pageSize = font.pageSize;
    size_t pageCount = 0;
    // Each pass fills one fresh page and carries the rest over. It ends when nothing waits, when
    // the page limit is reached, or when a pass places nothing.
    while (!waiting.empty())
    {
        if (pageCount == kMaxPages)
        {
            return font.name + std::string(": the glyphs need more than 5 pages");
        }
        // One node per texel of width lets stb_rect_pack use the exact widths instead of rounding
        // them up. The nodes must outlive the packing call.
        std::vector<stbrp_node> nodes(static_cast<size_t>(pageSize));
        stbrp_context context;
        stbrp_init_target(&context, pageSize, pageSize, nodes.data(), pageSize);
        std::vector<stbrp_rect> rects(waiting.size());
        for (size_t i = 0; i < waiting.size(); ++i)
        {
            const DistanceField& field = fields[waiting[i]];
            rects[i].id = static_cast<int>(i);
            // The padding is added on the right and bottom only, which is enough to separate
            // neighbours: a 37 texel field takes 38.
            rects[i].w = static_cast<int>(field.width) + kPagePadding;
            rects[i].h = static_cast<int>(field.height) + kPagePadding;
        }
        stbrp_pack_rects(&context, rects.data(), static_cast<int>(rects.size()));
        std::vector<uint32_t> left;
        for (const stbrp_rect& rect : rects)
        {
            // The id leads back to the code point, whatever order the rectangles are in.
            const uint32_t c = waiting[static_cast<size_t>(rect.id)];
            if (rect.was_packed)
            {
                placements[c] = {pageCount, static_cast<uint32_t>(rect.x),
                                 static_cast<uint32_t>(rect.y)};
            }
            else
            {
                left.push_back(c);
            }
        }
        // Nothing fitted on an empty page, so another pass would do no better.
        if (left.size() == waiting.size())
        {
            return font.name + std::string(": a glyph is larger than a page");
        }
        // Keeps the next page's input in code point order, so the same glyphs give the same
        // layout.
        std::sort(left.begin(), left.end());
        waiting = std::move(left);
        ++pageCount;
    }
    // A font of blanks alone still gets one page.
    pageCount = std::max<size_t>(pageCount, 1);

    std::vector<RgbaImage> pages;
    for (size_t i = 0; i < pageCount; ++i)
    {
        pages.push_back(FieldPage(font.pageSize, font.pageSize));
    }
    formats::FontWriter writer;
    writer.blendFlag = 1; // distance-field text
    writer.nominalSize = static_cast<float>(font.pixelSize);
    writer.characterSpacing = 0.0f;
    writer.lineHeight = renderer.GetLineHeight();
    writer.verticalMargin = 0.0f;
    writer.quadValue1 = 0.5f; // the outline: 128 of 255
    writer.quadValue2 = 0.0f; // softened by the shader's own pixel width
    const float size = static_cast<float>(font.pageSize);
    // The map is walked in ascending order, so the glyphs are written sorted by code point.
    for (const auto& [c, field] : fields)
    {
        formats::FontWriterGlyph glyph;
        glyph.codePoint = c;
        glyph.offsetX = static_cast<float>(field.left);
        glyph.offsetY = static_cast<float>(field.top);
        glyph.width = static_cast<float>(field.width);
        glyph.height = static_cast<float>(field.height);
        glyph.advance = field.advance;
        glyph.leftU = glyph.rightU = glyph.topV = glyph.bottomV = 0.0f;
        auto placed = placements.find(c);
        if (placed != placements.end())
        {
            const Placement& at = placed->second;
            glyph.page = static_cast<uint8_t>(at.page);
            // Texture coordinates cover the field without its padding. At x 38 on a 512 texel
            // page, a 37 wide field runs from 38 / 512 to 75 / 512.
            glyph.leftU = static_cast<float>(at.x) / size;
            glyph.topV = static_cast<float>(at.y) / size;
            glyph.rightU = static_cast<float>(at.x + field.width) / size;
            glyph.bottomV = static_cast<float>(at.y + field.height) / size;
            RgbaImage& page = pages[at.page];
            for (uint32_t y = 0; y < field.height; ++y)
            {
                for (uint32_t x = 0; x < field.width; ++x)
                {
                    // Only the alpha is written; the colour stays as FieldPage made it.
                    page.At(at.x + x, at.y + y)[3] = field.values[size_t(y) * field.width + x];
                }
            }
        }
        writer.glyphs.push_back(glyph);
    }
    for (size_t i = 0; i < pageCount; ++i)
    {
        const std::string path =
            "Fonts\\" + std::string(font.name) + "_" + std::to_string(i) + ".png";
        std::vector<uint8_t> file;
        if (std::string problem =
                EncodeTexture(pages[i], sample::TextureEncoding::Raw, false, file);
            !problem.empty())
        {
            return path + ": " + problem;
        }
        // The font names its pages with the prefix while the archive entry goes without it. The
        // order of this list must match the page index stored in each glyph.
        writer.pages.push_back("DATA:" + path);
        out.emplace_back(path, std::move(file));
    }
    // Built last, once the glyph and page lists are complete.
    out.emplace_back(FontArchivePath(font.name), writer.Build());
    summary.glyphs += fields.size();
    summary.pages += pageCount;
    return "";
}

} // namespace tools
