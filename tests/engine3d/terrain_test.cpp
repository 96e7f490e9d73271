#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine3d/terrain.h"
#include "harness.h"
#include "shell/memory.h"

namespace {
class Terrain : public testing::Test {
  protected:
    void SetUp() override {
        startEngine();
        markScratch();
        for (int32_t& p : wavePhases) p = 0;
        terrainWavePhase = 0;
        cameraEye[0] = cameraEye[1] = cameraEye[2] = 0;
        objectCount = 0;
        terrainCreate();
    }
    void TearDown() override {
        objectCount = 0;
        terrainObject = nullptr;
        heightMap = slopeShadeMap = nullptr;
        releaseScratch();
    }
    static int height(int row, int column) { return heightMap[row * terrainMapSize + column]; }
};
}

TEST_F(Terrain, ObjectFacesAndGrid) {
    ASSERT_EQ(objectCount, 1);
    EXPECT_EQ(objectTable[0], terrainObject);
    EXPECT_EQ(terrainObject->vertexCount, 576);
    EXPECT_EQ(terrainObject->faceCount, 1058);
    EXPECT_EQ(terrainObject->flags, FLAG_VERTEX_SHADE | FLAG_FOG);
    const struct { int face; uint16_t corners[3]; } faces[] = {
        {0, {0, 1, 25}}, {1, {25, 24, 0}}, {1056, {550, 551, 575}}, {1057, {575, 574, 550}}};
    for (const auto& f : faces)
        for (int k = 0; k < 3; k++) EXPECT_EQ(terrainObject->faces[f.face][k], f.corners[k]) << "face " << f.face;
    const struct { int vertex; int16_t x, z; } vertices[] = {
        {0, -1294, -1294}, {1, -1187, -1294}, {23, 1186, -1294}, {24, -1294, -1187}, {575, 1186, 1186}};
    for (const auto& v : vertices) {
        EXPECT_EQ(terrainObject->vertices[v.vertex][0], v.x) << "vertex " << v.vertex;
        EXPECT_EQ(terrainObject->vertices[v.vertex][2], v.z) << "vertex " << v.vertex;
    }
}

TEST_F(Terrain, CameraCells) {
    const struct { float eyeX, eyeZ; int32_t cx, cz; float positionZ; int mapRow; } cases[] = {
        {0, 250, 0, 2, 215.667f, 2},
        {0, -50, 0, 0, 0.0f, 0},          // truncation toward zero
        {0, -107.4f, 0, -1, -107.833f, 127},  // rounds to -107: cell -1, map row 127
        {214.5f, 0, 2, 0, 0.0f, 0},        // 214.5 rounds to even: 214, cell 2
        {0, 107 * 130 + 3.0f, 0, 130, 130 * 107.8333f, 2},  // wraps at 128 cells
    };
    for (const auto& c : cases) {
        cameraEye[0] = c.eyeX, cameraEye[2] = c.eyeZ;
        terrainUpdate();
        EXPECT_EQ(terrainCellX, c.cx) << c.eyeX << "," << c.eyeZ;
        EXPECT_EQ(terrainCellZ, c.cz) << c.eyeX << "," << c.eyeZ;
        EXPECT_NEAR(terrainObject->position[2], c.positionZ, 0.01f);
        EXPECT_EQ(terrainObject->position[1], 0.0f);
        const int mx = c.cx & 127;
        // Grid row 0 samples map row mapRow; the texture follows the map cell.
        EXPECT_EQ(terrainObject->vertices[0][1], height(c.mapRow, mx) + 128);
        EXPECT_EQ(terrainObject->vertexShade[0], slopeShadeMap[c.mapRow * 128 + mx] + 20);
        EXPECT_EQ(terrainObject->texCoords[0][0], 8 * mx);
        EXPECT_EQ(terrainObject->texCoords[0][1], 8 * c.mapRow);
    }
}

