// The sample data's models, built as meshes here and written as model files
// with their geometry, and the longboat's scenery that shows them.
//
// Model coordinates are the world's: x along the level, y into the picture
// (away from the camera), z up. The longboat's pieces are made in its
// chunk's coordinates (x from the centre of its first column, lane n at
// depth 2n), so its scene places the hull where it was made.
#include "tools/data/Models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "formats/ModelWriter.h"
#include "tools/data/PartMakers.h"

namespace tools::sample
{
namespace
{

constexpr float kPi = 3.14159265f;

struct Vertex
{
    Vector3 position;
    Vector3 normal;
    float u = 0.0f, v = 0.0f;
};

// A mesh being built: vertices, triangles, and the sub-meshes that split the
// triangles between materials.
struct Mesh
{
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint8_t> bones; // one per vertex when skinned

    uint32_t Add(const Vertex& vertex)
    {
        vertices.push_back(vertex);
        return static_cast<uint32_t>(vertices.size() - 1);
    }
    void Triangle(uint32_t a, uint32_t b, uint32_t c) { indices.insert(indices.end(), {a, b, c}); }
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
    {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
};

formats::MaterialDesc Material(const char* texture, float r, float g, float b)
{
    formats::MaterialDesc material;
    material.textures = {{"TextureMap", texture}};
    material.colors = {{"DiffuseColor", {r, g, b, 1.0f}}};
    return material;
}

formats::SubMeshDesc Part(const Mesh& mesh, uint32_t firstIndex, uint32_t indexCount,
                          formats::MaterialDesc material)
{
    formats::SubMeshDesc part;
    part.firstVertex = 0;
    part.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    part.firstIndex = firstIndex;
    part.triangleCount = indexCount / 3;
    part.shaderPath = kModelShader;
    part.material = std::move(material);
    return part;
}

// The model file of a mesh: position, normal and texture coordinates per
// vertex, the bounding sphere around them, the parts and the bones.
std::vector<uint8_t> WriteModel(const Mesh& mesh, std::vector<formats::SubMeshDesc> parts,
                                std::vector<formats::BoneDesc> bones = {})
{
    Vector3 low(1e9f, 1e9f, 1e9f);
    Vector3 high(-1e9f, -1e9f, -1e9f);
    std::vector<float> floats;
    for (const Vertex& vertex : mesh.vertices)
    {
        const Vector3& p = vertex.position;
        low = Vector3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vector3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        floats.insert(floats.end(), {p.x, p.y, p.z, vertex.normal.x, vertex.normal.y,
                                     vertex.normal.z, vertex.u, vertex.v});
    }
    formats::ModelDesc model;
    model.version = 1;
    const Vector3 centre = (low + high) * 0.5f;
    model.center[0] = centre.x;
    model.center[1] = centre.y;
    model.center[2] = centre.z;
    model.radius = Length3(high - low) * 0.5f;
    model.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    model.declaration = {{3, 0, 0}, {3, 1, 0}, {2, 2, 0}};
    model.boneIndices = mesh.bones;
    model.subMeshes = std::move(parts);
    model.bones = std::move(bones);
    model.geometry = true;
    model.vertexBytes.resize(floats.size() * sizeof(float));
    std::memcpy(model.vertexBytes.data(), floats.data(), model.vertexBytes.size());
    model.indices = mesh.indices;
    return formats::WriteModelFile(model);
}

// Smooth normals: each vertex gets the sum of the normals of the triangles
// around it, turned to point away from `inside` (a point or, with a zero
// axis component, a line through it).
void ComputeNormals(Mesh& mesh, const Vector3& inside, const Vector3& axisMask)
{
    for (Vertex& vertex : mesh.vertices)
    {
        vertex.normal = Vector3();
    }
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        Vertex& a = mesh.vertices[mesh.indices[i]];
        Vertex& b = mesh.vertices[mesh.indices[i + 1]];
        Vertex& c = mesh.vertices[mesh.indices[i + 2]];
        Vector3 n = Cross3(b.position - a.position, c.position - a.position);
        const Vector3 out = a.position - inside;
        if (n.x * out.x * axisMask.x + n.y * out.y * axisMask.y + n.z * out.z * axisMask.z < 0.0f)
        {
            n = n * -1.0f;
        }
        a.normal = a.normal + n;
        b.normal = b.normal + n;
        c.normal = c.normal + n;
    }
    for (Vertex& vertex : mesh.vertices)
    {
        vertex.normal = Length3(vertex.normal) > 0.0f ? NormalizeVector3(vertex.normal)
                                                      : Vector3(0.0f, -1.0f, 0.0f);
    }
}

// ---- The hull -----------------------------------------------------------------

constexpr float kHullStern = kLongboatStern;
constexpr float kHullBow = kLongboatBow;
constexpr float kHullMiddleDepth = 3.0f;
constexpr float kHullBeam = 4.3f;
constexpr int32_t kHullStations = 29;
constexpr int32_t kHullRows = 6;
// The hull's own deck, a hand under the lanes' deck (at height 0).
constexpr float kHullDeckHeight = -0.05f;
// Where the row of shields along the near rail begins and ends.
constexpr float kShieldsFirst = -0.2f;
constexpr float kShieldsLast = 8.0f;

// Where the hull's skin lies at `t` along it (-1 stern, 1 bow) and `s` up
// its side (0 keel, 1 gunwale), on the near side (-1) or the far one (1).
Vector3 HullPoint(float t, float s, float side)
{
    const float x = 0.5f * (kHullStern + kHullBow) + t * 0.5f * (kHullBow - kHullStern);
    const float t8 = std::pow(t, 8.0f);
    // Bow and stern rise into tall posts; the sides run straight along the
    // deck and close in towards the posts only beyond it.
    const float keel = -1.5f + 1.3f * t8;
    const float gunwale = 0.1f + 1.6f * t8;
    const float beam = kHullBeam * std::sqrt(std::max(0.0f, 1.0f - std::pow(t, 12.0f)));
    const float width = beam * (0.55f + 0.45f * std::sin(s * kPi * 0.5f));
    return Vector3(x, kHullMiddleDepth + side * width, keel + (gunwale - keel) * s);
}

std::vector<uint8_t> Longboat()
{
    Mesh mesh;
    // Per side, a grid of stations along the boat by rows up its side.
    std::vector<uint32_t> grid[2];
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t i = 0; i < kHullStations; ++i)
        {
            const float t = -1.0f + 2.0f * static_cast<float>(i) / (kHullStations - 1);
            for (int32_t j = 0; j < kHullRows; ++j)
            {
                const float s = static_cast<float>(j) / (kHullRows - 1);
                Vertex vertex;
                vertex.position = HullPoint(t, s, side == 0 ? -1.0f : 1.0f);
                // Planks run along the hull, a texture every two metres.
                vertex.u = (vertex.position.x - kHullStern) * 0.5f;
                vertex.v = s * 1.5f;
                grid[side].push_back(mesh.Add(vertex));
            }
        }
    }
    auto at = [&](int32_t side, int32_t i, int32_t j)
    { return grid[side][static_cast<size_t>(i * kHullRows + j)]; };
    // The planking below the top row, then the painted band of the top row.
    for (int32_t band = 0; band < 2; ++band)
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            for (int32_t i = 0; i + 1 < kHullStations; ++i)
            {
                const int32_t firstRow = band == 0 ? 0 : kHullRows - 2;
                const int32_t endRow = band == 0 ? kHullRows - 2 : kHullRows - 1;
                for (int32_t j = firstRow; j < endRow; ++j)
                {
                    mesh.Quad(at(side, i, j), at(side, i + 1, j), at(side, i + 1, j + 1),
                              at(side, i, j + 1));
                }
            }
        }
    }
    // Outwards from the keel line, across the boat.
    ComputeNormals(mesh, Vector3(0.0f, kHullMiddleDepth, -1.5f), Vector3(0.0f, 1.0f, 0.2f));
    const uint32_t planking = static_cast<uint32_t>(2 * (kHullStations - 1) * (kHullRows - 2) * 6);
    const uint32_t band = static_cast<uint32_t>(mesh.indices.size()) - planking;
    // The deck: planks laid across from side to side, a hand below the
    // lanes' deck, from the stern post to the bow's. Where the lanes' deck
    // ends short of the hull's ends it is what the crew looks down on, not
    // the sea through the hull's open keel.
    std::vector<uint32_t> across[2];
    for (int32_t i = 0; i < kHullStations; ++i)
    {
        const float t = -1.0f + 2.0f * static_cast<float>(i) / (kHullStations - 1);
        const float keel = HullPoint(t, 0.0f, 1.0f).z;
        const float gunwale = HullPoint(t, 1.0f, 1.0f).z;
        const float s = std::clamp((kHullDeckHeight - keel) / (gunwale - keel), 0.0f, 1.0f);
        for (int32_t side = 0; side < 2; ++side)
        {
            Vertex vertex;
            vertex.position = HullPoint(t, s, side == 0 ? -1.0f : 1.0f);
            vertex.position.z = std::max(vertex.position.z, kHullDeckHeight);
            vertex.normal = Vector3(0.0f, 0.0f, 1.0f);
            vertex.u = (vertex.position.x - kHullStern) * 0.5f;
            vertex.v = (vertex.position.y - kHullMiddleDepth) * 0.5f;
            across[side].push_back(mesh.Add(vertex));
        }
    }
    const uint32_t deckStart = static_cast<uint32_t>(mesh.indices.size());
    for (int32_t i = 0; i + 1 < kHullStations; ++i)
    {
        mesh.Quad(across[0][i], across[0][i + 1], across[1][i + 1], across[1][i]);
    }
    const uint32_t deck = static_cast<uint32_t>(mesh.indices.size()) - deckStart;
    const char* planks = "DATA:Textures\\Ground\\planks.png";
    return WriteModel(mesh, {Part(mesh, 0, planking, Material(planks, 0.95f, 0.8f, 0.65f)),
                             Part(mesh, planking, band, Material(planks, 0.75f, 0.2f, 0.15f)),
                             Part(mesh, deckStart, deck, Material(planks, 0.7f, 0.55f, 0.4f))});
}

