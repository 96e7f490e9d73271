// A small engine harness for tests and benchmarks: the engine started once,
// tables made from formulas, and frames rendered into a buffer of the caller's,
// so that nothing needs the show's own data.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine3d/math.h"
#include "engine3d/objects.h"
#include "engine3d/pipeline.h"
#include "engine3d/rasteriser.h"
#include "engine3d/sphere.h"
#include "shell/screen.h"

// engineInit and buildSineTable, once per process.
inline void startEngine() {
    static const bool started = [] {
        engineInit();
        buildSineTable();
        return true;
    }();
    (void)started;
}

// A TexturePage, ShadeTable and FogTable made from functions of their indices.
struct EngineTables {
    std::vector<uint8_t> texture = std::vector<uint8_t>(256 * 256);
    std::vector<uint8_t> shade = std::vector<uint8_t>(128 * 256);
    std::vector<uint8_t> fog = std::vector<uint8_t>(128 * 256);

    EngineTables(const std::function<uint8_t(int v, int u)>& texel,
                 const std::function<uint8_t(int row, int colour)>& shadeEntry,
                 const std::function<uint8_t(int row, int colour)>& fogEntry) {
        for (int v = 0; v < 256; v++)
            for (int u = 0; u < 256; u++) texture[v * 256 + u] = texel(v, u);
        for (int r = 0; r < 128; r++)
            for (int c = 0; c < 256; c++) {
                shade[r * 256 + c] = shadeEntry(r, c);
                fog[r * 256 + c] = fogEntry(r, c);
            }
    }
    // A checker texture under a darkening shade and a fog towards colour 255.
    static EngineTables typical() {
        return EngineTables([](int v, int u) { return static_cast<uint8_t>(((u >> 4) ^ (v >> 4)) & 1 ? 200 : 100); },
                            [](int r, int c) { return static_cast<uint8_t>(c * r / 127); },
                            [](int r, int c) { return static_cast<uint8_t>(c + (255 - c) * r / 127); });
    }
    void install() {
        texturePage = texture.data();
        shadeTable = shade.data();
        fogTable = fog.data();
    }
};

// One engineRenderFrame into `frame` (64000 bytes), which is not cleared first.
inline void renderFrameInto(uint8_t* frame) {
    uint8_t* const saved = screenBuffer;
    screenBuffer = frame;
    engineRenderFrame();
    screenBuffer = saved;
}

// The frame's kept triangles in drawing order (far buckets first).
inline std::vector<const ScreenTriangle*> keptTriangles() {
    std::vector<const ScreenTriangle*> all;
    for (int b = depthBucketCount - 1; b >= 1; b--)
        for (const ScreenTriangle* t = depthBuckets[b]; t; t = t->next) all.push_back(t);
    return all;
}

// An object of the lathe sphere, built afresh, its vertex normals of length 1024.
inline Object3D* createSphereObject(uint8_t flags) {
    buildSphereFaces();
    buildSphereVertices();
    Object3D* o = createObject(sphereVertexCount, sphereFaceCount, flags);
    o->vertices = sphereVertices;
    o->faces = sphereFaces;
    o->texCoords = sphereTexCoords;
    for (int n = 0; n < sphereVertexCount; n++) {
        int32_t normal[3] = {sphereVertices[n][0], sphereVertices[n][1], sphereVertices[n][2]};
        normalizeTo1024(normal);
        for (int k = 0; k < 3; k++) o->vertexNormals[n][k] = normal[k];
    }
    return o;
}

// The blob scene's kind of frame: five spheres, one in the middle and four
// around it, lit, four of them fogged; `turned` gives each its own turn.
inline void setUpFiveSpheres(bool turned) {
    for (int i = 0; i < 5; i++) {
        Object3D* o = createSphereObject(i == 0 ? FLAG_GOURAUD : FLAG_GOURAUD | FLAG_FOG);
        if (i > 0) {
            const int32_t angle = 3072 - 1024 * (i - 1);
            o->position[0] = static_cast<float>(mulSin(1300, angle));
            o->position[2] = static_cast<float>(mulCos(1300, angle));
        }
        if (turned) o->rotation[1] = 0.25f * i;
    }
    cameraEye[0] = 700, cameraEye[1] = -400, cameraEye[2] = 300;
    cameraTarget[0] = cameraTarget[1] = cameraTarget[2] = 0;
    cameraRoll = 0.3f;
    lightPoint[0] = 1100, lightPoint[1] = 0, lightPoint[2] = 0;
}
