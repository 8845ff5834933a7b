#pragma once
// One running attack pattern: an instance of every node of its template but
// the folders (in the template's depth-first order, so a parent comes
// before its children), the timeline it plays once with its clock, and the
// pattern's world transform (its start position, mirrored in x when it was
// started facing left).
//
// Each step resets the nodes' properties, advances the clock by 1/60 s,
// applies the timeline's tracks, passes the enabled property and the
// placement down the tree, and lets every node act. The step in which the
// clock reaches the timeline's duration ends the pattern without acting; a
// pattern with no timeline ends in its first step, so nothing can keep a
// blocking pattern alive for ever. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "game/levels/AttackPatternNodeInstance.h"
#include "render/ObjectId.h"

class AttackPatternNode;
class AttackPatternTemplate;
class AttackPatternTimeline;
class AttackPatternTrackSet;
class Camera;
class RenderBuffer;
struct SimulationContext;

class AttackPatternInstance
{
public:
    static constexpr float kStep = 1.0f / 60.0f;

    // `patternTemplate` must outlive the instance.
    AttackPatternInstance(const AttackPatternTemplate& patternTemplate, uint16_t ownerId,
                          int32_t ownerKind);
    ~AttackPatternInstance();
    AttackPatternInstance(const AttackPatternInstance&) = delete;
    AttackPatternInstance& operator=(const AttackPatternInstance&) = delete;

    // Plays the template's timeline of that name from time 0 (none when the
    // template lacks it).
    void PlayTimeline(uint32_t nameHash);
    // One step; false in the step in which the pattern has finished.
    // `context` and `camera` may be null.
    bool Update(SimulationContext* context, ObjectId scene, RenderBuffer& buffer,
                const Camera* camera);
    // Removes what every node shows; the nodes stay.
    void Stop(SimulationContext* context, ObjectId scene, RenderBuffer& buffer);

    void SetWorldTransform(const Matrix& world) { m_world = world; }
    const Matrix& GetWorldTransform() const { return m_world; }
    void SetFacing(bool facing) { m_facing = facing; }
    bool GetFacing() const { return m_facing; }
    const AttackPatternTemplate& GetTemplate() const { return m_template; }
    const AttackPatternTimeline* GetTimeline() const { return m_timeline; }
    float GetTime() const { return m_time; }
    uint16_t GetOwnerId() const { return m_ownerId; }
    int32_t GetOwnerKind() const { return m_ownerKind; }
    const std::vector<std::unique_ptr<AttackPatternNodeInstance>>& GetNodes() const
    {
        return m_nodes;
    }
    // The instance of a node, or null (folders and foreign nodes).
    AttackPatternNodeInstance* FindInstance(const AttackPatternNode* node) const;

private:
    struct Driven
    {
        AttackPatternNodeInstance* instance;
        const AttackPatternTrackSet* tracks;
    };

    std::vector<std::unique_ptr<AttackPatternNodeInstance>> m_nodes;
    // Node -> index into m_nodes, sorted by node for lookups.
    std::vector<std::pair<const AttackPatternNode*, size_t>> m_index;
    // The timeline's track sets of nodes that have an instance.
    std::vector<Driven> m_driven;
    const AttackPatternTemplate& m_template;
    bool m_facing = true;
    Matrix m_world;
    uint16_t m_ownerId;
    int32_t m_ownerKind;
    const AttackPatternTimeline* m_timeline = nullptr;
    float m_time = 0.0f;
};