// ---- The shield -----------------------------------------------------------------

constexpr float kShieldRadius = 0.3f;
constexpr int32_t kShieldSegments = 20;

// A disc facing the camera (-y) with a boss in its middle, its painted face
// mapped straight onto it.
std::vector<uint8_t> Shield()
{
    Mesh mesh;
    auto vertex = [&](float x, float y, float z, const Vector3& normal)
    {
        Vertex v;
        v.position = Vector3(x, y, z);
        v.normal = normal;
        v.u = 0.5f + x / (2.0f * kShieldRadius);
        v.v = 0.5f - z / (2.0f * kShieldRadius);
        return mesh.Add(v);
    };
    const Vector3 face(0.0f, -1.0f, 0.0f);
    const float bossRadius = 0.07f;
    const uint32_t tip = vertex(0.0f, -0.09f, 0.0f, face);
    std::vector<uint32_t> rim, boss, bossFoot;
    for (int32_t k = 0; k < kShieldSegments; ++k)
    {
        const float a = 2.0f * kPi * static_cast<float>(k) / kShieldSegments;
        const float c = std::cos(a);
        const float s = std::sin(a);
        rim.push_back(vertex(kShieldRadius * c, 0.0f, kShieldRadius * s, face));
        bossFoot.push_back(vertex(bossRadius * c, 0.0f, bossRadius * s, face));
        boss.push_back(vertex(bossRadius * 0.8f * c, -0.05f, bossRadius * 0.8f * s,
                              NormalizeVector3(Vector3(c, -1.0f, s))));
    }
    for (int32_t k = 0; k < kShieldSegments; ++k)
    {
        const int32_t n = (k + 1) % kShieldSegments;
        mesh.Quad(bossFoot[k], rim[k], rim[n], bossFoot[n]);
        mesh.Quad(bossFoot[k], bossFoot[n], boss[n], boss[k]);
        mesh.Triangle(boss[k], boss[n], tip);
    }
    return WriteModel(
        mesh, {Part(mesh, 0, static_cast<uint32_t>(mesh.indices.size()),
                    Material("DATA:Textures\\Puppets\\Weapons\\Shield.png", 1.0f, 1.0f, 1.0f))});
}

