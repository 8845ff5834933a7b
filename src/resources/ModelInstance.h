#pragma once
// One placed copy of a model as the renderer keeps it: its own world matrix
// and bone palette over the model's shared sub-meshes and buffers. The model
// hands instances out (ModelResource::CreateInstanceData) and takes them back
// (DestroyInstanceData), counting how many are alive. Here is what every
// instance starts with; the renderer's model drawing reads the rest from the
// model itself.
#include <vector>

#include "core/Matrix.h"

class ModelResource;

class ModelInstance
{
public:
    // Identity matrices and an empty bone palette.
    explicit ModelInstance(ModelResource* model) : m_model(model) {}

    ModelResource* GetModel() const { return m_model; }

    Matrix m_world;         // identity until placed
    Matrix m_previousWorld; // identity until placed
    std::vector<Matrix> m_bonePalette;

private:
    ModelResource* m_model;
};
