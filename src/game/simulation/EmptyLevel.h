/*
 * Implements the destination and attack pattern interfaces with methods that do nothing or return
 * a fixed neutral value, so a simulation can call them as it would a real level. Neither class
 * holds state of its own.
 */
#pragma once
// The level a simulation plays when no level code is registered: no chunks,
// no floor, nothing to pan to, and no attack patterns. Its state is nothing
// on the wire.
#include "game/simulation/LevelInterfaces.h"

class EmptyDestination : public IDestination
{
public:
    // Answers -1 in place of a chunk index, in keeping with GetChunkCount, which stays 0.
    int32_t AddChunk(int32_t, const ChunkPlacement&) override { return -1; }
    void Update(ObjectId, RenderBuffer&, const Camera&) override {}
    void SpawnVisuals(ObjectId, RenderBuffer&, const Camera&) override {}
    void RemoveVisuals(ObjectId, RenderBuffer&) override {}
    // Writing and reading must stay empty together: a bit written here and not read by ReadState
    // would shift whatever follows in the stream.
    void WriteState(BitStreamWriter&) override {}
    void ReadState(BitStreamReader&) override {}
    void ApplyReadState() override {}
    // Returns false without writing the two outputs, so a caller must test the result before using
    // them; GetChunkX and GetChunkVelocity do the same.
    bool GetCameraAnchor(float&, float&) const override { return false; }
    float GetChunkCenterX(int32_t) const override { return 0.0f; }
    bool GetChunkX(int32_t, float&) const override { return false; }
    bool GetChunkVelocity(int32_t, Vector3&) const override { return false; }
    int32_t GetChunkCount() const override { return 0; }
    float GetLevelWidthInChunks() const override { return 0.0f; }
    float GetXOriginShift() const override { return 0.0f; }
    // One rather than zero, since a zoom of 1 is the neutral value.
    float GetCameraZoom() const override { return 1.0f; }
    float GetCameraHeight() const override { return 0.0f; }
    bool IsCompleted() const override { return false; }
    uint32_t GetSeed() const override { return 0; }
    bool AllowsRespawn() const override { return false; }
    float GetFallDamage() const override { return 0.0f; }
    void SetBlackAndWhite() override {}
    void GetDebugText(std::string&) const override {}
};

class EmptyAttackPatternManager : public IAttackPatternManager
{
public:
    void Update(ObjectId, RenderBuffer&, const Camera&) override {}
    void StopAll(ObjectId, RenderBuffer&) override {}
    void Write(BitStreamWriter&) override {}
    void Read(BitStreamReader&, uint8_t) override {}
    void ApplyRead(uint8_t) override {}
    void RemovePeer(uint8_t) override {}
    bool IsBlocking() const override { return false; }
};