// ---- The serpent ----------------------------------------------------------------

constexpr int32_t kSerpentRings = 10;
constexpr int32_t kSerpentSides = 8;
// Rings from this one up turn with the head.
constexpr int32_t kSerpentHeadRing = 6;

// A neck rising from the prow and curling forwards into a head: rings of a
// tube along a curve, tapering, the last ring closed by the snout. The rings
// below the head ring move with the neck bone, the rest with the head bone;
// both bind at rest (identity), so a bone's matrix is its move from there.
std::vector<uint8_t> Serpent()
{
    Mesh mesh;
    Vector3 spine(0.0f, 0.0f, 0.0f);
    std::vector<std::vector<uint32_t>> rings;
    for (int32_t k = 0; k < kSerpentRings; ++k)
    {
        const float f = static_cast<float>(k) / (kSerpentRings - 1);
        // From nearly upright to leaning forwards over the water.
        const float lean = (80.0f - 95.0f * f) * kPi / 180.0f;
        const Vector3 along(std::cos(lean), 0.0f, std::sin(lean));
        const Vector3 across = Cross3(Vector3(0.0f, 1.0f, 0.0f), along);
        // The head swells before the snout.
        const float radius = 0.11f - 0.05f * f + (k >= kSerpentHeadRing ? 0.03f : 0.0f) -
                             (k == kSerpentRings - 1 ? 0.04f : 0.0f);
        std::vector<uint32_t> ring;
        for (int32_t side = 0; side < kSerpentSides; ++side)
        {
            const float a = 2.0f * kPi * static_cast<float>(side) / kSerpentSides;
            Vertex vertex;
            vertex.position =
                spine + Vector3(0.0f, radius * std::cos(a), 0.0f) + across * (radius * std::sin(a));
            vertex.u = static_cast<float>(side) / kSerpentSides;
            vertex.v = f * 2.0f;
            ring.push_back(mesh.Add(vertex));
            mesh.bones.push_back(k < kSerpentHeadRing ? 0 : 1);
        }
        rings.push_back(ring);
        spine = spine + along * 0.16f;
    }
    for (int32_t k = 0; k + 1 < kSerpentRings; ++k)
    {
        for (int32_t side = 0; side < kSerpentSides; ++side)
        {
            const int32_t n = (side + 1) % kSerpentSides;
            mesh.Quad(rings[k][side], rings[k + 1][side], rings[k + 1][n], rings[k][n]);
        }
    }
    Vertex snout;
    snout.position = spine;
    snout.u = 0.5f;
    snout.v = 2.0f;
    const uint32_t tip = mesh.Add(snout);
    mesh.bones.push_back(1);
    for (int32_t side = 0; side < kSerpentSides; ++side)
    {
        mesh.Triangle(rings.back()[side], rings.back()[(side + 1) % kSerpentSides], tip);
    }
    // Outwards from the spine: each vertex's own ring centre is near enough
    // the whole neck's middle for a tube this thin.
    for (Vertex& vertex : mesh.vertices)
    {
        vertex.normal = Vector3();
    }
    for (int32_t k = 0; k < kSerpentRings; ++k)
    {
        Vector3 centre;
        for (uint32_t index : rings[k])
        {
            centre = centre + mesh.vertices[index].position;
        }
        centre = centre * (1.0f / kSerpentSides);
        for (uint32_t index : rings[k])
        {
            mesh.vertices[index].normal = NormalizeVector3(mesh.vertices[index].position - centre);
        }
    }
    mesh.vertices[tip].normal = NormalizeVector3(Vector3(1.0f, 0.0f, -0.2f));
    formats::BoneDesc neck;
    neck.name = kSerpentNeckBone;
    formats::BoneDesc head;
    head.name = kSerpentHeadBone;
    return WriteModel(mesh,
                      {Part(mesh, 0, static_cast<uint32_t>(mesh.indices.size()),
                            Material("DATA:Textures\\Ground\\planks.png", 0.55f, 0.75f, 0.4f))},
                      {neck, head});
}

