#pragma once
// A colour-grading table file as a resource. The table and its reader are
// the renderer's ColorGradingLUT: this wrapper reads the file's bytes and
// hands them to ColorGradingLUT::Read, so the file rules are the renderer's
// (version 0 or 1; an edge of at least 1; the whole cube present). The table
// keeps the file's edge; the grading texture resamples it to its own. A
// refused file fails the load and leaves the table as it was
// (the initial 16-edge table on a first load). Releasing keeps the table; a
// later load reads the file over it. Main thread only.
#include "render/ColorGradingLUT.h"
#include "resources/ResourceObject.h"

class ColorGradingLUTResource : public ResourceObject
{
public:
    ColorGradingLUTResource(EngineModules* engineModules, uint32_t filenameId, int32_t stackLevel);

    ResourceType GetType() const override { return ResourceType::ColorGradingLUT; }
    bool AreDependenciesReady() override { return true; }
    void UnloadData() override {}
    ReadFileResult ReadFile() override;

    const ColorGradingLUT& GetTable() const { return m_table; }

private:
    ColorGradingLUT m_table;
};
