#pragma once
// What the application shell calls in the session flow's player slots. The
// session subsystem implements it; the shell only holds the interface, so
// the dependency runs upwards.
class PlayerSlotsInterface
{
public:
    virtual ~PlayerSlotsInterface() = default;
    // Stores the character progress record of each local player slot that
    // has a chosen character, as a blob in the save stores through the
    // platform services.
    virtual void SaveProgress() = 0;
};
