#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine3d/pipeline.h"
#include "engine3d/sphere.h"
#include "harness.h"
#include "platform/memory_pools.h"
#include "shell/memory.h"

namespace {
constexpr int32_t unit = 65536;  // one world unit in 16.16

FixedMatrix fixedIdentity(int32_t tz = 0) {
    FixedMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = unit;
    m.m[11] = tz;
    return m;
}

class Pipeline : public testing::Test {
  protected:
    void SetUp() override {
        startEngine();
        markScratch();
        objectCount = 0;
        focalLength = 109;
        bendEnabled = 0;
        bendFactor = 0;
        lightPoint[0] = lightPoint[1] = 0, lightPoint[2] = -100;  // light direction (0, 0, -1024)
        worldToObject = fixedIdentity();
        resetTriangles();
    }
    void TearDown() override {
        objectCount = 0;
        bendOff();
        bendFactor = 0;
        releaseScratch();
    }

    // An object whose camera-space vertices (16.16) are set directly, with the
    // given faces; normals face the light, shades are 40, texture coordinates (n, 2n).
    Object3D* objectInView(int32_t flags, const std::vector<std::array<int32_t, 3>>& view,
                           const std::vector<std::array<uint16_t, 3>>& faces) {
        Object3D* o = createObject(static_cast<int32_t>(view.size()), static_cast<int32_t>(faces.size()), flags);
        for (size_t n = 0; n < view.size(); n++) {
            for (int k = 0; k < 3; k++) o->viewVertices[n][k] = view[n][k];
            o->vertexNormals[n][0] = o->vertexNormals[n][1] = 0, o->vertexNormals[n][2] = -1024;
            if (o->vertexShade) o->vertexShade[n] = 40;
            o->texCoords[n][0] = static_cast<uint16_t>(n), o->texCoords[n][1] = static_cast<uint16_t>(2 * n);
        }
        for (size_t f = 0; f < faces.size(); f++) {
            for (int k = 0; k < 3; k++) o->faces[f][k] = faces[f][k];
            o->faceNormals[f][0] = o->faceNormals[f][1] = 0, o->faceNormals[f][2] = -1024;
        }
        return o;
    }
    // A front-facing triangle around the line of sight, all three vertices at depth z (16.16).
    Object3D* frontTriangleAt(int32_t flags, int32_t z, int32_t firstZ = 0) {
        return objectInView(flags, {{0, -10 * unit, firstZ ? firstZ : z}, {-10 * unit, 10 * unit, z}, {10 * unit, 10 * unit, z}},
                            {{0, 1, 2}});
    }
    std::vector<const ScreenTriangle*> emit(Object3D* o) {
        emitTriangles(*o);
        return keptTriangles();
    }
};
}

TEST_F(Pipeline, ProjectionExamples) {
    Object3D* o = objectInView(FLAG_GOURAUD, {{0, -5 * unit, 20 * unit}, {3 * unit, 0, 40 * unit}, {-3 * unit, 0, 40 * unit}},
                               {{0, 2, 1}});
    const auto kept = emit(o);
    ASSERT_EQ(kept.size(), 1u);
    const ScreenVertex* v = kept[0]->vertex;
    EXPECT_EQ(v[0].x, 160 * unit);
    EXPECT_EQ(v[0].y, 4949120);  // 75.5176 pixels
    EXPECT_EQ(v[2].x, 11021516);  // 168.175 pixels
    EXPECT_EQ(v[2].y, 100 * unit);
}

TEST_F(Pipeline, DepthRangeDropsWholeTriangles) {
    const struct { int32_t z; bool kept; } cases[] = {
        {10 * unit, false}, {10 * unit + 1, true},     {5 * unit, false},       {-100 * unit, false},
        {3000 * unit, false}, {3000 * unit - 1, true}, {4000 * unit, false}};
    for (auto [z, kept] : cases) {
        resetTriangles();
        objectCount = 0;
        EXPECT_EQ(emit(frontTriangleAt(FLAG_GOURAUD, 100 * unit, z)).size(), kept ? 1u : 0u) << z;
    }
}

