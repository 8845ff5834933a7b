/*
 * Turns a puppet's serialized physics record into owned elements, materials and animations, and
 * answers lookups on them. Read drives the work: it checks the version, empties the old content,
 * hands the element and material part to ReadTwoDElements and reads the animations itself.
 * Elements take two passes, an object for each known type id first and its own record later,
 * because the ids are stored together ahead of the materials. Hard failures travel in the reader's
 * failed state, which Read checks between the stages.
 */
#include "animation/physics/PuppetPhysicsDefinition.h"

#include "animation/physics/PhysicsBodyElements.h"
#include "animation/physics/PhysicsJointElements.h"
#include "animation/physics/PuppetLinkElements.h"
#include "animation/physics/VerletElements.h"
#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/Hash.h"

namespace
{

// The smallest records: a version byte (material, animation, element).
constexpr int64_t kMinRecordBytes = 1;

void ReadMaterial(BinaryReader& reader, PhysicsMaterial& material)
{
    if (ReadKindVersion(reader, PhysicsMaterial::kMaxVersion) < 0)
    {
        return;
    }
    // The name is not kept, but it has to be consumed so that the next read starts at the density.
    reader.ReadString();
    material.density = reader.ReadSingle();
    material.restitution = reader.ReadSingle();
    material.friction = reader.ReadSingle();
}

void ReadAnimation(BinaryReader& reader, PhysicsAnimation& animation)
{
    if (ReadKindVersion(reader, PhysicsAnimation::kMaxVersion) < 0)
    {
        return;
    }
    animation.nameHash = HashName(reader.ReadString().c_str());
    animation.length = reader.ReadSingle();
    animation.mode = static_cast<PhysicsAnimationMode>(reader.ReadInt32());
}

} // namespace

std::unique_ptr<TwoDElement> CreateTwoDElement(int32_t typeId)
{
    // The enum has a fixed int32 underlying type, so casting any id from the file is well defined.
    // An id with no case, such as 9 or 200, falls out of the switch to the null return.
    switch (static_cast<TwoDElementType>(typeId))
    {
    case TwoDElementType::RigidBody:
        return std::make_unique<PhysicsRigidBody>();
    case TwoDElementType::DistanceJoint:
        return std::make_unique<PhysicsDistanceJoint>();
    case TwoDElementType::FrictionJoint:
        return std::make_unique<PhysicsFrictionJoint>();
    case TwoDElementType::PrismaticJoint:
        return std::make_unique<PhysicsPrismaticJoint>();
    case TwoDElementType::RevoluteJoint:
        return std::make_unique<PhysicsRevoluteJoint>();
    case TwoDElementType::WeldJoint:
        return std::make_unique<PhysicsWeldJoint>();
    case TwoDElementType::PulleyJoint:
        return std::make_unique<PhysicsPulleyJoint>();
    case TwoDElementType::GearJoint:
        return std::make_unique<PhysicsGearJoint>();
    case TwoDElementType::Push:
        return std::make_unique<PhysicsPush>();
    case TwoDElementType::VerletParticle:
        return std::make_unique<VerletParticle>();
    case TwoDElementType::VerletStick:
        return std::make_unique<VerletStick>();
    case TwoDElementType::VerletSpring:
        return std::make_unique<VerletSpring>();
    case TwoDElementType::VerletForce:
        return std::make_unique<VerletForce>();
    case TwoDElementType::VerletPositionConstraint:
        return std::make_unique<VerletPositionConstraint>();
    case TwoDElementType::VerletBodyConstraint:
        return std::make_unique<VerletBodyConstraint>();
    case TwoDElementType::PuppetElement:
        return std::make_unique<PuppetElement>();
    case TwoDElementType::PuppetNodeLink:
        return std::make_unique<PuppetNodeLink>();
    case TwoDElementType::Bone:
        return std::make_unique<BoneElement>();
    case TwoDElementType::BoneTwoVerletLink:
        return std::make_unique<BoneTwoVerletLinkElement>();
    }
    return nullptr;
}

