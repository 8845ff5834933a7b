/*
 * Drives the particle system through its public interface and compares positions, forces and pass
 * counts with values that can be worked out by hand. Step runs a full update, while ApplyForces,
 * Integrate and SatisfyConstraints let a test look at one phase by itself. Particles are referred
 * to by index, so actuators, constraints and grabs depend on the order in which particles were
 * added. Gravity objects given to AddExternalActuator are locals of the test, so the system must
 * not delete them. Exact float comparisons also pin the order of the arithmetic.
 */
#include "animation/physics/VerletParticleSystem.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace
{

using Verlet::ParticleSystem;
using Verlet::StickMode;

// NaN and both infinities give false, which is how a division by zero inside the solver shows up
// in the tests.
bool IsFinite(const Vector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

TEST(VerletParticleSystemTest, ParticlesTakeTheirDefaultsAndMasses)
{
    ParticleSystem system;
    const int32_t plain = system.AddParticleWithDefaults({1.0f, 2.0f});
    // This reference is read before more particles are added, so the test does not depend on it
    // surviving a growing container.
    const Verlet::Particle& p = system.GetParticle(plain);
    // The default mass is therefore 2, which the gravity test relies on as well.
    EXPECT_EQ(p.GetInverseMass(), 0.5f);
    EXPECT_EQ(p.GetFriction(), 0.0f);
    EXPECT_EQ(p.GetDamping(), 1.0f);
    EXPECT_EQ(p.GetGravityScale(), 1.0f);
    EXPECT_EQ(p.GetUserData(), nullptr);
    EXPECT_EQ(p.GetPreviousPosition().x, 1.0f);

    struct Case
    {
        float mass;
        float inverse;
    };
    // Positive masses are stored as 1 / mass. Zero and negative masses both become inverse mass 0,
    // the mark of an immovable particle.
    for (const Case& c : {Case{2.0f, 0.5f}, Case{0.0f, 0.0f}, Case{-3.0f, 0.0f}, Case{4.0f, 0.25f}})
    {
        const int32_t i = system.AddParticle({}, 0.25f, 0.125f, c.mass);
        EXPECT_EQ(system.GetParticle(i).GetInverseMass(), c.inverse) << c.mass;
        EXPECT_EQ(system.GetParticle(i).GetFriction(), 0.25f);
        EXPECT_EQ(system.GetParticle(i).GetDamping(), 0.125f);
        // Doubling the mass halves the inverse, so 4 becomes 8 and 0.25 becomes 0.125. For masses
        // 0 and -3 the inverse stays 0, which the same formula covers.
        system.SetParticleMass(i, c.mass * 2.0f);
        EXPECT_EQ(system.GetParticle(i).GetInverseMass(), c.inverse * 0.5f) << c.mass;
    }
    // Indices are handed out in sequence: the first particle took 0 and the four cases took 1 to
    // 4.
    EXPECT_EQ(system.AddParticleWithDefaults({}), 5);
}

TEST(VerletParticleSystemTest, GravityIsAForceThatMovesByTheStepSquared)
{
    Verlet::Gravity gravity({0.0f, -25.0f});
    ParticleSystem system;
    system.AddExternalActuator(&gravity);
    // The three numbers after the position are friction, damping and mass, in that order.
    const int32_t light = system.AddParticle({0.0f, 0.0f}, 0.0f, 0.0f, 1.0f);
    const int32_t heavy = system.AddParticle({1.0f, 0.0f}, 0.0f, 0.0f, 2.0f);
    const int32_t fixed = system.AddParticle({2.0f, 0.0f}, 0.0f, 0.0f, 0.0f);
    const int32_t defaults = system.AddParticleWithDefaults({3.0f, 0.0f});
    // The scale multiplies the gravity force for this particle alone, turning -25 into -50.
    system.SetParticleGravityScale(light, 2.0f);

    system.Step();
    // The exact constant: force x inverse mass x 0.00027777781.
    EXPECT_EQ(system.GetParticle(light).GetPosition().y, -50.0f * 1.0f * 0.00027777781f);
    // Gravity is not multiplied by the mass, so a particle of mass 2 moves half as far as one of
    // mass 1 would at the same scale.
    EXPECT_EQ(system.GetParticle(heavy).GetPosition().y, -25.0f * 0.5f * 0.00027777781f);
    EXPECT_EQ(system.GetParticle(fixed).GetPosition().y, 0.0f);
    // Damping 1 keeps no velocity: the same move every step.
    const float move = -25.0f * 0.5f * 0.00027777781f;
    // The default mass of 2 gives the same first move as the heavy particle; the two differ from
    // the second step on, when damping matters.
    EXPECT_EQ(system.GetParticle(defaults).GetPosition().y, move);
    system.Step();
    // Adding a float to itself is exact, so this can be compared without a tolerance.
    EXPECT_EQ(system.GetParticle(defaults).GetPosition().y, move + move);
    // Without damping the velocity carries: the second step moves twice.
    EXPECT_FLOAT_EQ(system.GetParticle(heavy).GetPosition().y, 3.0f * move);
}

TEST(VerletParticleSystemTest, VelocityIsOneStepOfDisplacement)
{
    ParticleSystem system;
    const int32_t i = system.AddParticle({5.0f, 1.0f}, 0.0f, 0.0f, 1.0f);
    // Velocity is per second and is stored as a shifted previous position: 60 x 0.01666667 is
    // about 1, so the previous x becomes 5 - 1 = 4.
    system.SetParticleVelocity(i, {60.0f, 0.0f});
    EXPECT_FLOAT_EQ(system.GetParticle(i).GetPreviousPosition().x, 4.0f);
    EXPECT_EQ(system.GetParticle(i).GetPreviousPosition().x, 5.0f - 60.0f * 0.01666667f);
    for (int step = 1; step <= 3; ++step)
    {
        system.Step();
        // The stored step is a rounded 1/60, so small errors add up over the steps and need a
        // tolerance.
        EXPECT_NEAR(system.GetParticle(i).GetPosition().x, 5.0f + step, 1e-4f);
        EXPECT_EQ(system.GetParticle(i).GetPosition().y, 1.0f);
    }
    // Setting the position stops the particle.
    system.SetParticlePosition(i, {0.0f, 0.0f});
    // Before the call x was about 8 with a previous x of about 7. If only the current position had
    // been set, this step would carry on from 0 by 0 - 7 and end near -7.
    system.Step();
    EXPECT_EQ(system.GetParticle(i).GetPosition().x, 0.0f);
}

TEST(VerletParticleSystemTest, FrictionOpposesTheLastStep)
{
    ParticleSystem system;
    // With friction 60 and mass 1 the first step loses 60 x 0.00027777781, about 0.0167, and ends
    // near 0.9833.
    const int32_t i = system.AddParticle({0.0f, 0.0f}, 60.0f, 0.0f, 1.0f);
    system.SetParticleVelocity(i, {60.0f, 0.0f});
    system.Step();
    // Force = (prev - pos) x friction = -1 x 60; move = 1 - 60 x step^2.
    EXPECT_NEAR(system.GetParticle(i).GetPosition().x, 1.0f - 60.0f * 0.00027777781f, 1e-6f);
}

TEST(VerletParticleSystemTest, ForcesAndSpringsPushByIndex)
{
    ParticleSystem system;
    const int32_t a = system.AddParticle({0.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    const int32_t b = system.AddParticle({4.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    const int32_t c = system.AddParticle({9.0f, 9.0f}, 0.0f, 1.0f, 1.0f);
    // The gap to c is about 0.00005. Treated as an ordinary spring of length 1 and stiffness 1000,
    // it would push with a force of nearly 1000, which the zero expected on d rules out.
    const int32_t d = system.AddParticle({9.0f, 9.00005f}, 0.0f, 1.0f, 1.0f);
    system.AddSpring(a, b, 2.0f, 10.0f);   // stretched by 2: force 20 inwards
    system.AddSpring(c, d, 1.0f, 1000.0f); // closer than 0.0001: no force
    system.AddForce(c, {0.0f, 36.0f});
    // Running this phase alone leaves the summed forces readable. The force checks have to come
    // before Integrate, which uses the forces and then resets them to zero.
    system.ApplyForces();
    EXPECT_FLOAT_EQ(system.GetParticle(a).GetForce().x, 20.0f);
    EXPECT_FLOAT_EQ(system.GetParticle(b).GetForce().x, -20.0f);
    EXPECT_EQ(system.GetParticle(c).GetForce().y, 36.0f);
    EXPECT_EQ(system.GetParticle(d).GetForce().y, 0.0f);
    system.Integrate();
    EXPECT_EQ(system.GetParticle(a).GetForce().x, 0.0f);
    // Damping 1 and a resting start leave just the force term, 36 x 0.00027777781, or about 0.01.
    EXPECT_FLOAT_EQ(system.GetParticle(c).GetPosition().y, 9.0f + 36.0f * 0.00027777781f);
}

TEST(VerletParticleSystemTest, RelaxationRunsAsManyPassesAsTheLongestStick)
{
    ParticleSystem system;
    for (int i = 0; i < 4; ++i)
    {
        system.AddParticle({static_cast<float>(i), 0.0f}, 0.0f, 1.0f, 1.0f);
    }
    // One pass is counted even when there are no constraints.
    system.SatisfyConstraints();
    EXPECT_EQ(system.GetLastRelaxationPasses(), 1);
    // Position and wall constraints do not ask for further passes, so the count stays at 1.
    system.AddPositionConstraint(0, {0.0f, 0.0f});
    system.AddWallConstraint({0.0f, -1.0f}, {0.0f, 1.0f});
    system.SatisfyConstraints();
    EXPECT_EQ(system.GetLastRelaxationPasses(), 1);

    // The fourth argument is the stick's number of passes. Both sticks already have their rest
    // length, so the 5 passes come from the larger count, not from the sum of 7 or from how far
    // the particles still are from their target.
    system.AddStickConstraint(0, 1, 1.0f, 2, 1.0f, StickMode::Both);
    system.AddStickConstraint(2, 3, 1.0f, 5, 1.0f, StickMode::Both);
    system.SatisfyConstraints();
    EXPECT_EQ(system.GetLastRelaxationPasses(), 5);

    // A stick corrects only in its own passes, and asks for more until they
    // are used whether it corrected or not.
    ParticleSystem pair;
    pair.AddParticle({0.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    pair.AddParticle({4.0f, 0.0f}, 0.0f, 1.0f, 1.0f);
    pair.AddStickConstraint(0, 1, 2.0f, 2, 1.0f, StickMode::Both);
    pair.AddStickConstraint(0, 1, 9.0f, 3, 1.0f, StickMode::OnlyLonger);
    // Calling Satisfy directly with a pass number shows the return value that keeps the relaxation
    // loop going: true means that another pass is wanted.
    Verlet::Constraint& stick = pair.GetConstraint(0);
    Verlet::Constraint& longer = pair.GetConstraint(1);
    // A stick with 2 passes works in passes 0 and 1, so pass 2 leaves the particles alone and asks
    // for nothing.
    EXPECT_FALSE(stick.Satisfy(pair, 2));
    EXPECT_EQ(pair.GetParticle(1).GetPosition().x, 4.0f);
    EXPECT_TRUE(longer.Satisfy(pair, 0));
    EXPECT_TRUE(longer.Satisfy(pair, 1));
    // Pass 2 is the last of this stick's three, so the answer turns false here although 0 and 1
    // gave true.
    EXPECT_FALSE(longer.Satisfy(pair, 2));
    EXPECT_EQ(pair.GetParticle(1).GetPosition().x, 4.0f); // closer than 9: untouched
    // The particles are 4 apart and the stick is 2 long. The excess of 2 is split evenly between
    // equal masses, moving 0 to 1 and 4 to 3.
    EXPECT_TRUE(stick.Satisfy(pair, 0));
    EXPECT_FLOAT_EQ(pair.GetParticle(0).GetPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(pair.GetParticle(1).GetPosition().x, 3.0f);
    EXPECT_FALSE(stick.Satisfy(pair, 1));
}

TEST(VerletParticleSystemTest, SticksShareTheirCorrectionByInverseMass)
{
    struct Case
    {
        float massA;
        float massB;
        StickMode mode;
        float startB;
        float expectA;
        float expectB;
    };
    // Particle a starts at 0 and the rest length is 2. With masses 1 and 3 the inverses are 1 and
    // 1/3, so a takes three quarters of the excess of 2, which is 1.5, and b takes 0.5. The last
    // row uses a mode outside the named values and expects no correction.
    const Case cases[] = {
        {1.0f, 1.0f, StickMode::Both, 4.0f, 1.0f, 3.0f},         // both move half
        {0.0f, 1.0f, StickMode::Both, 4.0f, 0.0f, 2.0f},         // immovable a
        {1.0f, 3.0f, StickMode::Both, 4.0f, 1.5f, 3.5f},         // lighter moves more
        {1.0f, 1.0f, StickMode::OnlyShorter, 4.0f, 0.0f, 4.0f},  // longer: left alone
        {1.0f, 1.0f, StickMode::OnlyShorter, 1.0f, -0.5f, 1.5f}, // shorter: pushed out
        {1.0f, 1.0f, StickMode::OnlyLonger, 1.0f, 0.0f, 1.0f},   // shorter: left alone
        {1.0f, 1.0f, static_cast<StickMode>(7), 4.0f, 0.0f, 4.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystem system;
        system.AddParticle({0.0f, 0.0f}, 0.0f, 1.0f, c.massA);
        system.AddParticle({c.startB, 0.0f}, 0.0f, 1.0f, c.massB);
        // A single pass at strength 1 removes the whole error, so the expected positions follow
        // from one correction.
        system.AddStickConstraint(0, 1, 2.0f, 1, 1.0f, c.mode);
        system.SatisfyConstraints();
        EXPECT_FLOAT_EQ(system.GetParticle(0).GetPosition().x, c.expectA) << c.massA << c.massB;
        EXPECT_FLOAT_EQ(system.GetParticle(1).GetPosition().x, c.expectB) << c.massA << c.massB;
    }
}

TEST(VerletParticleSystemTest, SticksWithNoWayToCorrectLeaveTheirParticles)
{
    // Two immovable particles, and two that coincide: the correction would
    // divide by zero and poison every particle it touches.
    Verlet::Gravity gravity({0.0f, -25.0f});
    ParticleSystem system;
    system.AddExternalActuator(&gravity);
    system.AddParticle({0.0f, 0.0f}, 0.0f, 0.0f, 0.0f);
    system.AddParticle({3.0f, 0.0f}, 0.0f, 0.0f, 0.0f);
    system.AddParticle({5.0f, 5.0f}, 0.0f, 0.0f, 1.0f);
    system.AddParticle({5.0f, 5.0f}, 0.0f, 0.0f, 1.0f);
    system.AddParticle({7.0f, 0.0f}, 0.0f, 0.0f, 1.0f);
    // Both inverse masses are 0, so their sum, by which the correction is shared out, is 0 too.
    system.AddStickConstraint(0, 1, 1.0f, 4, 1.0f, StickMode::Both);
    // The particles are at the same point, so the distance is 0 and gives no direction to push
    // along.
    system.AddStickConstraint(2, 3, 1.0f, 4, 1.0f, StickMode::Both);
    // Chained on, so a poisoned particle would spread.
    system.AddStickConstraint(1, 2, 2.0f, 4, 1.0f, StickMode::Both);
    // Particle 4 is about 5.39 from particle 3 but the stick is 2 long, so this link does pull,
    // and any NaN in 3 would reach 4.
    system.AddStickConstraint(3, 4, 2.0f, 4, 1.0f, StickMode::Both);
    system.SatisfyConstraints();
    // This first check covers relaxation by itself, before integration has had a chance to move
    // anything.
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
    {
        EXPECT_TRUE(IsFinite(system.GetParticle(i).GetPosition())) << i;
    }
    EXPECT_EQ(system.GetParticle(0).GetPosition().x, 0.0f);
    EXPECT_EQ(system.GetParticle(1).GetPosition().x, 3.0f);
    // Sixty steps are about one second of simulated time, enough for a bad value to travel along
    // the chain.
    for (int step = 0; step < 60; ++step)
    {
        system.Step();
    }
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
    {
        EXPECT_TRUE(IsFinite(system.GetParticle(i).GetPosition())) << i;
    }
    // The immovable ones stay; the rest swing from them.
    EXPECT_EQ(system.GetParticle(0).GetPosition().y, 0.0f);
    EXPECT_EQ(system.GetParticle(1).GetPosition().y, 0.0f);
    EXPECT_NE(system.GetParticle(4).GetPosition().x, 7.0f);
}

TEST(VerletParticleSystemTest, ImmovableParticlesArePlacedOnlyByConstraintsWallsAndGrabs)
{
    Verlet::Gravity gravity({0.0f, -25.0f});
    ParticleSystem system;
    system.AddExternalActuator(&gravity);
    const int32_t pinned = system.AddParticle({0.0f, 0.0f}, 0.0f, 1.0f, 0.0f);
    // This particle starts below the wall, whose line runs through y = -1 with its normal pointing
    // up.
    const int32_t walled = system.AddParticle({1.0f, -2.0f}, 0.0f, 1.0f, 0.0f);
    const int32_t grabbed = system.AddParticle({2.0f, 0.0f}, 0.0f, 1.0f, 0.0f);
    system.AddForce(pinned, {100.0f, 0.0f});
    system.AddPositionConstraint(pinned, {0.5f, 0.5f});
    system.AddWallConstraint({0.0f, -1.0f}, {0.0f, 1.0f});
    // The grab point equals the particle's position, so the offset is zero. A maximum distance of
    // 0 means no limit, so the particle can follow the grab 3 units away from its anchor.
    system.BeginGrab({2.0f, 0.0f}, grabbed, {2.0f, 0.0f}, 0.0f);
    system.MoveGrab({2.0f, 3.0f});
    system.Step();
    EXPECT_EQ(system.GetParticle(pinned).GetPosition().x, 0.5f);
    EXPECT_EQ(system.GetParticle(pinned).GetPosition().y, 0.5f);
    EXPECT_EQ(system.GetParticle(walled).GetPosition().y, -1.0f);
    // The wall pushes along its normal, so the sideways position is unchanged.
    EXPECT_EQ(system.GetParticle(walled).GetPosition().x, 1.0f);
    EXPECT_EQ(system.GetParticle(grabbed).GetPosition().y, 3.0f);
    // A position constraint leaves the previous position, so the move
    // becomes velocity for a movable particle.
    EXPECT_EQ(system.GetParticle(pinned).GetPreviousPosition().x, 0.0f);
}

TEST(VerletParticleSystemTest, GrabsAreHeldWithinTheirDistanceOfTheAnchor)
{
    struct Case
    {
        float maxDistance;
        Vector2 expected;
    };
    // The target (3, 4) is 5 from the anchor at the origin. A limit of 2 scales it by 2/5 to (1.2,
    // 1.6), a limit of 10 does not reach it, and 0 switches the limit off.
    for (const Case& c :
         {Case{2.0f, {1.2f, 1.6f}}, Case{0.0f, {3.0f, 4.0f}}, Case{10.0f, {3.0f, 4.0f}}})
    {
        ParticleSystem system;
        const int32_t i = system.AddParticle({1.0f, 1.0f}, 0.0f, 1.0f, 1.0f);
        // Grabbed 0.5 to the left of the particle: the offset is kept.
        system.BeginGrab({0.5f, 1.0f}, i, {0.0f, 0.0f}, c.maxDistance);
        EXPECT_TRUE(system.IsGrabActive());
        // The offset is (1, 1) - (0.5, 1) = (0.5, 0), which added to the new grab point gives the
        // target.
        system.MoveGrab({2.5f, 4.0f}); // target (3, 4)
        system.SatisfyConstraints();
        EXPECT_FLOAT_EQ(system.GetParticle(i).GetPosition().x, c.expected.x) << c.maxDistance;
        EXPECT_FLOAT_EQ(system.GetParticle(i).GetPosition().y, c.expected.y) << c.maxDistance;
        // As with a position constraint, the previous position is kept, so being dragged turns
        // into velocity.
        EXPECT_EQ(system.GetParticle(i).GetPreviousPosition().x, 1.0f);
        system.EndGrab();
        EXPECT_FALSE(system.IsGrabActive());
        system.MoveGrab({50.0f, 50.0f}); // stored only
        system.SatisfyConstraints();
        EXPECT_FLOAT_EQ(system.GetParticle(i).GetPosition().x, c.expected.x);
    }
}

TEST(VerletParticleSystemTest, RemovingAParticleRenumbersOrDropsWhatRefersToIt)
{
    ParticleSystem system;
    for (int i = 0; i < 6; ++i)
    {
        system.AddParticle({static_cast<float>(i), 0.0f}, 0.0f, 1.0f, 1.0f);
    }
    // Registered as an external actuator, this one is not part of the actuator count checked
    // below.
    Verlet::Gravity external({0.0f, -1.0f});
    system.AddExternalActuator(&external);
    system.AddStickConstraint(4, 5, 1.0f, 1, 1.0f, StickMode::Both);
    system.AddStickConstraint(3, 4, 1.0f, 1, 1.0f, StickMode::Both);
    system.AddPositionConstraint(5, {5.0f, 0.0f});
    system.AddWallConstraint({0.0f, 0.0f}, {0.0f, 1.0f});
    system.AddForce(3, {1.0f, 0.0f});
    system.AddSpring(1, 5, 1.0f, 1.0f);
    system.AddGravity({0.0f, -1.0f});

    // Indices above 3 move down by one. The stick between 3 and 4 and the force on 3 refer to the
    // removed particle and are dropped.
    system.RemoveParticle(3);
    EXPECT_EQ(system.GetParticleCount(), 5);
    ASSERT_EQ(system.GetConstraintCount(), 3);
    // The cast is unchecked and relies on the remaining constraints keeping the order in which
    // they were added. Changing that order in the setup means changing these indices too.
    const auto& stick = static_cast<Verlet::StickConstraint&>(system.GetConstraint(0));
    EXPECT_EQ(stick.GetParticleA(), 3);
    EXPECT_EQ(stick.GetParticleB(), 4);
    EXPECT_EQ(static_cast<Verlet::PositionConstraint&>(system.GetConstraint(1)).GetParticle(), 4);
    EXPECT_EQ(system.GetConstraint(2).GetType(), Verlet::ConstraintType::Wall);
    // The spring, now between 1 and 4, and the owned gravity are what is left.
    ASSERT_EQ(system.GetActuatorCount(), 2); // the force on 3 is gone
    system.Step();                           // the renumbered ones still work
    // The position constraint made for particle 5 must now act on 4. With its old index it would
    // point past the five particles that remain.
    EXPECT_EQ(system.GetParticle(4).GetPosition().x, 5.0f);
}

// Positions of a rope of particles under gravity, hanging from a pin and
// pulled by a grab, as bit patterns.
uint64_t RunRope(int steps)
{
    Verlet::Gravity gravity({0.0f, -25.0f});
    ParticleSystem system;
    system.AddExternalActuator(&gravity);
    for (int i = 0; i < 8; ++i)
    {
        // Particle 0 has mass 0 and serves as the fixed end; the masses of the others rise from
        // 1.1 to 1.7.
        system.AddParticle({static_cast<float>(i) * 0.5f, 0.0f}, 0.1f, 0.02f,
                           i == 0 ? 0.0f : 1.0f + 0.1f * i);
        if (i > 0)
        {
            // Pass counts cycle through 2, 3, 4 and 1 along the rope, so the run mixes sticks that
            // finish at different times.
            system.AddStickConstraint(i - 1, i, 0.5f, 1 + i % 4, 0.9f, StickMode::Both);
        }
    }
    system.AddSpring(0, 7, 2.0f, 3.0f);
    system.AddWallConstraint({0.0f, -2.0f}, {0.0f, 1.0f});
    system.AddPositionConstraint(0, {0.0f, 0.0f});
    uint64_t hash = 1469598103934665603ull;
    for (int step = 0; step < steps; ++step)
    {
        // The grab covers the middle of the run: it starts at step 100, moves in steps 101 to 199
        // and ends at step 200, leaving the rope to swing freely afterwards.
        if (step == 100)
        {
            system.BeginGrab({3.5f, 0.0f}, 7, {0.0f, 0.0f}, 3.0f);
        }
        if (step > 100 && step < 200)
        {
            system.MoveGrab({3.5f, static_cast<float>(step - 100) * 0.05f});
        }
        if (step == 200)
        {
            system.EndGrab();
        }
        system.Step();
    }
    for (int32_t i = 0; i < system.GetParticleCount(); ++i)
    {
        const Vector2& p = system.GetParticle(i).GetPosition();
        uint32_t bits[2];
        // Copying the raw bits makes the comparison exact, so even 0.0 and -0.0 count as
        // different.
        std::memcpy(&bits[0], &p.x, 4);
        std::memcpy(&bits[1], &p.y, 4);
        for (uint32_t b : bits)
        {
            // Multiplying after each xor makes the result depend on the order of the values.
            // Unsigned overflow wraps by definition.
            hash = (hash ^ b) * 1099511628211ull;
        }
        // Two broken runs could produce equal hashes, so the positions are also checked for NaN
        // and infinity.
        EXPECT_TRUE(IsFinite(p));
    }
    return hash;
}

TEST(VerletParticleSystemTest, TheSameInputsGiveTheSamePositionsAfterThreeHundredSteps)
{
    const uint64_t first = RunRope(300);
    // Both runs happen in the same process, and no fixed hash is stored, so this demands
    // repeatability without tying the test to one platform's rounding.
    EXPECT_EQ(RunRope(300), first);
    // A run that is one step shorter must differ, which shows that the hash really follows the
    // motion.
    EXPECT_NE(RunRope(299), first);
}

// Turns the visiting calls into one string, with a letter for the kind of call and, except for
// walls, a number, so that order and arguments are checked in a single comparison.
class CountingVisitor : public Verlet::Visitor
{
public:
    void VisitParticle(const Verlet::Particle&, int32_t index, void* userData) override
    {
        order += "p" + std::to_string(index);
        // Overwritten on every visit, so the pointer of the last particle visited remains.
        lastUserData = userData;
    }
    void VisitPositionConstraint(const Vector2&, const Verlet::Particle&, int32_t index) override
    {
        order += "c" + std::to_string(index);
    }
    void VisitStick(const Verlet::Particle&, const Verlet::Particle&, float length,
                    StickMode) override
    {
        // Sticks arrive without an index, so the length, cut to a whole number, identifies them.
        order += "s" + std::to_string(static_cast<int>(length));
    }
    void VisitWall(const Vector2&, const Vector2&) override { order += "w"; }

    std::string order;
    void* lastUserData = nullptr;
};

TEST(VerletParticleSystemTest, VisitingShowsParticlesThenConstraintsInOrder)
{
    ParticleSystem system;
    int record = 0;
    system.AddParticleWithDefaults({});
    system.AddParticleWithDefaults({});
    // The record goes on the last particle because the visitor keeps the last pointer it sees.
    system.SetParticleUserData(1, &record);
    EXPECT_EQ(system.GetParticleUserData(1), &record);
    system.AddWallConstraint({}, {0.0f, 1.0f});
    system.AddStickConstraint(0, 1, 3.0f, 1, 1.0f, StickMode::Both);
    system.AddPositionConstraint(1, {});
    system.AddGravity({0.0f, -1.0f});
    CountingVisitor visitor;
    system.Visit(visitor);
    // Constraints follow in the order they were added, not grouped by type, and the gravity
    // actuator leaves no trace in the string.
    EXPECT_EQ(visitor.order, "p0p1ws3c1");
    EXPECT_EQ(visitor.lastUserData, &record);

    system.Clear();
    EXPECT_EQ(system.GetParticleCount(), 0);
    EXPECT_EQ(system.GetConstraintCount(), 0);
    EXPECT_EQ(system.GetActuatorCount(), 0);
    system.Step(); // an empty system steps without effect
}

} // namespace