TEST_F(Pipeline, BackFacesAreCulledAndNearlyDegenerateOnesKept) {
    // At depth 109 (the focal length) camera x maps 1:1 to screen x; the y
    // offset b is chosen to land exactly B units of 1/32 pixel down.
    auto yFor = [](int B) { return static_cast<int32_t>(std::ceil(B * 2048.0 * 512.0 / 460.0)); };
    const struct { int A, B; bool kept; } cases[] = {
        {1, 59, true}, {1, 60, false}, {2, 30, false}, {-1, 60, true}, {-40, 40, true}, {40, 40, false}, {0, 0, true}};
    for (auto [A, B, kept] : cases) {
        resetTriangles();
        objectCount = 0;
        const int32_t z = 109 * unit;
        Object3D* o = objectInView(FLAG_GOURAUD, {{0, 0, z}, {A * 2048, 0, z}, {0, yFor(B), z}}, {{0, 1, 2}});
        EXPECT_EQ(emit(o).size(), kept ? 1u : 0u) << "cross " << A * B;
    }
}

TEST_F(Pipeline, LaterTrianglesOfABucketAreDrawnFirst) {
    // Two faces at the same depth in one object, and a second object there too.
    const int32_t z = 500 * unit;
    Object3D* first = objectInView(FLAG_GOURAUD, {{0, -10 * unit, z}, {-10 * unit, 10 * unit, z}, {10 * unit, 10 * unit, z}},
                                   {{0, 1, 2}, {0, 1, 2}});
    Object3D* second = frontTriangleAt(FLAG_GOURAUD, z);
    emitTriangles(*first);
    emitTriangles(*second);
    const auto kept = keptTriangles();
    ASSERT_EQ(kept.size(), 3u);
    // Emitted as first[0], first[1], second[0]; the pool holds them in that order.
    EXPECT_LT(kept[2], kept[1]);
    EXPECT_LT(kept[1], kept[0]);

    // Drawn: the earliest one ends on top. Its texture coordinates differ.
    resetTriangles();
    for (int n = 0; n < 3; n++) first->texCoords[n][0] = 7, second->texCoords[n][0] = 9;
    emitTriangles(*first);
    emitTriangles(*second);
    EngineTables tables([](int, int u) { return static_cast<uint8_t>(u); }, [](int, int c) { return static_cast<uint8_t>(c); },
                        [](int, int c) { return static_cast<uint8_t>(c); });
    tables.install();
    std::vector<uint8_t> frame(screenSize, 0);
    uint8_t* saved = screenBuffer;
    screenBuffer = frame.data();
    drawBuckets();
    screenBuffer = saved;
    EXPECT_EQ(frame[100 * 320 + 160], 7);
}

TEST_F(Pipeline, FogRowsByDepth) {
    const struct { int depth, row; } cases[] = {{300, 0}, {700, 0}, {702, 1}, {800, 50}, {953, 126}, {954, 127}, {2900, 127}};
    for (auto [depth, row] : cases) {
        resetTriangles();
        objectCount = 0;
        const auto kept = emit(frontTriangleAt(FLAG_VERTEX_SHADE | FLAG_FOG, depth * unit));
        ASSERT_EQ(kept.size(), 1u);
        for (const ScreenVertex& v : kept[0]->vertex) EXPECT_EQ(v.fog >> 16, row) << depth;
        EXPECT_EQ(kept[0]->vertex[0].fog & 0xFFFF, row == 0 ? 127 * 256 : 0) << "stored G " << depth;
    }
}

TEST_F(Pipeline, GouraudRowsByAngleToTheLight) {
    const struct { int32_t normal[3]; int lowRow, highRow; } cases[] = {
        {{0, 0, -1024}, 126, 126},  // 0 degrees: 128 clamped to 126
        {{724, 0, -724}, 63, 64},   // 45 degrees
        {{887, 0, -512}, 32, 32},   // 60 degrees
        {{1024, 0, 0}, 0, 0},       // 90 degrees
        {{0, 0, 1024}, 0, 0},       // facing away
    };
    for (const auto& c : cases) {
        resetTriangles();
        objectCount = 0;
        Object3D* o = frontTriangleAt(FLAG_GOURAUD, 200 * unit);
        for (int n = 0; n < 3; n++)
            for (int k = 0; k < 3; k++) o->vertexNormals[n][k] = c.normal[k];
        const auto kept = emit(o);
        ASSERT_EQ(kept.size(), 1u);
        const int row = kept[0]->vertex[0].intensity >> 16;
        EXPECT_GE(row, c.lowRow) << c.normal[0];
        EXPECT_LE(row, c.highRow) << c.normal[0];
    }
}

