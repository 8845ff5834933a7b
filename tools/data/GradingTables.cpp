// The colour-grading tables: one neutral table that changes nothing and the
// graded looks. Each grade runs the colour through a tint, a saturation, a
// brightness and a contrast step, in that order.
#include "tools/data/SampleData.h"

namespace tools::sample
{

std::vector<GradingEntry> GradingTables()
{
    return {
        // path, saturation, contrast, brightness, tint (r, g, b)
        {"DATA:ColorGradingLUTs\\Identity.colorgradinglut", 1.0f, 1.0f, 0.0f, {1.0f, 1.0f, 1.0f}},
        {"DATA:ColorGradingLUTs\\BlackAndWhite.colorgradinglut",
         0.0f,
         1.15f,
         0.0f,
         {1.0f, 1.0f, 1.0f}},
        {"DATA:ColorGradingLUTs\\Dusk.colorgradinglut", 0.85f, 1.1f, -0.05f, {1.12f, 0.9f, 0.86f}},
        {"DATA:ColorGradingLUTs\\Frost.colorgradinglut", 0.85f, 1.05f, 0.02f, {0.9f, 0.98f, 1.12f}},
        {"DATA:ColorGradingLUTs\\Ember.colorgradinglut", 1.0f, 1.1f, -0.02f, {1.12f, 0.92f, 0.8f}},
    };
}

} // namespace tools::sample
