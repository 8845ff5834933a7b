/*
 * Tests the keyframe curve templates through three routes: evaluating at a time, editing keys, and
 * reading binary records. Evaluation tests mostly build their curves with MakeCurve, which sends
 * the keys through CurveWriter and back in through Curve::Read, so a break in reading also shows
 * up there. Vector and colour curves are checked against a float curve with the same times and
 * weights. The reading tests run in both byte orders and compare the result, the reader's failure
 * flag and the stream position. Those based on CurveReadTest also count refusal lines in the log,
 * so they need the log history that its SetUp creates.
 */
#include "core/Curve.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MathsExpect.h"
#include "core/BinaryReader.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "formats/CurveWriter.h"

namespace
{

using formats::ByteOrder;
using formats::CurveWriter;

// Returns a curve with exactly the given keys, weights and mode. Going through a record also
// allows two keys at one time, which AddKey would merge into one.
template <class T> Curve<T> MakeCurve(const std::vector<CurveKey<T>>& keys, CurveMode mode)
{
    // Built through the reader so that the weights are the given ones.
    CurveWriter writer;
    // Version 2 is the record form that stores a weight with each key.
    writer.Record(keys, 2, static_cast<int32_t>(mode));
    MemoryStream stream(writer.Bytes().data(), static_cast<int32_t>(writer.Bytes().size()));
    BinaryReader reader(stream);
    Curve<T> curve;
    // A record with no keys reads back as one zero key, so an empty list skips the read to leave
    // the curve really empty.
    if (!keys.empty())
    {
        EXPECT_TRUE(curve.Read(reader));
    }
    // Needed for the empty list, where no record has supplied the mode.
    curve.SetMode(mode);
    return curve;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr CurveMode kLinear = CurveMode::Linear;
constexpr CurveMode kSpline = CurveMode::Spline;
// Mode 2 gives 0 between the first and last key, both included, yet still holds the end values
// outside them.
constexpr CurveMode kMode2 = static_cast<CurveMode>(2);

// One evaluation: the curve's keys and mode, the time asked for and the value due. The text names
// the case when a check fails.
struct FloatCase
{
    const char* what;
    std::vector<CurveKey<float>> keys;
    CurveMode mode;
    float time;
    float expected;
};

// Table of single evaluations. A tangent is the weight times the value difference over the time
// difference, and the Hermite blend uses it without scaling by the segment's length.
TEST(CurveTest, FloatEvaluation)
{
    // The tangents are 1 * (4 - 0) / (2 - 0) = 2. At time 0.5 the segment is a quarter done,
    // giving 4 * 0.15625 + 2 * (0.140625 - 0.046875) = 0.8125, where a straight line gives 1.
    const std::vector<CurveKey<float>> rise = {{0, 0, 1}, {2, 4, 1}};
    // Keys 0 and 2 hold the same value, so a tangent spanning them is 0. In the second segment the
    // end tangent is (0 - 1) / (2 - 1) = -1, and its middle is 1 * 0.5 + (-1) * (-0.125) = 0.625.
    const std::vector<CurveKey<float>> hill = {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}};
    // Weight 0 removes the tangents and leaves 3t^2 - 2t^3, which is 0.15625 at t = 0.25.
    const std::vector<CurveKey<float>> flatHill = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    // The tangents take the later key's weight, never the earlier one's.
    const std::vector<CurveKey<float>> weighted = {{0, 0, 3}, {2, 4, 0.5f}};
    // Neighbouring values all differ, so an evaluation exactly on a key shows whether that key's
    // own value came back.
    const std::vector<CurveKey<float>> steps = {{0, 1, 1}, {1, 5, 1}, {2, 3, 1}};
    const std::vector<CurveKey<float>> stick = {{0, 0.5f, 1}, {1, 0.4f, 1}};
    const std::vector<CurveKey<float>> single = {{5, 7, 1}};
    // The segment between these keys has no length. Up to and including time 1 the first key's
    // value counts, after it the second's.
    const std::vector<CurveKey<float>> sameTime = {{1, 2, 1}, {1, 6, 1}};
    // At time 1 the segment that ends there wins, giving 2. Just past it the curve starts from 6,
    // so the linear value at 1.5 is (6 + 8) / 2 = 7.
    const std::vector<CurveKey<float>> jump = {{0, 0, 1}, {1, 2, 1}, {1, 6, 1}, {2, 8, 1}};
    const FloatCase cases[] = {
        {"spline, tangents 2", rise, kSpline, 0.5f, 0.8125f},
        {"spline at the middle", rise, kSpline, 1.0f, 2.0f},
        {"spline, tangents 2, late", rise, kSpline, 1.5f, 3.1875f},
        {"linear", rise, kLinear, 0.5f, 1.0f},
        {"linear at the middle", rise, kLinear, 1.0f, 2.0f},
        {"linear, late", rise, kLinear, 1.5f, 3.0f},
        {"first tangent spans keys 0 and 2", hill, kSpline, 0.5f, 0.5f},
        {"second segment m1 = -1", hill, kSpline, 1.5f, 0.625f},
        {"weight 0 is a smooth step", flatHill, kSpline, 0.25f, 0.15625f},
        {"weight 0 at the middle", flatHill, kSpline, 0.5f, 0.5f},
        {"later key's weight", weighted, kSpline, 0.5f, 0.71875f},
        {"before the first key, linear", rise, kLinear, -1.0f, 0.0f},
        {"before the first key, spline", rise, kSpline, -1.0f, 0.0f},
        {"before the first key, mode 2", rise, kMode2, -1.0f, 0.0f},
        {"after the last key, linear", rise, kLinear, 3.0f, 4.0f},
        {"after the last key, spline", rise, kSpline, 3.0f, 4.0f},
        {"after the last key, mode 2", rise, kMode2, 3.0f, 4.0f},
        {"mode 2 inside the keys", rise, kMode2, 1.0f, 0.0f},
        {"mode 2 at the last key", rise, kMode2, 2.0f, 0.0f},
        {"at a key, linear", steps, kLinear, 1.0f, 5.0f},
        {"at a key, spline", steps, kSpline, 1.0f, 5.0f},
        {"at the first key, spline", steps, kSpline, 0.0f, 1.0f},
        {"at the last key, spline", steps, kSpline, 2.0f, 3.0f},
        {"stick threshold", stick, kLinear, 0.5f, 0.45f},
        {"one key, before", single, kSpline, 0.0f, 7.0f},
        {"one key, at", single, kSpline, 5.0f, 7.0f},
        {"one key, after", single, kLinear, 9.0f, 7.0f},
        {"no keys", {}, kLinear, 1.0f, 0.0f},
        {"no keys, spline", {}, kSpline, 1.0f, 0.0f},
        {"keys at one time, linear", sameTime, kLinear, 1.0f, 2.0f},
        {"keys at one time, spline", sameTime, kSpline, 1.0f, 2.0f},
        {"keys at one time, before", sameTime, kSpline, 0.5f, 2.0f},
        {"keys at one time, after", sameTime, kSpline, 1.5f, 6.0f},
        {"jump, at it", jump, kSpline, 1.0f, 2.0f},
        {"jump, after it", jump, kLinear, 1.5f, 7.0f},
        {"not-a-number time", steps, kLinear, kNaN, 1.0f},
    };
    // Results must be finite even for a segment of no length or a NaN time; the NaN case yields
    // the first key's value.
    for (const FloatCase& c : cases)
    {
        const FloatCurve curve = MakeCurve(c.keys, c.mode);
        const float value = curve.Evaluate(c.time);
        EXPECT_TRUE(std::isfinite(value)) << c.what;
        EXPECT_NEAR(value, c.expected, 1e-6f) << c.what;
    }
}

// Int and bool curves don't blend. Within a segment, linear mode returns the earlier key's value
// and spline mode the later one's.
TEST(CurveTest, SteppedEvaluation)
{
    const IntCurve linear = MakeCurve<int>({{0, 3, 1}, {1, 7, 1}}, kLinear);
    const IntCurve spline = MakeCurve<int>({{0, 3, 1}, {1, 7, 1}}, kSpline);
    // A time on a key belongs to the segment that ends there, so linear still gives 3 at 1.0 and
    // reaches 7 only after it. At 0.0 the spline is already inside the first segment and gives 7,
    // while before it the first value 3 is held.
    const struct
    {
        float time;
        int linear;
        int spline;
    } intCases[] = {{-0.5f, 3, 3}, {0.0f, 3, 7}, {0.5f, 3, 7}, {1.0f, 3, 7}, {1.5f, 7, 7}};
    for (const auto& c : intCases)
    {
        EXPECT_EQ(linear.Evaluate(c.time), c.linear) << c.time;
        EXPECT_EQ(spline.Evaluate(c.time), c.spline) << c.time;
    }

    // An emitter's active curve: on from just after 0.2 s up to and including
    // 0.5 s.
    const BoolCurve active =
        MakeCurve<bool>({{0, false, 1}, {0.2f, true, 1}, {0.5f, false, 1}}, kLinear);
    // Each switch takes effect just after its key: 0.2 is still off and 0.21 is on, 0.5 is still
    // on and 0.51 is off.
    const struct
    {
        float time;
        bool on;
    } boolCases[] = {{0.0f, false}, {0.2f, false}, {0.21f, true}, {0.5f, true}, {0.51f, false}};
    for (const auto& c : boolCases)
    {
        EXPECT_EQ(active.Evaluate(c.time), c.on) << c.time;
    }
}

// Vector and colour curves run the float rule per component: a value whose
// components are fixed multiples of one scalar evaluates to the same
// multiples of the float curve's result.
template <class T> T Make(float a);
template <> Vector2 Make(float a)
{
    return {a, -2.0f * a};
}
template <> Vector3 Make(float a)
{
    return {a, -2.0f * a, 0.5f * a};
}
template <> Color Make(float a)
{
    return {a, -2.0f * a, 0.5f * a, 3.0f * a};
}

// The overloads widen each type to a Vector4, with zeros in the unused components, so one
// ExpectNear call serves all three types.
Vector4 AsVector4(const Vector2& v)
{
    return {v.x, v.y, 0, 0};
}
Vector4 AsVector4(const Vector3& v)
{
    return {v, 0};
}
Vector4 AsVector4(const Color& c)
{
    return c.ToVector4();
}

// Empty fixture that only carries the value type; the test body runs once for each type in the
// list.
template <class T> class LinearCurveTest : public ::testing::Test
{
};
using LinearTypes = ::testing::Types<Vector2, Vector3, Color>;
TYPED_TEST_SUITE(LinearCurveTest, LinearTypes);

TYPED_TEST(LinearCurveTest, EvaluatesPerComponent)
{
    // Uneven spacing and differing weights, so that a mix-up of times or weights between keys
    // changes the result.
    const std::vector<CurveKey<float>> scalar = {{0, 0, 1}, {1, 1, 0.5f}, {2, 0, 2}, {4, 3, 1}};
    std::vector<CurveKey<TypeParam>> keys;
    for (const CurveKey<float>& k : scalar)
    {
        keys.push_back({k.time, Make<TypeParam>(k.value), k.weight});
    }
    // Both curves differ only in value type, so the float result scaled by Make is the expected
    // vector. The times cover before, on, between and after the keys.
    for (CurveMode mode : {kLinear, kSpline})
    {
        const FloatCurve reference = MakeCurve(scalar, mode);
        const Curve<TypeParam> curve = MakeCurve(keys, mode);
        for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 1.7f, 2.5f, 4.0f, 5.0f})
        {
            SCOPED_TRACE(t);
            fjtest::ExpectNear(AsVector4(curve.Evaluate(t)),
                               AsVector4(Make<TypeParam>(reference.Evaluate(t))));
        }
    }
    // Without keys there is nothing to hold, and the result is the type's default value.
    EXPECT_EQ(Curve<TypeParam>().Evaluate(1.0f), TypeParam{});
}