TEST_F(Terrain, ColumnsPastTheMapContinueInTheNextRow) {
    cameraEye[0] = 107 * 120, cameraEye[2] = 0;  // mx = 120: columns 8..23 run past 127
    terrainUpdate();
    EXPECT_EQ(terrainObject->vertices[7][1], height(0, 127) + 128);
    EXPECT_EQ(terrainObject->vertices[8][1], height(1, 0) + 128);
    EXPECT_EQ(terrainObject->texCoords[8][0], 8 * 128);
    // The last grid row at map row 23, and near the map's end the index wraps to row 0.
    cameraEye[0] = 107 * 127, cameraEye[2] = 107 * 127;
    terrainUpdate();
    EXPECT_EQ(terrainObject->vertices[575][1], height((127 + 23 + 1) % 128, (127 + 23) % 128) + 128);
}

TEST_F(Terrain, MapsFromZeroPhases) {
    EXPECT_EQ(height(0, 0), 0);
    int low = 0, high = 0;
    for (int i = 0; i < terrainMapCells; i++) {
        EXPECT_LE(std::abs(heightMap[i]), 350) << i;
        EXPECT_GE(slopeShadeMap[i], 11);
        EXPECT_LE(slopeShadeMap[i], 74);
        const int difference = heightMap[i] - heightMap[(i + 127) % terrainMapCells];
        if (difference <= -9) {
            low++;
            EXPECT_EQ(slopeShadeMap[i], 11) << i;
        }
        if (difference >= 54) {
            high++;
            EXPECT_EQ(slopeShadeMap[i], 74) << i;
        }
    }
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
    // Shades come out as ShadeTable rows 31..94 on the object.
    for (int n = 0; n < terrainVertexCount; n++) {
        EXPECT_GE(terrainObject->vertexShade[n], 31);
        EXPECT_LE(terrainObject->vertexShade[n], 94);
    }
}

TEST_F(Terrain, MapsTileAndTheLastRowWrapsToTheFirst) {
    // Each wave takes whole periods across 128 cells: a map built 128 rows on
    // (phases moved by 128 row steps) is the same map.
    std::vector<int16_t> first(heightMap, heightMap + terrainMapCells);
    std::vector<int16_t> shades(slopeShadeMap, slopeShadeMap + terrainMapCells);
    const int32_t rowSteps[5] = {40, -24, 32, -16, 48};
    for (int k = 0; k < 4; k++) wavePhases[k] = 4 * 128 * rowSteps[k] + 4 * 512 * 3;
    terrainWavePhase = 4 * 128 * rowSteps[4];
    terrainBuildMaps();
    EXPECT_EQ(std::vector<int16_t>(heightMap, heightMap + terrainMapCells), first);
    EXPECT_EQ(std::vector<int16_t>(slopeShadeMap, slopeShadeMap + terrainMapCells), shades);
    // The last row's neighbour one row down is the first row, as if the map went on.
    for (int c = 1; c < 128; c++) {
        const int difference = height(127, c) - height(0, c - 1);
        EXPECT_EQ(slopeShadeMap[127 * 128 + c], std::clamp(difference + 10, 1, 64) + 10) << c;
    }
}

TEST_F(Terrain, PhasesMoveTheWavesAndKeepTheirEffect) {
    std::vector<int16_t> still(heightMap, heightMap + terrainMapCells);
    const int32_t before[4] = {wavePhases[0], wavePhases[1], wavePhases[2], wavePhases[3]};
    terrainBuildMaps();
    // The build moves the stored phases by whole periods only (2048 bytes).
    for (int k = 0; k < 4; k++) EXPECT_EQ((wavePhases[k] - before[k]) % 2048, 0) << k;
    EXPECT_EQ(std::vector<int16_t>(heightMap, heightMap + terrainMapCells), still);
    // One curling-scene step of the phases changes the ground.
    wavePhases[0] += 6, wavePhases[1] -= 3, wavePhases[2] -= 4, wavePhases[3] += 9, terrainWavePhase -= 6;
    terrainBuildMaps();
    EXPECT_NE(std::vector<int16_t>(heightMap, heightMap + terrainMapCells), still);
}