TEST_F(Pipeline, FlagPrecedenceForIntensityAndFog) {
    // Depth 1000 (fog row 127), shade 40, vertex normals toward the light
    // (row 126), a face normal of length 512 toward it (flat level 16384, row 64).
    const struct { int32_t flags; int intensityRow, fogRow; } cases[] = {
        {FLAG_VERTEX_SHADE, 40, 0},
        {FLAG_VERTEX_SHADE | FLAG_FOG, 40, 127},
        {FLAG_GOURAUD, 126, 0},
        {FLAG_GOURAUD | FLAG_FOG, 126, 127},
        {FLAG_ENVMAP | FLAG_GOURAUD, 70, 0},
        {FLAG_ENVMAP | FLAG_GOURAUD | FLAG_FOG, 126, 127},
        {FLAG_ENVMAP | FLAG_VERTEX_SHADE | FLAG_FOG, 70, 127},
        {FLAG_GOURAUD | FLAG_VERTEX_SHADE, 126, 0},
        {FLAG_FLAT | FLAG_FOG | FLAG_GOURAUD, 64, 0},
        {FLAG_FLAT, 64, 0},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        resetTriangles();
        objectCount = 0;
        Object3D* o = frontTriangleAt(c.flags, 1000 * unit);
        for (int n = 0; n < 3; n++) o->viewNormals[n][0] = o->viewNormals[n][1] = 0;
        o->faceNormals[0][0] = 0, o->faceNormals[0][2] = -512;  // flat: (512 * 1024) >> 5 = 16384, row 64
        const auto kept = emit(o);
        ASSERT_EQ(kept.size(), 1u) << c.flags;
        for (const ScreenVertex& v : kept[0]->vertex) {
            EXPECT_EQ(v.intensity >> 16, c.intensityRow) << "flags " << c.flags;
            EXPECT_EQ(v.fog >> 16, c.fogRow) << "flags " << c.flags;
        }
    }
}

TEST_F(Pipeline, EnvironmentMapTexelsFromViewNormals) {
    const struct { int32_t normal[3]; uint16_t u, v; } cases[] = {
        {{0, 0, -1024}, 256, 256},  // facing the viewer: texel (0, 0)
        {{1024, 0, 0}, 384, 256},   // pointing right: column 128
        {{0, 1024, 0}, 256, 384},
        {{-1024, 0, 0}, 128, 256},
    };
    for (const auto& c : cases) {
        resetTriangles();
        objectCount = 0;
        Object3D* o = createObject(3, 1, FLAG_ENVMAP);
        const int16_t corners[3][3] = {{0, -10, 0}, {-10, 10, 0}, {10, 10, 0}};
        for (int n = 0; n < 3; n++)
            for (int k = 0; k < 3; k++) {
                o->vertices[n][k] = corners[n][k];
                o->vertexNormals[n][k] = c.normal[k];
            }
        o->faces[0][0] = 0, o->faces[0][1] = 1, o->faces[0][2] = 2;
        objectToView = fixedIdentity(500 * unit);  // centred on the line of sight
        transformVertices(*o);
        transformViewNormals(*o);
        EXPECT_EQ(o->viewVertices[1][2], 500 * unit);
        const auto kept = emit(o);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0]->vertex[0].u, c.u) << c.normal[0] << "," << c.normal[1];
        EXPECT_EQ(kept[0]->vertex[0].v, c.v) << c.normal[0] << "," << c.normal[1];
        EXPECT_EQ(kept[0]->vertex[0].intensity >> 16, 70);
    }
}