bool ReadTwoDElements(BinaryReader& reader, TwoDElementList& elements,
                      PhysicsMaterialList& materials)
{
    int32_t elementCount = 0;
    // Each id takes 4 bytes: with 20 bytes left a count of 5 passes and 6 is refused, before any
    // memory is reserved for it.
    if (!ReadPhysicsRecordCount(reader, 4, "element type", elementCount))
    {
        return false;
    }
    elements.reserve(elements.size() + static_cast<size_t>(elementCount));
    for (int32_t i = 0; i < elementCount; ++i)
    {
        const int32_t typeId = reader.ReadInt32();
        std::unique_ptr<TwoDElement> element = CreateTwoDElement(typeId);
        // Ids 0, 999, 100 leave the body at index 0 and the particle at index 1. The record loop
        // below relies on the same skipping, as it reads one record per object made here.
        if (element)
        {
            CensusCount(CensusCategory::PhysicsElement, typeId);
            elements.push_back(std::move(element));
        }
    }
    int32_t materialCount = 0;
    // One byte is only the lower bound of a material, so a count that passes can still run out of
    // data. That is why the loop below also tests the reader.
    if (!ReadPhysicsRecordCount(reader, kMinRecordBytes, "material", materialCount))
    {
        return false;
    }
    materials.reserve(materials.size() + static_cast<size_t>(materialCount));
    for (int32_t i = 0; i < materialCount && !reader.Failed(); ++i)
    {
        auto material = std::make_unique<PhysicsMaterial>();
        ReadMaterial(reader, *material);
        materials.push_back(std::move(material));
    }
    // Records carry no length, so once one fails the start of the next is unknown and the loop
    // stops. It walks the whole list, not just the elements added above, so the list must come in
    // empty; Read clears it first.
    for (const std::unique_ptr<TwoDElement>& element : elements)
    {
        if (reader.Failed() || !element->Load(reader))
        {
            return false;
        }
    }
    return !reader.Failed();
}

void PuppetPhysicsDefinition::Clear()
{
    m_elements.clear();
    m_materials.clear();
}

bool PuppetPhysicsDefinition::Read(BinaryReader& reader)
{
    // A result of -1 stands for both a newer version and the end of the data; the reader's state
    // tells the two apart.
    if (ReadKindVersion(reader, kMaxVersion) < 0)
    {
        return !reader.Failed();
    }
    Clear();
    // The result is ignored on purpose: false can mean just that one element declined its record
    // while the reader is still usable. Failures that must refuse the whole definition show in
    // reader.Failed() below.
    ReadTwoDElements(reader, m_elements, m_materials);
    int32_t animationCount = 0;
    if (reader.Failed() ||
        !ReadPhysicsRecordCount(reader, kMinRecordBytes, "animation", animationCount))
    {
        // Clear does not touch the animations, so a refusal has to empty them separately.
        Clear();
        m_animations.clear();
        return false;
    }
    m_animations.resize(static_cast<size_t>(animationCount));
    // Entries kept from an earlier read are overwritten only by records this
    // reader can take; new entries start at zero.
    for (PhysicsAnimation& animation : m_animations)
    {
        ReadAnimation(reader, animation);
    }
    if (reader.Failed())
    {
        Clear();
        m_animations.clear();
        return false;
    }
    return true;
}

float PuppetPhysicsDefinition::GetAnimationLength(uint32_t nameHash) const
{
    for (const PhysicsAnimation& animation : m_animations)
    {
        if (animation.nameHash == nameHash)
        {
            return animation.length;
        }
    }
    return -1.0f;
}

// Takes indices that may come straight from element records, so a value outside the list gives
// null instead of reading past it. The definition keeps ownership, and the pointer dangles after
// Clear or a new Read.
TwoDElement* PuppetPhysicsDefinition::GetElement(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size())
    {
        return nullptr;
    }
    return m_elements[static_cast<size_t>(index)].get();
}