// A frame nobody sees walks the phases without building the maps: the same
// phases as a build gives, wrap-around included.
TEST_F(Terrain, WalkingThePhasesIsWhatBuildingTheMapsDoesToThem) {
    const int32_t starts[][5] = {{0, 0, 0, 0, 0}, {6, -3, -4, 9, -6}, {INT32_MAX - 5, INT32_MIN + 7, 123456, -98765, INT32_MAX}};
    for (const auto& start : starts) {
        auto set = [&] {
            for (int k = 0; k < 4; k++) wavePhases[k] = start[k];
            terrainWavePhase = start[4];
        };
        set();
        terrainBuildMaps();
        const int32_t built[5] = {wavePhases[0], wavePhases[1], wavePhases[2], wavePhases[3], terrainWavePhase};
        set();
        terrainWalkMapPhases();
        const int32_t walked[5] = {wavePhases[0], wavePhases[1], wavePhases[2], wavePhases[3], terrainWavePhase};
        for (int k = 0; k < 5; k++) EXPECT_EQ(built[k], walked[k]) << "phase " << k << " from " << start[k];
    }
}

TEST_F(Terrain, RendersTheGroundAheadOfTheCamera) {
    EngineTables tables = EngineTables::typical();
    tables.install();
    cameraEye[0] = 0, cameraEye[1] = -300, cameraEye[2] = 0;
    cameraTarget[0] = 0, cameraTarget[1] = 0, cameraTarget[2] = 200;
    cameraRoll = 0;
    terrainUpdate();
    std::vector<uint8_t> frame(screenSize, 0);
    renderFrameInto(frame.data());
    EXPECT_GT(trianglesKept, 300);
    int drawn = 0;
    for (uint8_t p : frame) drawn += p != 0;
    EXPECT_GT(drawn, 10000);
}

// The curling landscape builds only the rows the grid reads: the grid comes
// out dressed as from whole maps, for cameras whose window wraps past the
// map's last row and past its last column, and the phases move alike.
TEST_F(Terrain, MapsBuiltNearTheCameraDressTheGridAsWholeMaps) {
    const struct { float eyeX, eyeZ; } cameras[] = {
        {0, 0}, {107 * 60.0f, 107 * 30.0f}, {107 * 120.0f, 0}, {0, 107 * 110.0f}, {107 * 127.0f, 107 * 127.0f},
        {-107 * 5.0f, -107 * 9.0f}};
    for (const auto& camera : cameras) {
        cameraEye[0] = camera.eyeX, cameraEye[2] = camera.eyeZ;
        auto dressing = [] {
            terrainUpdate();
            const Object3D& t = *terrainObject;
            std::vector<int32_t> d;
            for (int n = 0; n < terrainVertexCount; n++) d.insert(d.end(), {t.vertices[n][1], t.vertexShade[n]});
            for (int32_t p : wavePhases) d.push_back(p);
            d.push_back(terrainWavePhase);
            return d;
        };
        auto setPhases = [] {
            wavePhases[0] = 606, wavePhases[1] = -303, wavePhases[2] = -404, wavePhases[3] = 909;
            terrainWavePhase = -606;
        };
        setPhases();
        terrainBuildMaps();
        const std::vector<int32_t> whole = dressing();
        std::fill(heightMap, heightMap + terrainMapCells, int16_t{999});  // stale rows must not be read
        std::fill(slopeShadeMap, slopeShadeMap + terrainMapCells, int16_t{999});
        setPhases();
        terrainBuildMapsNearCamera();
        EXPECT_EQ(dressing(), whole) << "camera " << camera.eyeX << ", " << camera.eyeZ;
    }
}
