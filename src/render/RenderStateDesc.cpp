/*
 * Loads a pipeline-state request from its stored form and brings its fields into range. Read keeps
 * the raw file values, Normalized returns a canonical copy without touching the original, and
 * Apply hands the record on as it stands.
 */
#include "render/RenderStateDesc.h"

#include "core/BinaryReader.h"
#include "render/RenderInterfaceBase.h"

bool RenderStateDesc::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version < 0 || version > 1)
    {
        return false;
    }
    // Filled aside and copied over only after the failure check, so a short record leaves this
    // object's fields as they were.
    RenderStateDesc read;
    read.blendEnable = reader.ReadByte();
    read.srcBlend = reader.ReadInt32();
    read.destBlend = reader.ReadInt32();
    read.depthTest = reader.ReadByte();
    read.depthWrite = reader.ReadByte();
    read.cullMode = reader.ReadInt32();
    if (reader.Failed())
    {
        return false;
    }
    *this = read;
    return true;
}

namespace
{

int32_t NormalizeSwitch(int32_t value)
{
    // Keep (0) and on (1) pass through; a file byte of 7 becomes 2.
    return value == RenderStateDesc::kKeep || value == RenderStateDesc::kOn ? value
                                                                            : RenderStateDesc::kOff;
}

int32_t NormalizeFactor(int32_t value)
{
    if (value == RenderStateDesc::kKeepFactor ||
        (value >= kBlendZero && value <= kBlendInvSrc1Alpha))
    {
        return value;
    }
    return kBlendOne;
}

int32_t NormalizeCull(int32_t value)
{
    // 0 is in range, so a keep request survives; 4 or -1 becomes 1, no culling.
    return value >= 0 && value <= 3 ? value : 1;
}

} // namespace

RenderStateDesc RenderStateDesc::Normalized() const
{
    RenderStateDesc result;
    result.blendEnable = NormalizeSwitch(blendEnable);
    result.depthTest = NormalizeSwitch(depthTest);
    result.depthWrite = NormalizeSwitch(depthWrite);
    result.srcBlend = NormalizeFactor(srcBlend);
    result.destBlend = NormalizeFactor(destBlend);
    result.cullMode = NormalizeCull(cullMode);
    return result;
}

void RenderStateDesc::Apply(RenderInterfaceBase& renderInterface) const
{
    renderInterface.SetRenderState(*this);
}