// ---- The longboat's scenery -----------------------------------------------------

// ---- The banks before the fights -------------------------------------------------

// Ground before a fight's lanes: a slab whose top lies level with the
// lanes', from the front lane's edge (which it meets without a step, so
// that no seam shows between the two) out towards the camera, with faces
// down into the water at its front and at both ends. Its top and faces repeat every few metres, as
// the lanes' do.
std::vector<uint8_t> Bank(const GroundBank& bank, const char* top, const char* faces)
{
    constexpr float kTop = 0.0f;
    constexpr float kRepeat = 4.0f;
    Mesh mesh;
    // A flat face from its four corners (counter-clockwise seen from
    // outside), mapped by the two world axes along it.
    auto face = [&mesh](const std::array<Vector3, 4>& corners, const Vector3& normal, int32_t uAxis,
                        int32_t vAxis)
    {
        std::array<uint32_t, 4> at{};
        for (size_t i = 0; i < 4; ++i)
        {
            const float axes[3] = {corners[i].x, corners[i].y, corners[i].z};
            Vertex vertex;
            vertex.position = corners[i];
            vertex.normal = normal;
            vertex.u = axes[uAxis] / kRepeat;
            vertex.v = -axes[vAxis] / kRepeat;
            at[i] = mesh.Add(vertex);
        }
        mesh.Quad(at[0], at[1], at[2], at[3]);
    };
    const float l = bank.left;
    const float r = bank.right;
    const float f = bank.front;
    const float b = bank.back;
    face({Vector3(l, f, kTop), Vector3(r, f, kTop), Vector3(r, b, kTop), Vector3(l, b, kTop)},
         Vector3(0.0f, 0.0f, 1.0f), 0, 1);
    const auto topEnd = static_cast<uint32_t>(mesh.indices.size());
    face({Vector3(l, f, bank.foot), Vector3(r, f, bank.foot), Vector3(r, f, kTop),
          Vector3(l, f, kTop)},
         Vector3(0.0f, -1.0f, 0.0f), 0, 2);
    face({Vector3(l, b, bank.foot), Vector3(l, f, bank.foot), Vector3(l, f, kTop),
          Vector3(l, b, kTop)},
         Vector3(-1.0f, 0.0f, 0.0f), 1, 2);
    face({Vector3(r, f, bank.foot), Vector3(r, b, bank.foot), Vector3(r, b, kTop),
          Vector3(r, f, kTop)},
         Vector3(1.0f, 0.0f, 0.0f), 1, 2);
    const auto faceCount = static_cast<uint32_t>(mesh.indices.size()) - topEnd;
    return WriteModel(mesh, {Part(mesh, 0, topEnd, Material(top, 1.0f, 1.0f, 1.0f)),
                             Part(mesh, topEnd, faceCount, Material(faces, 1.0f, 1.0f, 1.0f))});
}