TEST_F(Pipeline, DepthBendPushesTheSidesAway) {
    Object3D* o = objectInView(FLAG_GOURAUD, {{1024 * unit, 0, 100 * unit}, {0, -10 * unit, 100 * unit}, {0, 10 * unit, 100 * unit}},
                               {{0, 1, 2}});
    const auto screenX = [](int64_t x, int64_t z) { return static_cast<int32_t>(x * 109 * unit / z + 160 * unit); };
    bendFactor = 2048;
    for (bool on : {false, true}) {
        resetTriangles();
        on ? bendOn() : bendOff();
        EXPECT_EQ(bendEnabled, on ? 1 : 0);
        const auto kept = emit(o);
        ASSERT_EQ(kept.size(), 1u);
        // 1024 units to the side: 1024 units deeper with the bend on.
        EXPECT_EQ(kept[0]->vertex[0].x, screenX(1024LL * unit, (on ? 1124LL : 100LL) * unit)) << on;
        // Near the axis the bend is tiny: (10 units)^2 * 2048 / 2^21 is 0.1 unit.
        EXPECT_NEAR(kept[0]->vertex[1].y, 100 * unit - 10 * 109 * unit / 100 * 460 / 512, 3000);
    }
}

TEST_F(Pipeline, TrianglesBeyondThePoolAreDroppedAndCounted) {
    const uint64_t droppedBefore = droppedTriangles;
    Object3D* o = objectInView(FLAG_GOURAUD, {{0, -10 * unit, 300 * unit}, {-10 * unit, 10 * unit, 300 * unit}, {10 * unit, 10 * unit, 300 * unit}},
                               std::vector<std::array<uint16_t, 3>>(trianglePoolSize + 100, {0, 1, 2}));
    emitTriangles(*o);
    EXPECT_EQ(trianglesKept, trianglePoolSize);
    EXPECT_EQ(droppedTriangles, droppedBefore + 100);
    EXPECT_EQ(keptTriangles().size(), static_cast<size_t>(trianglePoolSize));
    resetTriangles();
    EXPECT_EQ(trianglesKept, 0);
}

TEST_F(Pipeline, FacesNamingMissingVerticesAreSkipped) {
    Object3D* o = frontTriangleAt(FLAG_GOURAUD, 300 * unit);
    o->faces[0][2] = 3;  // the object has vertices 0..2
    EXPECT_TRUE(emit(o).empty());
}

TEST_F(Pipeline, VerticesBeyondTheLastAFaceCanNameAreLeftAlone) {
    // Faces name vertices by 16-bit index: an object with more vertices
    // draws its faces as usual, and the rest are never looked at.
    std::vector<std::array<int32_t, 3>> view(70000, {0, 0, 300 * unit});
    view[65533] = {0, -10 * unit, 300 * unit}, view[65534] = {-10 * unit, 10 * unit, 300 * unit};
    view[65535] = {10 * unit, 10 * unit, 300 * unit};
    Object3D* o = objectInView(FLAG_GOURAUD, view, {{65533, 65534, 65535}});
    EXPECT_EQ(emit(o).size(), 1u);
}

TEST_F(Pipeline, RendersALitSphereInTheMiddleOfTheScreen) {
    createSphereObject(FLAG_GOURAUD | FLAG_FOG);
    cameraEye[0] = 0, cameraEye[1] = -1500, cameraEye[2] = 0;
    cameraTarget[0] = cameraTarget[1] = cameraTarget[2] = 0;
    cameraRoll = 0;
    lightPoint[0] = 0, lightPoint[1] = -1000, lightPoint[2] = 0;  // beside the camera
    // Every drawn pixel is non-zero.
    EngineTables tables([](int, int) { return uint8_t{1}; }, [](int r, int) { return static_cast<uint8_t>(1 + r); },
                        [](int, int c) { return static_cast<uint8_t>(c); });
    tables.install();
    // The frame with a row of guard bytes on each side, as the ScreenBuffer has.
    std::vector<uint8_t> block(320 + screenSize + 320, 0xAB);
    uint8_t* frame = block.data() + 320;
    std::fill(frame, frame + screenSize, 0);
    renderFrameInto(frame);
    for (int i = 0; i < 320; i++) ASSERT_EQ(block[i], 0xAB);
    for (int i = 0; i < 320; i++) ASSERT_EQ(block[320 + screenSize + i], 0xAB);
    // Radius 440 at distance 1500: a disc of radius 33.4 pixels, 30 up and down.
    EXPECT_NE(frame[100 * 320 + 160], 0);
    EXPECT_GT(trianglesKept, 200);
    EXPECT_LT(trianglesKept, 400);  // about half the faces face the camera
    int covered = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            const double d = std::hypot(x - 160.0, (y - 100.0) * 512 / 460);
            if (frame[y * 320 + x]) {
                covered++;
                EXPECT_LT(d, 35.5) << x << "," << y;
            } else {
                EXPECT_GT(d, 31.0) << x << "," << y;
            }
        }
    EXPECT_GT(covered, 2500);
}

