// The sprites the screens show: the rune that turns in the loading screen's
// corner while a state loads. A UI sprite's unit square fills its element.
#include "formats/SpriteWriter.h"
#include "tools/data/SampleData.h"

namespace tools::sample
{

std::vector<SpriteFileEntry> UISprites()
{
    constexpr float kTurn = 6.2831853f;
    formats::SpriteFrameDesc frame;
    frame.texture = "DATA:UI\\Textures\\loading_shield.png";
    constexpr int32_t kQuadNode = 1;
    formats::SpriteNodeDesc rune = formats::MakeSpriteNode(
        kQuadNode, "Rune", formats::SpriteKind::Quad({frame}, formats::ConstantCurve(0)));
    // One turn every two seconds, against the loading icon's.
    rune.angle = formats::CurveRecord<float>({{0.0f, 0.0f}, {2.0f, -kTurn}});
    formats::SpriteFileDesc file;
    file.sets = {formats::MakeSpriteNodeSet("Turn", {rune}, {}, 2.0f)};
    return {{"DATA:Sprites\\UI\\LoadingRune.sprite", formats::SpriteWriter::File(file)}};
}

} // namespace tools::sample