// Ground sloping from the lanes' height down into the water: its top from
// `right` (level with the lanes, meeting their end without a step) down to
// `drop` at `left`, its front face and its low end down to `foot`.
std::vector<uint8_t> Ramp(const GroundRamp& ramp, const char* top, const char* faces)
{
    constexpr float kRepeat = 4.0f;
    Mesh mesh;
    auto face = [&mesh](const std::array<Vector3, 4>& corners, const Vector3& normal, int32_t uAxis,
                        int32_t vAxis)
    {
        std::array<uint32_t, 4> at{};
        for (size_t i = 0; i < 4; ++i)
        {
            const float axes[3] = {corners[i].x, corners[i].y, corners[i].z};
            Vertex vertex;
            vertex.position = corners[i];
            vertex.normal = normal;
            vertex.u = axes[uAxis] / kRepeat;
            vertex.v = -axes[vAxis] / kRepeat;
            at[i] = mesh.Add(vertex);
        }
        mesh.Quad(at[0], at[1], at[2], at[3]);
    };
    const float l = ramp.left;
    const float r = ramp.right;
    const float f = ramp.front;
    const float b = ramp.back;
    const float slope = std::atan2(-ramp.drop, r - l);
    face({Vector3(l, f, ramp.drop), Vector3(r, f, 0.0f), Vector3(r, b, 0.0f),
          Vector3(l, b, ramp.drop)},
         Vector3(-std::sin(slope), 0.0f, std::cos(slope)), 0, 1);
    const auto topEnd = static_cast<uint32_t>(mesh.indices.size());
    face({Vector3(l, f, ramp.foot), Vector3(r, f, ramp.foot), Vector3(r, f, 0.0f),
          Vector3(l, f, ramp.drop)},
         Vector3(0.0f, -1.0f, 0.0f), 0, 2);
    face({Vector3(l, b, ramp.foot), Vector3(l, f, ramp.foot), Vector3(l, f, ramp.drop),
          Vector3(l, b, ramp.drop)},
         Vector3(-1.0f, 0.0f, 0.0f), 1, 2);
    const auto faceCount = static_cast<uint32_t>(mesh.indices.size()) - topEnd;
    return WriteModel(mesh, {Part(mesh, 0, topEnd, Material(top, 1.0f, 1.0f, 1.0f)),
                             Part(mesh, topEnd, faceCount, Material(faces, 1.0f, 1.0f, 1.0f))});
}

} // namespace

formats::SceneElementRecord SceneModel(const char* model, const Vector3& at)
{
    formats::SceneModelBody body;
    body.version = 2;
    body.model = model;
    // Opaque, and in the depth passes so that it casts shadows.
    body.spawnFlags = 6;
    return formats::SceneRecord(formats::SceneKind::Model, formats::BuildSceneModelBody(body), at);
}

std::vector<ModelEntry> Models()
{
    return {{kLongboatModel, Longboat()},
            {kShieldModel, Shield()},
            {kSerpentModel, Serpent()},
            {kIceShelfModel, Bank(kFjordIceShelf, "DATA:Textures\\Ground\\snow.png",
                                  "DATA:Textures\\Ground\\ice_face.png")},
            {kSandbankModel, Bank(kShoreSandbank, "DATA:Textures\\Ground\\sand.png",
                                  "DATA:Textures\\Ground\\rock.png")},
            {kShoreRampModel, Ramp(kShoreRamp, "DATA:Textures\\Ground\\sand.png",
                                   "DATA:Textures\\Ground\\rock.png")}};
}

