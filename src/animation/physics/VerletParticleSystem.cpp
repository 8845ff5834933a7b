/*
 * Runs the particle simulation: actuators add up forces on particles, integration turns the forces
 * into new positions, and constraints then correct those positions in repeated passes. Velocity is
 * not stored; it is the difference between a particle's current and previous position, so whatever
 * moves only the current position also changes the velocity. Actuators and constraints name
 * particles by index, which is why removing a particle runs through both lists. An active grab
 * acts as one more constraint at the end of each pass.
 */
#include "animation/physics/VerletParticleSystem.h"

#include <cmath>

namespace Verlet
{

namespace
{

// Lowers an index above the removed one; true when it is the removed one.
bool Renumber(int32_t& particle, int32_t removed)
{
    // Removing 3 turns a held 5 into 4 and leaves 2 alone. A held 3 stays unchanged, since the
    // true result has its holder destroyed.
    if (particle == removed)
    {
        return true;
    }
    if (particle > removed)
    {
        --particle;
    }
    return false;
}

// Later elements move down one place, so indices the caller holds to them must drop by one.
template <class T> void EraseAt(std::vector<T>& list, int32_t index)
{
    list.erase(list.begin() + index);
}

} // namespace

void Gravity::Apply(std::vector<Particle>& particles, ParticleSystem& /*system*/)
{
    for (Particle& particle : particles)
    {
        // A gravity scale of 0 exempts the particle, and a negative one lifts it.
        particle.AddForce(m_gravity * particle.GetGravityScale());
    }
}

void Force::Apply(std::vector<Particle>& particles, ParticleSystem& /*system*/)
{
    particles[static_cast<size_t>(m_particle)].AddForce(m_force);
}

bool Force::OnParticleRemoved(int32_t index)
{
    return Renumber(m_particle, index);
}

void Spring::Apply(std::vector<Particle>& particles, ParticleSystem& /*system*/)
{
    Particle& a = particles[static_cast<size_t>(m_a)];
    Particle& b = particles[static_cast<size_t>(m_b)];
    const Vector2 d = b.GetPosition() - a.GetPosition();
    const float length = Length2(d);
    // The length is a divisor below, so nearly coinciding particles get no force instead of a huge
    // or undefined one.
    if (length > 0.0001f)
    {
        // Dividing by the length cancels the length of d. With rest length 2, length 3 and
        // stiffness 10, f is 10/3 and d * f has magnitude 10. A positive f pulls the two together,
        // a negative one pushes them apart.
        const float f = (length - m_restLength) * m_stiffness / length;
        a.AddForce(d * f);
        b.AddForce(-(d * f));
    }
}

bool Spring::OnParticleRemoved(int32_t index)
{
    // Both indices renumber even when the first refers, so the answer is
    // whole either way.
    const bool refersA = Renumber(m_a, index);
    const bool refersB = Renumber(m_b, index);
    return refersA || refersB;
}

bool PositionConstraint::Satisfy(ParticleSystem& system, int32_t /*iteration*/)
{
    // Repeated in every pass, because a stick handled in between may have pulled the particle off
    // its anchor. The false result only means that this constraint asks for no further pass.
    system.GetParticle(m_particle).SetPosition(m_anchor);
    return false;
}

bool PositionConstraint::OnParticleRemoved(int32_t index)
{
    return Renumber(m_particle, index);
}

void PositionConstraint::Accept(Visitor& visitor, ParticleSystem& system)
{
    visitor.VisitPositionConstraint(m_anchor, system.GetParticle(m_particle), m_particle);
}

bool StickConstraint::Satisfy(ParticleSystem& system, int32_t iteration)
{
    // Passes count from 0, so a stick with 2 iterations acts in passes 0 and 1 and sits out those
    // that longer-running sticks ask for.
    if (iteration >= m_iterations)
    {
        return false;
    }
    Particle& a = system.GetParticle(m_a);
    Particle& b = system.GetParticle(m_b);
    const Vector2 d = b.GetPosition() - a.GetPosition();
    const float length = Length2(d);
    const bool applies = m_mode == StickMode::Both ||
                         (m_mode == StickMode::OnlyLonger && length > m_length) ||
                         (m_mode == StickMode::OnlyShorter && length < m_length);
    const float inverseMassSum = a.GetInverseMass() + b.GetInverseMass();
    if (applies && inverseMassSum > 0.0f && length > 0.0f)
    {
        // Each end moves by its share of the inverse mass. With length 3, wanted length 2, both
        // inverse masses 1 and stiffness 1, s is 1/6 and each end moves 0.5 towards the other,
        // giving 2. An end with inverse mass 0 stays put and the other takes the whole correction.
        const float s = (length - m_length) / (inverseMassSum * length);
        a.SetPosition(a.GetPosition() + d * a.GetInverseMass() * m_stiffness * s);
        b.SetPosition(b.GetPosition() - d * b.GetInverseMass() * m_stiffness * s);
    }
    return iteration + 1 < m_iterations;
}

bool StickConstraint::OnParticleRemoved(int32_t index)
{
    // Both calls must run before the results are combined; a short-circuiting || would leave the
    // second index without its renumbering.
    const bool refersA = Renumber(m_a, index);
    const bool refersB = Renumber(m_b, index);
    return refersA || refersB;
}

void StickConstraint::Accept(Visitor& visitor, ParticleSystem& system)
{
    visitor.VisitStick(system.GetParticle(m_a), system.GetParticle(m_b), m_length, m_mode);
}

bool WallConstraint::Satisfy(ParticleSystem& system, int32_t /*iteration*/)
{
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
    {
        Particle& particle = system.GetParticle(i);
        // Signed distance from the line, which holds only for a unit normal; negative means the
        // wrong side.
        const float distance = Dot2(m_normal, particle.GetPosition() - m_point);
        if (distance < 0.0f)
        {
            // Moves the particle straight back onto the line: a distance of -0.5 becomes a shift
            // of 0.5 along the normal. Motion along the wall is kept.
            particle.SetPosition(particle.GetPosition() + m_normal * -distance);
        }
    }
    return false;
}

void WallConstraint::Accept(Visitor& visitor, ParticleSystem& /*system*/)
{
    visitor.VisitWall(m_point, m_normal);
}

void ParticleSystem::Clear()
{
    m_particles.clear();
    m_constraints.clear();
    m_actuators.clear();
    m_externalActuators.clear();
}

int32_t ParticleSystem::AddParticle(const Vector2& position, float friction, float damping,
                                    float mass)
{
    // The reference is good only until the vector grows again, so the setters run at once and an
    // index is returned.
    Particle& particle = m_particles.emplace_back(position);
    particle.SetFriction(friction);
    particle.SetDamping(damping);
    particle.SetMass(mass);
    return GetParticleCount() - 1;
}

int32_t ParticleSystem::AddParticleWithDefaults(const Vector2& position)
{
    // The defaults are an inverse mass of 0.5 (a mass of 2), no friction and a damping of 1, which
    // drops all carried velocity in Integrate.
    m_particles.emplace_back(position);
    return GetParticleCount() - 1;
}

void ParticleSystem::SetParticleVelocity(int32_t index, const Vector2& velocity)
{
    Particle& particle = GetParticle(index);
    // Integrate reads velocity from this gap: 60 units per second puts the previous position about
    // 1 unit behind.
    particle.m_previousPosition = particle.m_position - velocity * kStep;
}

void ParticleSystem::SetParticlePosition(int32_t index, const Vector2& position)
{
    Particle& particle = GetParticle(index);
    particle.m_position = position;
    // Equal positions mean zero velocity; any force already gathered stays for the next Integrate.
    particle.m_previousPosition = position;
}

void ParticleSystem::SetParticleFriction(int32_t index, float friction)
{
    GetParticle(index).SetFriction(friction);
}

void ParticleSystem::SetParticleDamping(int32_t index, float damping)
{
    GetParticle(index).SetDamping(damping);
}

void ParticleSystem::SetParticleMass(int32_t index, float mass)
{
    GetParticle(index).SetMass(mass);
}

void ParticleSystem::SetParticleGravityScale(int32_t index, float scale)
{
    GetParticle(index).SetGravityScale(scale);
}

void ParticleSystem::SetParticleUserData(int32_t index, void* userData)
{
    GetParticle(index).SetUserData(userData);
}

void* ParticleSystem::GetParticleUserData(int32_t index) const
{
    return GetParticle(index).GetUserData();
}

void ParticleSystem::RemoveParticleReferences(int32_t index)
{
    // The index advances only when nothing was erased, as erasing moves the next entry into this
    // slot. Each entry must be asked exactly once, because OnParticleRemoved also renumbers and a
    // second call could lower an index twice.
    for (size_t i = 0; i < m_constraints.size();)
    {
        if (m_constraints[i]->OnParticleRemoved(index))
        {
            m_constraints.erase(m_constraints.begin() + static_cast<ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
    for (size_t i = 0; i < m_actuators.size();)
    {
        if (m_actuators[i]->OnParticleRemoved(index))
        {
            m_actuators.erase(m_actuators.begin() + static_cast<ptrdiff_t>(i));
        }
        else
        {
            ++i;
        }
    }
}

void ParticleSystem::RemoveParticle(int32_t index)
{
    RemoveParticleReferences(index);
    EraseAt(m_particles, index);
}

int32_t ParticleSystem::AddGravity(const Vector2& gravity)
{
    m_actuators.push_back(std::make_unique<Gravity>(gravity));
    return GetActuatorCount() - 1;
}

int32_t ParticleSystem::AddForce(int32_t particle, const Vector2& force)
{
    m_actuators.push_back(std::make_unique<Force>(particle, force));
    return GetActuatorCount() - 1;
}

int32_t ParticleSystem::AddSpring(int32_t a, int32_t b, float restLength, float stiffness)
{
    // The Spring constructor takes stiffness before rest length, the reverse of this method's
    // parameters.
    m_actuators.push_back(std::make_unique<Spring>(a, b, stiffness, restLength));
    return GetActuatorCount() - 1;
}

void ParticleSystem::AddExternalActuator(Actuator* actuator)
{
    m_externalActuators.push_back(actuator);
}

int32_t ParticleSystem::AddPositionConstraint(int32_t particle, const Vector2& anchor)
{
    m_constraints.push_back(std::make_unique<PositionConstraint>(particle, anchor));
    return GetConstraintCount() - 1;
}

int32_t ParticleSystem::AddStickConstraint(int32_t a, int32_t b, float length, int32_t iterations,
                                           float stiffness, StickMode mode)
{
    m_constraints.push_back(
        std::make_unique<StickConstraint>(a, b, length, iterations, stiffness, mode));
    return GetConstraintCount() - 1;
}

int32_t ParticleSystem::AddWallConstraint(const Vector2& point, const Vector2& normal)
{
    m_constraints.push_back(std::make_unique<WallConstraint>(point, normal));
    return GetConstraintCount() - 1;
}

void ParticleSystem::SetConstraintAnchor(int32_t constraint, const Vector2& anchor)
{
    // The cast checks nothing; GetType tells a caller beforehand whether the index names a
    // position constraint.
    static_cast<PositionConstraint&>(GetConstraint(constraint)).SetAnchor(anchor);
}

void ParticleSystem::RemoveActuator(int32_t index)
{
    EraseAt(m_actuators, index);
}

void ParticleSystem::RemoveConstraint(int32_t index)
{
    EraseAt(m_constraints, index);
}

void ParticleSystem::BeginGrab(const Vector2& point, int32_t particle, const Vector2& anchor,
                               float maxDistance)
{
    m_grabActive = true;
    m_grabPoint = point;
    // Keeps the particle from jumping to the grab point. A particle at (5, 0) grabbed at (4, 0)
    // has offset (1, 0), so moving the point to (7, 0) aims it at (8, 0).
    m_grabOffset = GetParticle(particle).GetPosition() - point;
    m_grabParticle = particle;
    m_grabAnchor = anchor;
    m_grabMaxDistance = maxDistance;
}

void ParticleSystem::MoveGrab(const Vector2& point)
{
    // Takes effect in the next SatisfyConstraints, not here.
    m_grabPoint = point;
}

void ParticleSystem::EndGrab()
{
    // Only the flag is cleared: GetGrabbedParticle still names the last particle, which moves on
    // with the velocity its last positions imply.
    m_grabActive = false;
}

void ParticleSystem::Step()
{
    // Integrate consumes and clears the forces, so they must be gathered before it; constraints
    // come last so that the step ends on corrected positions.
    ApplyForces();
    Integrate();
    SatisfyConstraints();
}

void ParticleSystem::ApplyForces()
{
    for (const std::unique_ptr<Actuator>& actuator : m_actuators)
    {
        actuator->Apply(m_particles, *this);
    }
    for (Actuator* actuator : m_externalActuators)
    {
        actuator->Apply(m_particles, *this);
    }
    for (Particle& particle : m_particles)
    {
        // Friction opposes the last step's displacement, not a velocity per second: a displacement
        // of 2 with friction 0.5 adds a force of -1 along it.
        particle.AddForce((particle.m_previousPosition - particle.m_position) *
                          particle.m_friction);
    }
}

void ParticleSystem::Integrate()
{
    for (Particle& particle : m_particles)
    {
        const float k = 1.0f - particle.m_damping;
        const Vector2 old = particle.m_position;
        // Carries on the last displacement, less damping, and adds acceleration times the squared
        // step. Going from 0 to 1 with damping 0.25 and no force leads to 1.75. An inverse mass of
        // 0 cancels only the force term, so an existing displacement still carries on.
        particle.m_position = old + (old - particle.m_previousPosition) * k +
                              particle.m_force * particle.m_inverseMass * kStepSquared;
        particle.m_previousPosition = old;
        // Forces last one step; without this reset they would pile up from step to step.
        particle.m_force = {0.0f, 0.0f};
    }
}

void ParticleSystem::SatisfyConstraints()
{
    int32_t iteration = 0;
    bool more = true;
    // The first pass runs even when no constraint asks for more, so walls, anchors and the grab
    // are applied at least once.
    while (more && iteration < kMaxRelaxationPasses)
    {
        more = false;
        for (const std::unique_ptr<Constraint>& constraint : m_constraints)
        {
            // |= evaluates its right side even when more is already true, so no constraint is
            // skipped.
            more |= constraint->Satisfy(*this, iteration);
        }
        // Placed after the constraints, so the grab has the last word on its particle in each
        // pass, and sticks follow it in the next one.
        if (m_grabActive)
        {
            Vector2 target = m_grabPoint + m_grabOffset;
            const Vector2 fromAnchor = target - m_grabAnchor;
            const float distance = Length2(fromAnchor);
            if (m_grabMaxDistance > 0.0f && distance > m_grabMaxDistance)
            {
                // Pulls the target back along its line to the anchor: 10 away at (6, 8) from an
                // anchor at the origin, with a maximum of 5, gives (3, 4). The test above
                // guarantees a distance above 0 for the division.
                target = m_grabAnchor + fromAnchor / distance * m_grabMaxDistance;
            }
            // The previous position is left alone, so dragging gives the particle velocity.
            GetParticle(m_grabParticle).m_position = target;
        }
        ++iteration;
    }
    m_lastPasses = iteration;
}

void ParticleSystem::Visit(Visitor& visitor)
{
    for (int32_t i = 0; i < GetParticleCount(); ++i)
    {
        visitor.VisitParticle(m_particles[static_cast<size_t>(i)], i,
                              m_particles[static_cast<size_t>(i)].m_userData);
    }
    for (const std::unique_ptr<Constraint>& constraint : m_constraints)
    {
        constraint->Accept(visitor, *this);
    }
    // Gravity, Force and Spring keep the empty default Accept, so they report nothing to the
    // visitor.
    for (const std::unique_ptr<Actuator>& actuator : m_actuators)
    {
        actuator->Accept(visitor, *this);
    }
}

} // namespace Verlet
