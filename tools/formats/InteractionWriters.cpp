/*
 * Serialises the bodies of four interaction extensions. Each starts with its version byte, which
 * decides the fields that follow; a version the builder has no layout for yields that byte alone.
 */
#include "formats/InteractionWriters.h"

#include "formats/ByteBuilder.h"

namespace formats
{

std::vector<uint8_t> BuildInventoryBody(const InventoryRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    if (record.version == 2)
    {
        // The two strikes follow each other with no count or separator, so only their order tells
        // them apart.
        out.Bytes(BuildAreaAttackDescription(record.grappleHit));
        out.Bytes(BuildAreaAttackDescription(record.grappleSlamHit));
    }
    return out.Get();
}

std::vector<uint8_t> BuildContextTargetBody(const ContextTargetRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    if (r.version > 3)
    {
        return out.Get();
    }
    out.U8(r.sameLaneOnly ? 1 : 0).F32(r.promptHeight);
    // The newer field goes in the middle, so versions differ in offsets as well as length:
    // versions 0 and 1 take 7 bytes, version 2 takes 15 and version 3 takes 19.
    if (r.version >= 3)
    {
        out.F32(r.promptDepthOffset);
    }
    out.U8(r.startsLocked ? 1 : 0);
    if (r.version >= 2)
    {
        out.F32(r.reach).I32(r.activationMode);
    }
    return out.Get();
}

std::vector<uint8_t> BuildWakeBody(const WakeRecord& r)
{
    ByteBuilder out;
    out.U8(r.version);
    if (r.version != 6)
    {
        return out.Get();
    }
    out.F32(r.duration).String(r.animation).U8(r.facingMode);
    out.F32(r.offsetX).F32(r.offsetY).F32(r.offsetZ).F32(r.heightOffset).I32(r.wakeType);
    return out.Get();
}

std::vector<uint8_t> BuildWakeTypeBody(const std::vector<std::string>& variants, uint8_t version)
{
    ByteBuilder out;
    out.U8(version);
    if (version > 1)
    {
        return out.Get();
    }
    out.I32(static_cast<int32_t>(variants.size()));
    for (const std::string& path : variants)
    {
        out.String(path);
    }
    return out.Get();
}

} // namespace formats