formats::ProceduralFileRecord LongboatShields()
{
    using formats::ProceduralKind;
    formats::PlaceModelBody shield;
    shield.place.version = 2;
    // As the path's frames stand: the shield keeps facing the camera.
    shield.place.orientationMode = 0;
    shield.version = 2;
    shield.model = kShieldModel;
    shield.spawnFlags = 6;
    // Spread evenly from one end of the path to the other, about a metre
    // apart.
    formats::RepeatBody repeat;
    repeat.version = 2;
    repeat.spacing = 0.95f;
    repeat.mode = 1;
    repeat.keepFirst = true;
    repeat.keepLast = true;
    formats::ProceduralFileRecord file;
    file.version = 1;
    file.listVersion = 1;
    file.roots.push_back(formats::ProceduralRecord(
        ProceduralKind::Repeat, formats::BuildRepeatBody(repeat),
        {formats::ProceduralRecord(ProceduralKind::PlaceModel,
                                   formats::BuildPlaceModelBody(shield))}));
    return file;
}

std::vector<formats::SceneElementRecord> LongboatScenery()
{
    // The shields hang outside the near rail along its straight middle,
    // where the hull is as wide as they stand out: towards the posts it
    // narrows away from them.
    formats::SceneProceduralBody shields;
    shields.version = 3;
    shields.procedural = kLongboatShields;
    shields.endPosition = Vector3(kShieldsLast - kShieldsFirst, 0.0f, 0.0f);
    shields.endRotation = Vector3();
    formats::SceneElementRecord line = formats::SceneRecord(
        formats::SceneKind::Puppet, {}, Vector3(kHullStern + 0.35f, kHullMiddleDepth, 1.25f));
    formats::ScenePuppetBody puppet;
    puppet.version = 5;
    puppet.puppet = kMooringLinePuppet;
    puppet.animation = "Idle";
    line.body = formats::BuildScenePuppetBody(puppet);
    // Stood up: the puppet's up is the world's.
    line.axisMode = 0;
    return {
        SceneModel(kLongboatModel, Vector3()),
        SceneModel(kSerpentModel, Vector3(kHullBow - 0.1f, kHullMiddleDepth, 1.55f)),
        formats::SceneRecord(formats::SceneKind::Procedural,
                             formats::BuildSceneProceduralBody(shields),
                             Vector3(kShieldsFirst, kHullMiddleDepth - kHullBeam - 0.12f, -0.12f)),
        line,
    };
}

std::vector<uint8_t> LongboatSceneTree()
{
    formats::SceneFolderBody folder;
    folder.name = "Longboat";
    return formats::BuildSceneTree(formats::SceneRecord(
        formats::SceneKind::Folder, formats::BuildSceneFolderBody(folder), {}, LongboatScenery()));
}

// A short post on the stern that rocks with the swell, and a line of four
// swinging lengths hanging from its head.
PuppetEntry MooringLine()
{
    const char* rope = "DATA:Textures\\Ground\\planks.png";
    PuppetEntry p;
    p.path = kMooringLinePuppet;
    p.roles = kRoleIcon;
    p.parts = {BonePart("Post", "", 0.0f, 0.0f, 90.0f, 0.35f)};
    std::string parent = "Post";
    for (int32_t i = 1; i <= 4; ++i)
    {
        const std::string name = "Line" + std::to_string(i);
        // The first length hangs from the post's head, pointing down.
        p.parts.push_back(Swinging(
            BonePart(name, parent, i == 1 ? 0.35f : 0.22f, 0.0f, i == 1 ? 180.0f : 0.0f, 0.22f),
            1.0f, 0.04f));
        PartEntry image = ImagePart(name + "Image", name, rope, 0.11f, 0.0f, 90.0f, 0.24f, 0.4f);
        image.colour = 0xFFC8A070;
        p.parts.push_back(image);
        p.drawOrder.push_back(name + "Image");
        parent = name;
    }
    p.animations = {{"Idle",
                     0.0f,
                     {Track("Post", Channel::Turn, Ease::Smooth,
                            {K(0.0f, -9.0f), K(1.6f, 9.0f), K(3.2f, -9.0f)})}}};
    return p;
}

} // namespace tools::sample
