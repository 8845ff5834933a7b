// The colour-grading tables: one neutral table that changes nothing and two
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
        {"DATA:ColorGradingLUTs\\Dusk.colorgradinglut", 0.8f, 1.1f, -0.03f, {1.08f, 0.92f, 0.86f}},
    };
}

} // namespace tools::sample
