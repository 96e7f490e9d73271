// The frame pipeline on arbitrary camera-space vertices, normals, faces, flags,
// light, bend and focal length: lighting, projection, culling, bucketing and
// drawing must stay defined (undefined-behaviour sanitizer) and inside the
// frame and the tables (address sanitizer), whatever the numbers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine3d/math.h"
#include "engine3d/pipeline.h"
#include "fuzz/fuzz_input.h"
#include "shell/screen.h"

namespace {

constexpr int maxVertices = 48, maxFaces = 48;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> frame(screenSize), texture(256 * 256, 3), shade(128 * 256, 5), fog(128 * 256, 7);
    static Object3D* object = [] {
        engineInit();
        buildSineTable();
        return createObject(maxVertices, maxFaces, FLAG_VERTEX_SHADE);
    }();
    static uint16_t* const shades = object->vertexShade;
    FuzzInput in{data, size};
    screenBuffer = frame.data();
    texturePage = texture.data();
    shadeTable = shade.data();
    fogTable = fog.data();

    object->flags = in.byte() & 31;
    object->vertexShade = (object->flags & FLAG_VERTEX_SHADE) ? shades : nullptr;
    object->vertexCount = in.byte() % (maxVertices + 1);
    object->faceCount = in.byte() % (maxFaces + 1);
    bendEnabled = in.byte() & 1;
    bendFactor = in.i32();
    focalLength = (in.byte() & 1) ? in.i32() : 109;
    for (int32_t& l : lightPoint) l = in.i32();
    FixedMatrix m{};
    for (int32_t& e : m.m) e = (in.byte() & 1) ? in.i32() : 0;
    worldToObject = m;
    const bool nearScreen = in.byte() & 1;
    for (int n = 0; n < object->vertexCount; n++) {
        for (int k = 0; k < 3; k++) {
            // Either anything, or points in front of the camera within +-2048 units.
            const int32_t raw = in.i32();
            object->viewVertices[n][k] = nearScreen ? (k == 2 ? (raw & 0x0FFFFFFF) : raw >> 4) : raw;
            object->vertexNormals[n][k] = in.i32();
            object->viewNormals[n][k] = in.i32();
        }
        object->texCoords[n][0] = in.u16();
        object->texCoords[n][1] = in.u16();
        shades[n] = in.u16();
    }
    for (int f = 0; f < object->faceCount; f++)
        for (int k = 0; k < 3; k++) {
            object->faces[f][k] = static_cast<uint16_t>(in.byte() % (maxVertices + 2));  // some out of range
            object->faceNormals[f][k] = in.i32();
        }
    resetTriangles();
    emitTriangles(*object);
    drawBuckets();
    return 0;
}
