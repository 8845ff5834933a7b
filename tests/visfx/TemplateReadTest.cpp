/*
 * Checks that effect records are read back from big-endian bytes correctly, or refused. Records
 * are filled in memory, written for one version and read as the same or another one, which shows
 * where fields enter the format and what stands in for them in older files. Refusal means a null
 * template, with a reason in the context's error text. ReadAs and ExpectEveryCutRefused set up
 * stream, reader and context themselves, because they need mismatched versions or shortened data;
 * many other tests go through the ReadTransform and ReadRender helpers.
 */
#include <gtest/gtest.h>

#include "VisFXTestSupport.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "visfx/Beam.h"
#include "visfx/Billboard.h"
#include "visfx/MovingTransforms.h"
#include "visfx/ObjectEmitter.h"
#include "visfx/Particles.h"
#include "visfx/PlacementTransforms.h"
#include "visfx/Trail.h"

namespace fxtest
{
namespace
{

using formats::FxFloatCurve;

// The record's bytes as written for `writtenVersion`, read back as
// `readVersion`: a version gate the reader got wrong reads out of step.
std::unique_ptr<TransformObjectBaseTemplate> ReadAs(const FxTransform& record,
                                                    int32_t writtenVersion, int32_t readVersion)
{
    formats::BigEndianWriter out;
    formats::WriteFxTransform(out, record, writtenVersion);
    MemoryStream stream(out.Bytes().data(), static_cast<int32_t>(out.Size()));
    BinaryReaderEndianSwapped reader(stream);
    EffectReadContext context;
    context.version = readVersion;
    auto result = CreateTransformObjectTemplate(reader, context);
    // A record read in step ends exactly at the end of its bytes.
    if (result != nullptr && !reader.AtEnd())
    {
        // A reader that skips a field can still succeed and stop short of the end. Turning that
        // into null as well lets the callers test for one result, whichever way the versions
        // disagree.
        return nullptr;
    }
    return result;
}

// A node with a billboard under it, so that the render record after the
// node's own fields shows whether they were read in step.
FxTransform WithBillboard(FxTransform node)
{
    // If the node's fields are read a byte too long or too short, the billboard's tag is looked
    // for at the wrong place, and a tag that is not known refuses the record.
    node.renders.push_back(FxRender("BILL"));
    return node;
}

TEST(TransformTemplateReadTest, VersionGatesOfTheTransformKinds)
{
    // The two versions of a row are neighbours on either side of a change in the layout. ATTA
    // needs two rows because its extra byte exists in 1014 and 1015 and is gone again in 1016. In
    // its second row the version without the byte is therefore the higher one, and "before" does
    // not mean earlier.
    const struct
    {
        const char* tag;
        int32_t before;
        int32_t from;
    } gates[] = {
        {"STAT", 1004, 1005}, // three unused floats after the matrix
        {"ATCO", 1022, 1023}, // snapToSurface
        {"OBJE", 1010, 1011}, // startDelay
        {"ATTA", 1013, 1014}, // the extra byte of 1014 and 1015
        {"ATTA", 1016, 1015},
    };
    for (const auto& gate : gates)
    {
        const FxTransform record = WithBillboard(FxTransform(gate.tag));
        // Both versions must first read their own bytes in step; otherwise a null from the
        // mismatched reads below would say nothing about the gate.
        EXPECT_NE(ReadAs(record, gate.before, gate.before), nullptr) << gate.tag << gate.before;
        EXPECT_NE(ReadAs(record, gate.from, gate.from), nullptr) << gate.tag << gate.from;
        // Read with the other side's version, the record goes out of step.
        EXPECT_EQ(ReadAs(record, gate.before, gate.from), nullptr) << gate.tag << gate.before;
        // Here the bytes hold more than the reader expects, where the read above expects more than
        // was written. A gate has to show in both directions.
        EXPECT_EQ(ReadAs(record, gate.from, gate.before), nullptr) << gate.tag << gate.from;
    }
}

TEST(TransformTemplateReadTest, OwnFieldsAreKept)
{
    FxTransform stat("STAT");
    stat.localMatrix = MatrixTranslation(1, 2, 3);
    auto s = ReadTransform(stat, 1028);
    ASSERT_NE(s, nullptr);
    // The translation sits in elements 12 to 14 of the matrix, so element 13 is the y of (1, 2,
    // 3). The unchecked cast relies on the tag STAT having produced this template type.
    EXPECT_FLOAT_EQ(static_cast<StaticTransformTemplate&>(*s).GetLocalMatrix().m[13], 2.0f);

    FxTransform emitter("OBJE");
    emitter.emitter.startDelay = 1.5f;
    emitter.emitter.forceMode = 2;
    auto e = ReadTransform(emitter, 1011);
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(static_cast<ObjectEmitterTemplate&>(*e).GetSettings().startDelay, 1.5f);
    EXPECT_EQ(static_cast<ObjectEmitterTemplate&>(*e).GetSettings().forceMode, 2);
    // The record still says 1.5, but 1010 has no such field, so the setting stays at 0.
    auto e1010 = ReadTransform(emitter, 1010);
    EXPECT_FLOAT_EQ(static_cast<ObjectEmitterTemplate&>(*e1010).GetSettings().startDelay, 0.0f);

    // Before 1023 an attachment never snaps.
    FxTransform attach("ATCO");
    attach.snapToSurface = true;
    auto a1022 = ReadTransform(attach, 1022);
    auto a1023 = ReadTransform(attach, 1023);
    EXPECT_FALSE(static_cast<AttachToCollisionObjectTemplate&>(*a1022).GetSettings().snapToSurface);
    EXPECT_TRUE(static_cast<AttachToCollisionObjectTemplate&>(*a1023).GetSettings().snapToSurface);
}

TEST(TransformTemplateReadTest, UnknownTagsRefuseTheFile)
{
    std::string error;
    EXPECT_EQ(ReadTransform(FxTransform("XXXX"), 1028, nullptr, &error), nullptr);
    EXPECT_NE(error.find("XXXX"), std::string::npos);

    FxTransform root("ROOT");
    root.children.push_back(FxTransform("root")); // case matters
    EXPECT_EQ(ReadTransform(root, 1028, nullptr, &error), nullptr);

    FxTransform withRender("ROOT");
    withRender.renders.push_back(FxRender("SPRK"));
    // Clearing the text makes sure that the tag found below was reported by this read and not left
    // from an earlier one.
    error.clear();
    EXPECT_EQ(ReadTransform(withRender, 1028, nullptr, &error), nullptr);
    EXPECT_NE(error.find("SPRK"), std::string::npos);

    // Render tags are not transform tags and the other way round.
    FxTransform misplaced("ROOT");
    misplaced.children.push_back(FxTransform("BILL"));
    EXPECT_EQ(ReadTransform(misplaced, 1028), nullptr);
}

TEST(TransformTemplateReadTest, CountsAreCheckedAgainstTheBytesLeft)
{
    // The counts are set apart from the lists, so a record can claim a number of children or
    // renders that it does not hold.
    FxTransform negative("ROOT");
    negative.childCount = -5;
    negative.renderCount = -1;
    auto n = ReadTransform(negative, 1028);
    ASSERT_NE(n, nullptr); // 0 or less reads no records
    EXPECT_TRUE(n->GetChildren().empty());

    // Both counts claim more records than the bytes left can hold. The first would also overflow a
    // 32-bit product with a record size of 2 or more; the second is small enough to look plausible
    // and must be caught by the bytes alone.
    for (int32_t count : {0x7fffffff, 1000})
    {
        FxTransform lying("ROOT");
        lying.childCount = count;
        std::string error;
        EXPECT_EQ(ReadTransform(lying, 1028, nullptr, &error), nullptr) << count;
        // The wording of the reason shows that the count itself was refused, not some tag read
        // from beyond the record.
        EXPECT_NE(error.find("past the end"), std::string::npos) << error;
        FxTransform lyingRenders("ROOT");
        lyingRenders.renderCount = count;
        EXPECT_EQ(ReadTransform(lyingRenders, 1028), nullptr) << count;
    }
}

TEST(TransformTemplateReadTest, NestingIsLimited)
{
    // Builds the chain from the inside out: the ROOT is the innermost node and gets wrapped depth
    // - 1 times. A depth of 3 gives STAT, STAT, ROOT, so the depth counts nodes, not the steps
    // between them.
    auto nested = [](int depth)
    {
        FxTransform node("ROOT");
        for (int i = 1; i < depth; ++i)
        {
            FxTransform parent("STAT");
            parent.children.push_back(std::move(node));
            node = std::move(parent);
        }
        return node;
    };
    // The limit is inclusive: a chain of exactly kMaxDepth nodes loads, and one more node refuses
    // it.
    EXPECT_NE(ReadTransform(nested(EffectReadContext::kMaxDepth), 1028), nullptr);
    std::string error;
    EXPECT_EQ(ReadTransform(nested(EffectReadContext::kMaxDepth + 1), 1028, nullptr, &error),
              nullptr);
    EXPECT_NE(error.find("nested"), std::string::npos);
}

// Reads every proper prefix of the record's bytes (each must be refused
// with a reason) and then the whole record (which must be read).
void ExpectEveryCutRefused(const FxTransform& record)
{
    formats::BigEndianWriter out;
    formats::WriteFxTransform(out, record, 1028);
    const std::vector<uint8_t>& bytes = out.Bytes();
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        MemoryStream stream(bytes.data(), static_cast<int32_t>(size));
        BinaryReaderEndianSwapped reader(stream);
        // A fresh context for each cut keeps the reason given for one length from satisfying the
        // check for the next.
        EffectReadContext context;
        context.version = 1028;
        // A fatal assertion returns from this helper alone. The first bad cut ends the work on
        // this record, and the calling test goes on with its next kind.
        ASSERT_EQ(CreateTransformObjectTemplate(reader, context), nullptr)
            << record.tag << " cut at " << size;
        ASSERT_FALSE(context.error.empty()) << record.tag << " cut at " << size;
    }
    // Reading the uncut bytes shows that the refusals above were due to the cut and not to a
    // record that could not be read anyway.
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReaderEndianSwapped reader(stream);
    EffectReadContext context;
    context.version = 1028;
    EXPECT_NE(CreateTransformObjectTemplate(reader, context), nullptr) << context.error;
}

TEST(TransformTemplateReadTest, EveryCutOfEveryKindIsRefusedCleanly)
{
    // Each transform kind with a child and a render record under it ...
    for (const char* tag : {"ROOT", "OBJE", "STAT", "CIRC", "DROP", "NORO", "AIMA", "ATTA", "RNDT",
                            "SR2T", "ATCO", "ANIT", "CONT"})
    {
        // With a child and a render present, the cuts also fall inside nested records and not just
        // inside the node's own fields.
        FxTransform node(tag);
        node.children.push_back(FxTransform("ROOT"));
        node.renders.push_back(FxRender("BILL"));
        ExpectEveryCutRefused(node);
    }
    // ... and each render kind under a root. (Cut apart record by record: one
    // tree of all of them would take a square of its length to cut.)
    for (const char* tag : {"BEAM", "BILL", "LIGH", "PART", "RING", "TRAI", "TRAB", "SUNB"})
    {
        FxTransform node("ROOT");
        node.renders.push_back(FxRender(tag));
        ExpectEveryCutRefused(node);
    }
}

TEST(TransformTemplateReadTest, LoopingAnywhereInTheTreeSetsTheFlags)
{
    FxTransform root("ROOT");
    FxTransform a("STAT");
    FxTransform b("STAT");
    FxTransform c("NORO");
    FxRender looping("BILL");
    looping.common.looping = true;
    // push_back copies the record, so the tree is put together from the deepest node upwards; a
    // change to c after this chain would not reach the root.
    c.renders.push_back(looping);
    b.children.push_back(c);
    a.children.push_back(b);
    root.children.push_back(a);
    root.renders.push_back(FxRender("BILL"));
    EXPECT_NE(ReadTransform(root, 1028)->GetFlags(), 0);
    // Dropping the children removes the one looping record. The plain billboard directly under the
    // root stays, and on its own it must leave the flags at 0.
    root.children.clear();
    EXPECT_EQ(ReadTransform(root, 1028)->GetFlags(), 0);
}

TEST(RenderTemplateReadTest, ParticleFieldsOfAnOldFileKeepTheirDefaults)
{
    // The fields get values that differ from their defaults, so a default seen in the old template
    // must come from the reader and not from the record. That is why storedFlag is set to false
    // here. The drag is the exception among the checks: version 1001 already stores it, so 0.25
    // comes back.
    FxRender record("PART");
    formats::FxParticles& p = record.particles;
    p.rateByParameter = FxFloatCurve::Constant(2.0f);
    p.alphaByParameter = FxFloatCurve::Constant(3.0f);
    p.valueOverLife = FxFloatCurve::Constant(4.0f);
    p.sizeByParameter = FxFloatCurve::Constant(5.0f);
    p.widthOverLife = FxFloatCurve::Constant(6.0f);
    p.sizeVariance = 0.5f;
    p.storedFlag = false;
    p.collide = true;
    p.bounce = 0.9f;
    p.localSpace = true;
    p.turbulence = Vector3(1, 2, 3);
    p.drag = 0.25f;
    p.orientation = 3;

    auto old = ReadRenderAs<ParticlesTemplate>(record, 1001);
    ASSERT_NE(old, nullptr);
    const ParticlesSettings& o = old->GetSettings();
    EXPECT_FLOAT_EQ(o.rateByParameter.Sample(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(o.alphaByParameter.Sample(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(o.valueOverLife.Sample(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(o.sizeByParameter.Sample(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(o.widthOverLife.Sample(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(o.sizeVariance, 0.0f);
    EXPECT_TRUE(o.storedFlag);
    EXPECT_FALSE(o.collide);
    EXPECT_FLOAT_EQ(o.bounce, 0.5f);
    EXPECT_FALSE(o.localSpace);
    EXPECT_EQ(o.turbulence, Vector3());
    EXPECT_FLOAT_EQ(o.drag, 0.25f);
    EXPECT_EQ(o.orientation, 1); // the bool false of an old file
    // An old file has just a bool for the orientation, which can tell two values apart: 3 came
    // back as 1 above, while 0 survives as 0.
    record.particles.orientation = 0;
    EXPECT_EQ(ReadRenderAs<ParticlesTemplate>(record, 1001)->GetSettings().orientation, 0);

    record.particles.orientation = 3;
    auto latest = ReadRenderAs<ParticlesTemplate>(record, 1028);
    ASSERT_NE(latest, nullptr);
    const ParticlesSettings& n = latest->GetSettings();
    EXPECT_FLOAT_EQ(n.rateByParameter.Sample(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(n.widthOverLife.Sample(0.5f), 6.0f);
    EXPECT_FLOAT_EQ(n.valueOverLife.Sample(0.5f), 4.0f);
    EXPECT_FALSE(n.storedFlag);
    EXPECT_TRUE(n.collide);
    EXPECT_TRUE(n.localSpace);
    EXPECT_EQ(n.turbulence, Vector3(1, 2, 3));
    EXPECT_EQ(n.orientation, 3);
    EXPECT_EQ(n.sizeOverLife.GetSamples().size(), 200u);
    // Each gate on its own: the record written for one version and read as
    // the next goes out of step.
    for (int32_t version : {1002, 1013, 1018, 1020, 1021, 1026, 1027, 1028})
    {
        formats::BigEndianWriter out;
        formats::WriteFxRender(out, record, version - 1);
        MemoryStream stream(out.Bytes().data(), static_cast<int32_t>(out.Size()));
        BinaryReaderEndianSwapped reader(stream);
        EffectReadContext context;
        context.version = version;
        auto read = CreateRenderObjectTemplate(reader, context);
        // Nothing follows the record here, so the mismatch can show in two ways: the reader runs
        // out of bytes and refuses, or it finishes with bytes left over. Either one counts.
        EXPECT_TRUE(read == nullptr || !reader.AtEnd()) << version;
    }
}

TEST(RenderTemplateReadTest, GatesAndCountsOfTheOtherKinds)
{
    FxRender lightning("LIGH");
    lightning.lightning.jitter = Vector3(0.8f, 0.1f, 0.2f);
    auto l1014 = ReadRenderAs<LightningTemplate>(lightning, 1014);
    auto l1015 = ReadRenderAs<LightningTemplate>(lightning, 1015);
    ASSERT_TRUE(l1014 && l1015);
    // The older layout yields one jitter value for the three axes, the record's x. The differing y
    // and z in the record make that visible.
    EXPECT_EQ(l1014->GetSettings().jitter, Vector3(0.8f, 0.8f, 0.8f));
    EXPECT_EQ(l1015->GetSettings().jitter, Vector3(0.8f, 0.1f, 0.2f));

    // Lightning point counts are held to what a bolt can draw.
    for (auto [written, kept] : {std::pair{100, 64}, {64, 64}, {3, 3}, {1, 2}, {-7, 2}})
    {
        lightning.lightning.points = written;
        // The range kept is 2 to 64: 100 comes down to 64, while 1 and -7 go up to 2, the fewest
        // points that make a segment. Unlike the counts further down, small values are raised
        // here.
        EXPECT_EQ(ReadRenderAs<LightningTemplate>(lightning, 1028)->GetSettings().points, kept);
    }

    FxRender trail("TRAI");
    trail.trail.facing = 2;
    EXPECT_EQ(ReadRenderAs<TrailTemplate>(trail, 1009)->GetSettings().facing, 0);
    EXPECT_EQ(ReadRenderAs<TrailTemplate>(trail, 1010)->GetSettings().facing, 2);

    FxRender beam("BEAM");
    beam.beam.facing = 1;
    beam.beam.segmentsByLength = true;
    beam.beam.widthByParameter = FxFloatCurve::Constant(3.0f);
    // Versions 1005 and 1022 lie on either side of the changes to these three fields without
    // pinning down where each came in. The trail check above uses neighbouring versions and does
    // pin its gate to 1010.
    auto b1005 = ReadRenderAs<BeamTemplate>(beam, 1005);
    EXPECT_EQ(b1005->GetSettings().facing, 0);
    EXPECT_FALSE(b1005->GetSettings().segmentsByLength);
    EXPECT_FLOAT_EQ(b1005->GetSettings().widthByParameter.Evaluate(0.5f), 1.0f);
    auto b1022 = ReadRenderAs<BeamTemplate>(beam, 1022);
    EXPECT_EQ(b1022->GetSettings().facing, 1);
    EXPECT_TRUE(b1022->GetSettings().segmentsByLength);
    EXPECT_FLOAT_EQ(b1022->GetSettings().widthByParameter.Evaluate(0.5f), 3.0f);

    FxRender billboard("BILL");
    billboard.billboard.offset = 2.0f;
    billboard.billboard.fadeByAngle = true;
    billboard.billboard.sizeByParameter = FxFloatCurve::Constant(4.0f);
    auto bb1002 = ReadRenderAs<BillboardTemplate>(billboard, 1002);
    EXPECT_FLOAT_EQ(bb1002->GetSettings().offset, 0.0f);
    EXPECT_FALSE(bb1002->GetSettings().fadeByAngle);
    auto bb1025 = ReadRenderAs<BillboardTemplate>(billboard, 1025);
    EXPECT_FLOAT_EQ(bb1025->GetSettings().offset, 2.0f);
    EXPECT_TRUE(bb1025->GetSettings().fadeByAngle);
    EXPECT_FLOAT_EQ(bb1025->GetSettings().sizeByParameter.Evaluate(0.0f), 4.0f);

    FxRender ring("RING");
    ring.ring.textureRepeats = 4;
    ring.ring.height = FxFloatCurve::Constant(2.0f);
    // A ring from before 1024 gets 32 repeats, whatever the record says.
    EXPECT_EQ(ReadRenderAs<RingTemplate>(ring, 1023)->GetSettings().textureRepeats, 32);
    EXPECT_EQ(ReadRenderAs<RingTemplate>(ring, 1024)->GetSettings().textureRepeats, 4);
    EXPECT_FLOAT_EQ(ReadRenderAs<RingTemplate>(ring, 1006)->GetSettings().height.Evaluate(0), 0);
    EXPECT_FLOAT_EQ(ReadRenderAs<RingTemplate>(ring, 1007)->GetSettings().height.Evaluate(0), 2);

    // Counts of things to generate have nothing behind them in the file:
    // whether one loads must not depend on where its record sits, so they
    // are held at a fixed maximum instead of being weighed against the bytes
    // left. 0 and below read as they are (and draw nothing).
    struct Case
    {
        int32_t inFile;
        int32_t kept;
    };
    // 1024 is the largest count kept and 1025 the first one cut down. 1000 exceeds the bytes left
    // and must still load unchanged, which a check against the remaining data would prevent. -3
    // shows that there is no lower bound.
    const Case cases[] = {{1000, 1000}, {1024, 1024}, {1025, 1024}, {1 << 30, 1024}, {-3, -3}};
    for (const Case& c : cases)
    {
        FxRender sunBeams("SUNB");
        sunBeams.sunBeams.beamCount = c.inFile;
        FxRender ring("RING");
        ring.ring.segments = c.inFile;
        FxRender beam("BEAM");
        beam.beam.segments = c.inFile;
        formats::BigEndianWriter record;
        formats::WriteFxRender(record, beam, 1028);
        ASSERT_LT(record.Size(), 1000u); // so 1000 is more than the bytes left
        auto readSunBeams = ReadRenderAs<SunBeamsTemplate>(sunBeams, 1028);
        auto readRing = ReadRenderAs<RingTemplate>(ring, 1028);
        auto readBeam = ReadRenderAs<BeamTemplate>(beam, 1028);
        ASSERT_NE(readSunBeams, nullptr) << c.inFile;
        ASSERT_NE(readRing, nullptr) << c.inFile;
        ASSERT_NE(readBeam, nullptr) << c.inFile;
        EXPECT_EQ(readSunBeams->GetSettings().beamCount, c.kept);
        EXPECT_EQ(readRing->GetSettings().segments, c.kept);
        EXPECT_EQ(readBeam->GetSettings().segments, c.kept);
    }
}

TEST(RenderTemplateReadTest, TexturesAreLookedUpThroughTheRequester)
{
    TextureWorld world;
    FxRender record("BILL");
    record.common.texture = "DATA:Textures\\Spark.tex";
    auto t = ReadRender(record, 1028, &world);
    ASSERT_NE(t->GetTexture(), nullptr);
    EXPECT_EQ(t->GetTexture(), world.Texture("DATA:Textures\\Spark.tex"));
    // A texture not yet loaded holds the template back, a failed one does not.
    EXPECT_FALSE(t->IsReady());
    // A failed load counts as finished, so the template stops waiting and becomes ready, while
    // IsTextureReady still tells that there is no usable texture.
    t->GetTexture()->SetLoadState(ResourceLoadState::Failed);
    EXPECT_TRUE(t->IsReady());
    EXPECT_FALSE(t->IsTextureReady());
    record.common.texture = "";
    EXPECT_EQ(ReadRender(record, 1028, &world)->GetTexture(), nullptr);
}

} // namespace
} // namespace fxtest
