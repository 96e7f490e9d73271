#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/objects.h"
#include "engine3d/sphere.h"
#include "harness.h"
#include "shell/memory.h"

TEST(EngineObjects, CreateObjectRegistersAnIdentityObject) {
    startEngine();
    markScratch();
    objectCount = 0;
    const struct { int32_t flags; bool hasShade; } cases[] = {
        {FLAG_VERTEX_SHADE | FLAG_FOG, true}, {FLAG_GOURAUD, false}, {FLAG_VERTEX_SHADE, true}};
    for (auto [flags, hasShade] : cases) {
        const int32_t before = objectCount;
        Object3D* object = createObject(10, 7, flags);
        EXPECT_EQ(objectCount, before + 1);
        EXPECT_EQ(objectTable[before], object);
        EXPECT_EQ(object->vertexShade != nullptr, hasShade) << flags;
        EXPECT_EQ(object->flags, flags);
        EXPECT_EQ(object->vertexCount, 10);
        EXPECT_EQ(object->faceCount, 7);
        for (int i = 0; i < 16; i++) EXPECT_EQ(object->matrix.m[i], i % 5 == 0 ? 1.0f : 0.0f);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(object->position[i], 0.0f);
            EXPECT_EQ(object->rotation[i], 0.0f);
        }
        // The arrays are distinct and writable over their whole length.
        object->viewVertices[9][2] = 1;
        object->faceNormals[6][2] = 2;
        object->texCoords[9][1] = 3;
        EXPECT_NE(static_cast<void*>(object->viewVertices), static_cast<void*>(object->viewNormals));
    }
    objectCount = 0;
    releaseScratch();
}

TEST(EngineObjectsDeathTest, AFullObjectTableStopsWithAMessage) {
    startEngine();
    EXPECT_EXIT(
        {
            objectCount = maxObjects;
            createObject(3, 1, FLAG_GOURAUD);
        },
        testing::ExitedWithCode(1), "3D object table full");
}

TEST(EngineSphere, NamedFacesVerticesAndTextureSlots) {
    startEngine();
    buildSphereFaces();
    buildSphereVertices();
    const struct { int face; uint16_t corners[3]; } faces[] = {
        {0, {1, 18, 2}}, {17, {1, 2, 274}}, {18, {2, 18, 19}}, {19, {19, 3, 2}}, {575, {0, 289, 17}}};
    for (const auto& f : faces)
        for (int k = 0; k < 3; k++) EXPECT_EQ(sphereFaces[f.face][k], f.corners[k]) << "face " << f.face;
    const struct { int vertex; int16_t xyz[3]; } vertices[] = {{1, {0, 440, 0}}, {0, {5, -440, 0}}, {2, {80, 432, 0}}};
    for (const auto& v : vertices)
        for (int k = 0; k < 3; k++) EXPECT_EQ(sphereVertices[v.vertex][k], v.xyz[k]) << "vertex " << v.vertex;
    const struct { int slot; uint16_t uv[2]; } slots[] = {
        {0, {0, 0}}, {1, {0, 0}}, {2, {14, 0}}, {17, {0, 14}}, {288, {210, 238}}, {289, {0, 0}}};
    for (const auto& s : slots) {
        EXPECT_EQ(sphereTexCoords[s.slot][0], s.uv[0]) << "slot " << s.slot;
        EXPECT_EQ(sphereTexCoords[s.slot][1], s.uv[1]) << "slot " << s.slot;
    }
    // Every face names three distinct vertices, and every vertex is used.
    bool used[sphereVertexCount] = {};
    for (const auto& f : sphereFaces) {
        EXPECT_TRUE(f[0] != f[1] && f[1] != f[2] && f[0] != f[2]);
        for (uint16_t n : f) used[n] = true;
    }
    for (int n = 0; n < sphereVertexCount; n++) EXPECT_TRUE(used[n]) << n;
    // Ring vertices lie on the radius-440 sphere, within the integer truncations.
    for (int n = 2; n < sphereVertexCount; n++) {
        const double r = std::sqrt(double(sphereVertices[n][0]) * sphereVertices[n][0] +
                                   double(sphereVertices[n][1]) * sphereVertices[n][1] +
                                   double(sphereVertices[n][2]) * sphereVertices[n][2]);
        EXPECT_NEAR(r, 440.0, 3.0) << n;
    }
}