TEST(EngineInit, ScreenBufferTablesAndCamera) {
    startEngine();
    // The ScreenBuffer sits one row into a high-pool block of 67840 bytes.
    EXPECT_GE(screenBuffer - 320, highPool.base);
    EXPECT_LE(screenBuffer + screenSize + 3520, highPool.base + highPool.size);
    EXPECT_EQ(fieldOfView, 1.48353f);
    const struct { int i, third; } thirds[] = {{0, 0}, {2, 0}, {3, 1}, {30, 10}, {8999, 2999}};
    for (auto [i, third] : thirds) EXPECT_EQ(divideBy3Table[i], third);
}

// An unseen frame (framesUnseen) in the engine's own ScreenBuffer is left out;
// a redirected ScreenBuffer (a picture kept for later) is drawn as always.
TEST_F(Pipeline, UnseenFramesAreLeftOutOfTheOwnScreenBufferOnly) {
    setUpFiveSpheres(true);
    EngineTables tables = EngineTables::typical();
    tables.install();
    std::vector<uint8_t> seen(screenSize, 0), kept(screenSize, 0);
    renderFrameInto(seen.data());
    const int32_t seenTriangles = trianglesKept;
    ASSERT_GT(seenTriangles, 0);

    framesUnseen = true;
    std::fill(screenBuffer, screenBuffer + screenSize, 0x55);
    engineRenderFrame();
    const bool untouched = std::all_of(screenBuffer, screenBuffer + screenSize, [](uint8_t b) { return b == 0x55; });
    const int32_t unseenTriangles = trianglesKept;
    renderFrameInto(kept.data());
    const int32_t keptTriangles = trianglesKept;
    framesUnseen = false;

    EXPECT_TRUE(untouched);
    EXPECT_EQ(0, unseenTriangles);
    EXPECT_EQ(seenTriangles, keptTriangles);
    EXPECT_EQ(seen, kept);
}

// More faces than the pool holds: an unseen frame still builds its triangles,
// so that it counts the dropped ones as a seen frame does.
TEST_F(Pipeline, UnseenFramesCountTheTrianglesThePoolDrops) {
    Object3D* sphere = createSphereObject(FLAG_GOURAUD);
    constexpr int copies = 20;  // 234 faces of each copy are kept: some 700 past the pool
    Object3D* o = createObject(sphereVertexCount, copies * sphereFaceCount, FLAG_GOURAUD);
    o->vertices = sphere->vertices, o->texCoords = sphere->texCoords, o->vertexNormals = sphere->vertexNormals;
    for (int f = 0; f < copies * sphereFaceCount; f++)
        for (int k = 0; k < 3; k++) o->faces[f][k] = sphereFaces[f % sphereFaceCount][k];
    objectTable[0] = o;
    objectCount = 1;
    cameraEye[0] = 0, cameraEye[1] = -1500, cameraEye[2] = 0;
    cameraTarget[0] = cameraTarget[1] = cameraTarget[2] = 0;
    cameraRoll = 0;
    std::vector<uint8_t> frame(screenSize, 0);

    uint64_t before = droppedTriangles;
    renderFrameInto(frame.data());
    const uint64_t seenDrops = droppedTriangles - before;
    before = droppedTriangles;
    framesUnseen = true;
    engineRenderFrame();
    framesUnseen = false;
    const uint64_t unseenDrops = droppedTriangles - before;

    EXPECT_GT(seenDrops, 0u);
    EXPECT_EQ(seenDrops, unseenDrops);
}
