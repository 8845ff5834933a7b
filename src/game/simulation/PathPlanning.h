#pragma once
// The walk of one entity to another across the lanes, planned the one way
// that the AI's path requests and the enemy target assignment share: the
// graph built for the stretch between the walker and the target with the
// walker's margin, two goals in the target's lane, one either side of it,
// and the shorter of the two paths found. Main thread only (the graph and
// the paths are process-wide scratch).
#include "game/simulation/NavGraph.h"

class Entity;
class Simulation;

// How far the walker keeps from the ends of the floor: 0.99 x its body's
// half width, 0 without a body.
float WalkerMargin(const Entity& walker);

// `path` is cleared, then holds the walk from `from` (its lane and x) to
// target x + offset or target x - offset in the target's lane, whichever is
// shorter (equal lengths: target x - offset). A goal outside [low, high] is
// not searched, except that a walker standing outside [low, high] that
// reaches neither goal inside them may take one between itself and the
// bounds. False, with `path` empty, when no goal is reached.
bool PlanPathBeside(Simulation& simulation, const Entity& from, const Entity& to, float offset,
                    float low, float high, NavPath& path);