// Covers the two-value constructor, sorted insertion, and replacing a key at a time that is
// already taken.
TEST(CurveTest, KeyEditing)
{
    // The two values become keys at times 0 and 1 with weight 1, in linear mode.
    const FloatCurve two(2.0f, 5.0f);
    ASSERT_EQ(two.GetKeyCount(), 2);
    EXPECT_EQ(two.GetKeys()[0].time, 0.0f);
    EXPECT_EQ(two.GetKeys()[0].value, 2.0f);
    EXPECT_EQ(two.GetKeys()[1].time, 1.0f);
    EXPECT_EQ(two.GetKeys()[1].value, 5.0f);
    EXPECT_EQ(two.GetKeys()[1].weight, 1.0f);
    EXPECT_EQ(two.GetMode(), kLinear);
    EXPECT_TRUE(two.HasMoreThanOneKey());

    // Inserted in time order, whatever order the calls come in.
    FloatCurve curve;
    EXPECT_EQ(curve.GetKeyCount(), 0);
    curve.AddKey(1.0f, 10.0f);
    curve.AddKey(3.0f, 30.0f);
    curve.AddKey(0.0f, 0.0f);
    curve.AddKey(2.0f, 20.0f);
    std::vector<float> times;
    for (const auto& key : curve.GetKeys())
    {
        times.push_back(key.time);
    }
    EXPECT_EQ(times, (std::vector<float>{0, 1, 2, 3}));
    // Halfway between 20 and 30. Evaluation relies on neighbouring keys being in time order, so
    // this also depends on the sorted insertion above.
    EXPECT_EQ(curve.Evaluate(2.5f), 25.0f);

    // Both default-curve calls at time 0 leave one key.
    Vector3Curve constant;
    constant.SetKey(0.0f, {1, 1, 1});
    constant.SetKey(0.0f, {2, 2, 2});
    ASSERT_EQ(constant.GetKeyCount(), 1);
    EXPECT_EQ(constant.GetKeys()[0].value, Vector3(2, 2, 2));
    EXPECT_FALSE(constant.HasMoreThanOneKey());

    // A key set at an existing time keeps its stored weight; a new one gets 1.
    ColorCurve weighted = MakeCurve<Color>({{0, {}, 0.25f}, {1, {}, 0.5f}}, kSpline);
    weighted.AddKey(1.0f, Color(1.0f, 0.0f, 0.0f, 1.0f));
    weighted.AddKey(0.5f, Color(0.0f, 1.0f, 0.0f, 1.0f));
    // The first call replaced the key at 1.0 and the second inserted one at 0.5, which moved the
    // replaced key from index 1 to index 2.
    ASSERT_EQ(weighted.GetKeyCount(), 3);
    EXPECT_EQ(weighted.GetKeys()[2].weight, 0.5f);
    EXPECT_EQ(weighted.GetKeys()[2].value, Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(weighted.GetKeys()[1].weight, 1.0f);
}

// The integral ignores the spline mode. Over 0 to 2 the spline's own area would also be 4, so the
// half range is what tells them apart: straight lines give (1 + 2) / 2 = 1.5, the spline would
// give 1.4375.
TEST(CurveTest, IntegrateTreatsTheCurveAsStraightLines)
{
    const FloatCurve curve = MakeCurve<float>({{0, 1, 1}, {2, 3, 1}}, kSpline);
    EXPECT_FLOAT_EQ(curve.Integrate(0.0f, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(curve.Integrate(0.0f, 1.0f), 1.5f);
    // Before the first key its value 1 is held, which adds 1 for the second from -1 to 0.
    EXPECT_FLOAT_EQ(curve.Integrate(-1.0f, 2.0f), 5.0f);
    EXPECT_EQ(curve.Integrate(1.0f, 1.0f), 0.0f);
    EXPECT_EQ(FloatCurve().Integrate(0.0f, 1.0f), 0.0f);
    // Vector curves give zero here, although the area under these constant values is not zero.
    EXPECT_EQ(Vector3Curve(Vector3(1, 1, 1), Vector3(1, 1, 1)).Integrate(0.0f, 1.0f),
              Vector3::Zero);
}

// Reading, in both byte orders.

struct ReadOutcome
{
    bool ok;
    bool failed;
    int32_t consumed;
};

// Reads one record and reports Read's result, the reader's failure flag and the number of bytes
// taken. Both readers sit on one stream, but only the one for the given order is read from, so the
// stream position belongs to that read alone.
template <class T>
ReadOutcome ReadFrom(Curve<T>& curve, const std::vector<uint8_t>& bytes, ByteOrder order)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader little(stream);
    BinaryReaderEndianSwapped big(stream);
    BinaryReader& reader = order == ByteOrder::Big ? big : little;
    const bool ok = curve.Read(reader);
    return {ok, reader.Failed(), stream.GetPosition()};
}

// Counts the lines in the log history that contain the text; a line counts once however often the
// text occurs in it. The history keeps growing during a test, so a caller looking for new lines
// must compare with an earlier count.
int CountLogLines(const std::string& text)
{
    std::vector<std::string> lines;
    GetLogLines(GetLogLineCount(), 2000, lines);
    int count = 0;
    for (const std::string& line : lines)
    {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Runs each test once per byte order. The log is shared by the tests, so it is reset before and
// after each one, and a fresh history makes the counts start at zero.
class CurveReadTest : public ::testing::TestWithParam<ByteOrder>
{
protected:
    void SetUp() override
    {
        ResetLogForTesting();
        CreateLogHistory();
        // The log file output is discarded; the tests look at the history instead.
        OpenLogFile("/dev/null", kLogVerbose, kLogAll);
    }
    void TearDown() override
    {
        DestroyLogHistory();
        ResetLogForTesting();
    }
    ByteOrder Order() const { return GetParam(); }
};

// The lambda gives the two runs readable names in place of an index.
INSTANTIATE_TEST_SUITE_P(ByteOrders, CurveReadTest,
                         ::testing::Values(ByteOrder::Little, ByteOrder::Big),
                         [](const auto& info)
                         { return info.param == ByteOrder::Big ? "BigEndian" : "LittleEndian"; });

// Compares exactly and in order. Reading only carries the float bits over, so no tolerance is
// needed.
bool SameKeys(const std::vector<CurveKey<float>>& a, const std::vector<CurveKey<float>>& b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].weight != b[i].weight)
        {
            return false;
        }
    }
    return true;
}

// The version decides the layout: weights are present from version 2 and the mode from version 1.
// Absent weights become 1, and an absent mode leaves the curve's own in place.
TEST_P(CurveReadTest, RecordVersions)
{
    using Keys = std::vector<CurveKey<float>>;
    const struct
    {
        const char* what;
        void (*write)(CurveWriter&);
        // Differs from the stored mode in each record that has one, so a mode that was not read
        // shows up. The version 0 cases use spline because a new curve is linear and a reset would
        // otherwise go unnoticed.
        CurveMode modeBefore;
        Keys keys;
        CurveMode mode;
    } cases[] = {
        {"version 0: no weights, the mode kept",
         [](CurveWriter& w) { w.Header(2, 0).Float(0).Float(1).Float(1).Float(3); }, kSpline,
         Keys{{0, 1, 1}, {1, 3, 1}}, kSpline},
        {"version 1: no weights, the mode read",
         [](CurveWriter& w) { w.Header(2, 1).Float(0).Float(1).Float(1).Float(3).Mode(1); },
         kLinear, Keys{{0, 1, 1}, {1, 3, 1}}, kSpline},
        {"version 2: weights",
         [](CurveWriter& w)
         { w.Header(2, 2).Float(0).Float(1).Float(0.25f).Float(1).Float(3).Float(0.5f).Mode(0); },
         kSpline, Keys{{0, 1, 0.25f}, {1, 3, 0.5f}}, kLinear},
        {"version 3 reads as 2",
         [](CurveWriter& w) { w.Header(1, 3).Float(0.5f).Float(2).Float(0.75f).Mode(1); }, kLinear,
         Keys{{0.5f, 2, 0.75f}}, kSpline},
        {"version 255: a negative header is still a count",
         [](CurveWriter& w) { w.Header(1, 255).Float(0.5f).Float(2).Float(0.75f).Mode(1); },
         kLinear, Keys{{0.5f, 2, 0.75f}}, kSpline},
        {"no keys, version 2: one zero key and the mode",
         [](CurveWriter& w) { w.Header(0, 2).Mode(1); }, kLinear, Keys{{0, 0, 1}}, kSpline},
        {"no keys, version 0: one zero key, the mode kept", [](CurveWriter& w) { w.Header(0, 0); },
         kSpline, Keys{{0, 0, 1}}, kSpline},
        {"an unknown mode is kept as read",
         [](CurveWriter& w) { w.Header(1, 1).Float(0).Float(5).Mode(7); }, kLinear, Keys{{0, 5, 1}},
         static_cast<CurveMode>(7)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CurveWriter writer(Order());
        c.write(writer);
        FloatCurve curve(8.0f, 9.0f); // replaced by the read
        // With three keys beforehand, a read that appended or only overwrote the first keys would
        // leave too many.
        curve.AddKey(2.0f, 10.0f);
        curve.SetMode(c.modeBefore);
        const ReadOutcome outcome = ReadFrom(curve, writer.Bytes(), Order());
        EXPECT_TRUE(outcome.ok);
        EXPECT_FALSE(outcome.failed);
        // Taking exactly the written bytes shows that the version's layout was followed, with no
        // optional field skipped or invented.
        EXPECT_EQ(outcome.consumed, static_cast<int32_t>(writer.Bytes().size()));
        EXPECT_TRUE(SameKeys(curve.GetKeys(), c.keys));
        EXPECT_EQ(curve.GetMode(), c.mode);
    }
    EXPECT_EQ(CountLogLines("Curve record refused"), 0);
}

// Keys of each value type that use every component.
template <class T> std::vector<CurveKey<T>> SampleKeys();
template <> std::vector<CurveKey<float>> SampleKeys()
{
    return {{-1.0f, 0.5f, 0.25f}, {2.0f, -3.0f, 2.0f}};
}
template <> std::vector<CurveKey<Vector2>> SampleKeys()
{
    return {{0.0f, {1, -2}, 0.5f}, {1.5f, {3.5f, 4}, 1.0f}};
}
template <> std::vector<CurveKey<Vector3>> SampleKeys()
{
    return {{0.0f, {1, -2, 3}, 0.5f}, {1.5f, {3.5f, 4, -6}, 1.0f}};
}
template <> std::vector<CurveKey<Color>> SampleKeys()
{
    return {{0.0f, {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f}, {1.5f, {1.0f, 0.5f, 0.25f, 1.0f}, 1.0f}};
}
// Both large values need more than 16 bits, and one is negative, so a narrowed or wrongly swapped
// read changes them.
template <> std::vector<CurveKey<int>> SampleKeys()
{
    return {{0.0f, -70000, 0.5f}, {1.5f, 123456789, 1.0f}, {2.0f, 0, 1.0f}};
}
template <> std::vector<CurveKey<bool>> SampleKeys()
{
    return {{0.0f, true, 0.5f}, {1.5f, false, 1.0f}, {3.0f, true, 2.0f}};
}

// Fixture for all six value types, including int and bool, which LinearCurveTest leaves out.
template <class T> class CurveInstanceTest : public ::testing::Test
{
};
using CurveValueTypes = ::testing::Types<float, Vector2, Vector3, Color, int, bool>;
TYPED_TEST_SUITE(CurveInstanceTest, CurveValueTypes);

TYPED_TEST(CurveInstanceTest, ReadsItsValuesInBothByteOrders)
{
    const std::vector<CurveKey<TypeParam>> keys = SampleKeys<TypeParam>();
    // Header, then time, weight and value for each key, then the mode. Two Vector3 keys take 4 + 2
    // * (8 + 12) + 4 = 48 bytes.
    const int32_t recordBytes =
        4 + static_cast<int32_t>(keys.size()) * (8 + CurveTraits<TypeParam>::kValueBytes) + 4;
    for (ByteOrder order : {ByteOrder::Little, ByteOrder::Big})
    {
        CurveWriter writer(order);
        writer.Record(keys, 2, 1).Int32(0x5A5A5A5A); // what follows the record
        Curve<TypeParam> curve;
        const ReadOutcome outcome = ReadFrom(curve, writer.Bytes(), order);
        ASSERT_TRUE(outcome.ok);
        // Because more bytes follow the record, reading too far would not fail; only the position
        // gives it away.
        EXPECT_EQ(outcome.consumed, recordBytes);
        ASSERT_EQ(curve.GetKeyCount(), static_cast<int>(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(curve.GetKeys()[i].time, keys[i].time);
            EXPECT_EQ(curve.GetKeys()[i].value, keys[i].value);
            EXPECT_EQ(curve.GetKeys()[i].weight, keys[i].weight);
        }
        EXPECT_EQ(curve.GetMode(), CurveMode::Spline);
    }
}

// Cuts a 68-byte record, 4 + 3 * 20 + 4, at each shorter length. Even with only the last byte of
// the mode missing, the read must stop at the header and leave the curve's key and mode as they
// were.
TEST_P(CurveReadTest, ATruncatedRecordIsRefusedWhole)
{
    CurveWriter writer(Order());
    writer.Record<Vector3>({{0, {1, 2, 3}, 0.5f}, {1, {4, 5, 6}, 1}, {2, {7, 8, 9}, 2}}, 2, 1);
    const std::vector<uint8_t> full = writer.Bytes();
    for (size_t cut = 0; cut < full.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        const std::vector<uint8_t> bytes(full.begin(), full.begin() + cut);
        Vector3Curve curve;
        curve.SetKey(9.0f, {9, 9, 9});
        // Earlier cuts have already logged their refusals, so only the increase counts: one line
        // for each refused read.
        const int logged = CountLogLines("Curve record refused");
        const ReadOutcome outcome = ReadFrom(curve, bytes, Order());
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.failed);
        // Refused on the header: no key was read.
        EXPECT_EQ(outcome.consumed, std::min<int32_t>(static_cast<int32_t>(cut), 4));
        ASSERT_EQ(curve.GetKeyCount(), 1);
        EXPECT_EQ(curve.GetKeys()[0].value, Vector3(9, 9, 9));
        EXPECT_EQ(curve.GetMode(), kLinear);
        EXPECT_EQ(CountLogLines("Curve record refused"), logged + 1);
    }
}

// The header claims 16777215 keys, the largest 24-bit count, but only 24 bytes follow, enough for
// two float keys of 12 bytes. The count has to be checked against the remaining bytes before keys
// are read, and the curve keeps its two keys.
TEST_P(CurveReadTest, AHugeKeyCountIsRefusedBeforeAnyKeyIsRead)
{
    CurveWriter writer(Order());
    writer.Header(0xFFFFFF, 2);
    for (int i = 0; i < 6; ++i)
    {
        writer.Float(1.0f);
    }
    FloatCurve curve(1.0f, 2.0f);
    const ReadOutcome outcome = ReadFrom(curve, writer.Bytes(), Order());
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.consumed, 4);
    EXPECT_EQ(curve.GetKeyCount(), 2);
    // The count in the message shows that the header was decoded correctly in either byte order.
    EXPECT_EQ(CountLogLines("Curve record refused: 16777215 keys"), 1);
}

} // namespace
