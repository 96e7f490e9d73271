#include "engine3d/pipeline.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <iterator>

#include "engine3d/math.h"
#include "platform/parallel.h"
#include "shell/memory.h"
#include "shell/screen.h"

int32_t lightPoint[3] = {0, 0, -100};
uint8_t bendEnabled = 0;
int32_t bendFactor = 0;
int32_t trianglesKept = 0;
uint64_t droppedTriangles = 0;
ScreenTriangle* depthBuckets[depthBucketCount];
int32_t* divideBy3Table;

namespace {
ScreenTriangle* trianglePool;
uint8_t* ownScreenBuffer;  // the ScreenBuffer engineInit allocated
// The range of buckets holding triangles this frame; every other one is
// empty, so only these are emptied again and walked.
int usedLow = depthBucketCount, usedHigh = -1;

constexpr int32_t envmapIntensity = 17920;  // level 70 in 8.8
// Intensity and fog in 8.8 are clamped so that the ShadeTable rows are 0..126
// and the FogTable rows 0..127.
constexpr int32_t minLevel = 127, maxIntensity = 32256, maxFog = 32512;
constexpr int64_t cullLimit = 60;  // 1/32 pixel squared: nearly degenerate faces are kept

int32_t wrap32(int64_t v) { return static_cast<int32_t>(v); }  // the low 32 bits
int32_t saturate32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// 32-bit dot product of two integer vectors.
// Faithful: it wraps, as the PC's registers did.
int32_t dot32(const int32_t a[3], const int32_t b[3]) {
    uint32_t sum = 0;
    for (int i = 0; i < 3; i++) sum += static_cast<uint32_t>(a[i]) * static_cast<uint32_t>(b[i]);
    return static_cast<int32_t>(sum);
}

// a * F * 65536 / z for a 16.16 camera coordinate: 64-bit dividend on the PC.
// With the show's focal length (109) the product fits 64 bits; a focal length
// of 2^15 or more takes 128 bits.
// A quotient too large for 32 bits saturates, where the PC's division would
// fault (only vertices just past the near limit and far off to the side get
// there; the show's never do).
int64_t perspective(int32_t a, int32_t focal, int32_t z) {
    if (focal > -32768 && focal < 32768)
        return saturate32((static_cast<int64_t>(a) * focal * 65536) / z);
    const __int128 dividend = static_cast<__int128>(a) * focal * 65536;
    return saturate32(static_cast<int64_t>(dividend / z));
}

// One object's vertices, lit, fogged and projected once per frame (a vertex
// serves several faces, and its values do not depend on the face). depth 0
// marks a vertex outside the depth range; an accepted depth is above 10.0.
constexpr int32_t faceIndexCount = 65536;  // faces name vertices by 16-bit index
ScreenVertex projected[faceIndexCount];
int32_t projectedDepth[faceIndexCount];
}

void engineInit() {
    std::fesetround(FE_TONEAREST);  // the FPU's defaults: round to nearest
    texturePage = placeholderTable;  // every 3D scene installs its own before drawing
    // One row of spare bytes in front of the frame, 3520 after it.
    auto* block = static_cast<uint8_t*>(allocHighMemory(67840, "the ScreenBuffer"));
    screenBuffer = block + 320;
    ownScreenBuffer = screenBuffer;
    std::memset(screenBuffer, 0, screenSize);
    trianglePool = static_cast<ScreenTriangle*>(
        allocMemory(sizeof(ScreenTriangle) * trianglePoolSize, "the triangle pool"));
    objectCount = 0;
    fieldOfView = 1.48353f;  // 85 degrees
    matIdentity(viewMatrix);
    divideBy3Table = static_cast<int32_t*>(allocMemory(sizeof(int32_t) * divideBy3Size, "the divide-by-3 table"));
    for (int32_t i = 0; i < divideBy3Size; i++) divideBy3Table[i] = i / 3;
    resetTriangles();
}

void bendOn() { bendEnabled = 1; }
void bendOff() { bendEnabled = 0; }

void resetTriangles() {
    trianglesKept = 0;
    if (usedLow <= usedHigh) std::fill(depthBuckets + usedLow, depthBuckets + usedHigh + 1, nullptr);
    usedLow = depthBucketCount, usedHigh = -1;
}

void transformVertices(Object3D& object) {
    // The twelve elements in locals (the PC patched them into the loop's code).
    const int32_t* f = objectToView.m;
    const uint32_t m0 = f[0], m1 = f[1], m2 = f[2], m3 = f[3];
    const uint32_t m4 = f[4], m5 = f[5], m6 = f[6], m7 = f[7];
    const uint32_t m8 = f[8], m9 = f[9], m10 = f[10], m11 = f[11];
    for (int32_t n = 0; n < object.vertexCount; n++) {
        // Integral vertex times 16.16 matrix: camera space in 16.16, 32-bit wrap-around.
        const uint32_t x = static_cast<uint32_t>(static_cast<int32_t>(object.vertices[n][0]));
        const uint32_t y = static_cast<uint32_t>(static_cast<int32_t>(object.vertices[n][1]));
        const uint32_t z = static_cast<uint32_t>(static_cast<int32_t>(object.vertices[n][2]));
        int32_t* out = object.viewVertices[n];
        out[0] = static_cast<int32_t>(m0 * x + m1 * y + m2 * z + m3);
        out[1] = static_cast<int32_t>(m4 * x + m5 * y + m6 * z + m7);
        out[2] = static_cast<int32_t>(m8 * x + m9 * y + m10 * z + m11);
    }
}

void transformViewNormals(Object3D& object) {
    const int32_t* m = objectToView.m;
    for (int32_t n = 0; n < object.vertexCount; n++) {
        const int32_t* normal = object.vertexNormals[n];
        for (int r = 0; r < 2; r++) {
            // Length-1024 normal times 16.16 matrix, >> 10: 16.16 with 65536 = unit
            // length.
            // Faithful: the translation is added unscaled, which offsets the
            // result by the object's camera-space position / 1024.
            const uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(m[4 * r]) * normal[0]) +
                                 static_cast<uint64_t>(static_cast<int64_t>(m[4 * r + 1]) * normal[1]) +
                                 static_cast<uint64_t>(static_cast<int64_t>(m[4 * r + 2]) * normal[2]) +
                                 static_cast<uint64_t>(static_cast<int64_t>(m[4 * r + 3]));
            object.viewNormals[n][r] = static_cast<int32_t>(static_cast<int64_t>(sum) >> 10);
        }
    }
}

namespace {
void projectVertices(const Object3D& object, const int32_t light[3]) {
    const int32_t flags = object.flags;
    const int32_t focal = focalLength;
    const bool bend = bendEnabled == 1;
    const int32_t factor = bendFactor;
    // Vertices past the 65536 a face can name are never drawn.
    const int32_t count = std::min(object.vertexCount, faceIndexCount);
    for (int32_t n = 0; n < count; n++) {
        const int32_t x = object.viewVertices[n][0], y = object.viewVertices[n][1];
        int32_t z = object.viewVertices[n][2];
        if (bend) {
            // Pushes geometry away by bendFactor * (X^2 + Y^2) / 2^21 world
            // units, so the world curves down to a horizon.
            const int32_t xx = wrap32((static_cast<int64_t>(x) * x) >> 26);
            const int32_t yy = wrap32((static_cast<int64_t>(y) * y) >> 26);
            const int32_t radius = static_cast<int32_t>(static_cast<uint32_t>(xx) + static_cast<uint32_t>(yy));
            z = static_cast<int32_t>(static_cast<uint32_t>(z) +
                                     static_cast<uint32_t>(wrap32((static_cast<int64_t>(radius) * factor) >> 11)));
        }
        if (!(z > nearDepth && z < farDepth)) {
            projectedDepth[n] = 0;  // every face using it is dropped
            continue;
        }
        projectedDepth[n] = z;
        ScreenVertex& out = projected[n];
        out.x = saturate32(perspective(x, focal, z) + int64_t{projectionCentreX} * 65536);
        out.y = saturate32(((perspective(y, focal, z) * verticalScale) >> 9) + int64_t{projectionCentreY} * 65536);

        if (flags & FLAG_ENVMAP) {
            out.u = static_cast<uint16_t>((object.viewNormals[n][0] >> 9) + 256);
            out.v = static_cast<uint16_t>((object.viewNormals[n][1] >> 9) + 256);
        } else {
            out.u = object.texCoords[n][0];
            out.v = object.texCoords[n][1];
        }

        auto gouraud = [&]() {
            int32_t g = dot32(object.vertexNormals[n], light) >> 5;
            // 32768 cos^2 when lit; 0 or less when facing away.
            if (g > 0) g = static_cast<int32_t>(static_cast<uint32_t>(g) * static_cast<uint32_t>(g)) >> 15;
            return g;
        };
        auto stored = [&]() { return object.vertexShade ? int32_t{object.vertexShade[n]} * 256 : 0; };
        // Intensity I and fog G, both 8.8. No intensity flag gives level 0.
        // FLAG_FLAT replaces both per face (emitTriangles).
        int32_t I = 0, G = 0;
        if (flags & FLAG_FLAT) {
        } else if (flags & FLAG_FOG) {
            G = std::max(0, ((z >> 16) >> 1) - 350) * 256;
            if (flags & FLAG_GOURAUD)
                I = gouraud();
            else if (flags & FLAG_ENVMAP)
                I = envmapIntensity;
            else if (flags & FLAG_VERTEX_SHADE)
                I = stored();
        } else {
            // Faithful: without fog, the envmap takes precedence over gouraud.
            if (flags & FLAG_ENVMAP)
                I = envmapIntensity;
            else if (flags & FLAG_GOURAUD)
                I = gouraud();
            else if (flags & FLAG_VERTEX_SHADE)
                I = stored();
        }
        out.intensity = std::clamp(I, minLevel, maxIntensity) * 256;
        out.fog = std::clamp(G, minLevel, maxFog) * 256;
    }
}
}

void emitTriangles(Object3D& object) {
    const int32_t flags = object.flags;
    // Direction from the object's origin toward the light, object space, length 1024.
    int32_t light[3];
    transformPointFixed(lightPoint, worldToObject, light);
    normalizeTo1024(light);
    projectVertices(object, light);

    for (int32_t face = 0; face < object.faceCount; face++) {
        const uint16_t* corners = object.faces[face];
        // A face naming a vertex the object does not have is skipped.
        if (corners[0] >= object.vertexCount || corners[1] >= object.vertexCount ||
            corners[2] >= object.vertexCount)
            continue;
        const int32_t z0 = projectedDepth[corners[0]], z1 = projectedDepth[corners[1]], z2 = projectedDepth[corners[2]];
        if (z0 == 0 || z1 == 0 || z2 == 0) continue;  // a vertex outside the depth range drops the face
        const ScreenVertex& p0 = projected[corners[0]];
        const ScreenVertex& p1 = projected[corners[1]];
        const ScreenVertex& p2 = projected[corners[2]];

        // Back-face test in 1/32 pixels: counter-clockwise on the screen (y down)
        // faces the viewer. Choice: the products' width is left open; they are
        // 64-bit, so that vertices far off the screen cannot wrap the sign. It
        // decides: in 32 bits some three thousand faces of the silent show
        // would be culled or kept the other way.
        const int64_t X0 = p0.x >> 11, Y0 = p0.y >> 11;
        const int64_t cross = ((p1.x >> 11) - X0) * ((p2.y >> 11) - Y0) - ((p1.y >> 11) - Y0) * ((p2.x >> 11) - X0);
        if (cross >= cullLimit) continue;

        // Depth key: the sum of the three depths in whole units; its third is
        // the bucket (average depth 10..2999).
        const int64_t key = (static_cast<int64_t>(z0) + z1 + z2) >> 16;
        if (key <= 0 || key >= divideBy3Size) continue;
        if (trianglesKept >= trianglePoolSize) {
            droppedTriangles++;  // the pool is full: dropped and counted
            continue;
        }
        ScreenTriangle& kept = trianglePool[trianglesKept++];
        kept.vertex[0] = p0;
        kept.vertex[1] = p1;
        kept.vertex[2] = p2;
        if (flags & FLAG_FLAT) {
            // One intensity for the face, and no fog even with FLAG_FOG.
            const int32_t flat = std::clamp(dot32(object.faceNormals[face], light) >> 5, minLevel, maxIntensity) * 256;
            for (ScreenVertex& v : kept.vertex) {
                v.intensity = flat;
                v.fog = minLevel * 256;
            }
        }
        const int b = divideBy3Table[key];
        usedLow = std::min(usedLow, b), usedHigh = std::max(usedHigh, b);
        ScreenTriangle*& bucket = depthBuckets[b];
        kept.next = bucket;
        bucket = &kept;
    }
}

namespace {
constexpr int bandCount = 6;  // at most; one when there is no helper thread
int bands = bandCount;
// A triangle's set-up costs about as much as drawing this many of its rows:
// the weight by which the bands are balanced.
constexpr int setUpWeight = 6;

struct Drawn {
    const ScreenTriangle* triangle;
    int16_t top, bottom;  // the screen rows it can draw: top .. bottom - 1
};
Drawn drawn[trianglePoolSize];  // the frame's triangles in drawing order
int drawnCount;
// Each band's first row (bandStart[bandCount] = 200) and its triangles, in
// drawing order: those with a row in the band.
int bandStart[bandCount + 1];
const ScreenTriangle* bandTriangles[bandCount][trianglePoolSize];
int bandSize[bandCount];

void drawBand(int band, void*) {
    const ScreenTriangle* const* list = bandTriangles[band];
    for (int i = 0, n = bandSize[band]; i < n; i++) drawTriangleRows(*list[i], bandStart[band], bandStart[band + 1]);
}

// Band boundaries that share out the frame's rows of triangles (and their
// set-ups) about evenly, so that no band keeps the others waiting.
void placeBands() {
    int32_t change[screenHeightPixels + 1] = {}, setUps[screenHeightPixels] = {};
    for (int i = 0; i < drawnCount; i++) {
        change[drawn[i].top]++;
        change[drawn[i].bottom]--;
        setUps[drawn[i].top]++;
    }
    int32_t weight[screenHeightPixels], total = 0, covering = 0;
    for (int r = 0; r < screenHeightPixels; r++) {
        covering += change[r];
        weight[r] = covering + setUpWeight * setUps[r];
        total += weight[r];
    }
    bandStart[0] = 0;
    int band = 1;
    int64_t sum = 0;
    for (int r = 0; r < screenHeightPixels && band < bands; r++) {
        sum += weight[r];
        while (band < bands && sum * bands >= int64_t{total} * band) bandStart[band++] = r + 1;
    }
    while (band <= bands) bandStart[band++] = screenHeightPixels;
}
}

void drawBuckets() {
    // Far to near; bucket 0 is never drawn (no kept triangle reaches it).
    const int high = std::min(usedHigh, depthBucketCount - 1), low = std::max(usedLow, 1);
    if (parallelHelpers() == 0) {
        // One thread: the whole screen as one band, straight from the buckets.
        for (int b = high; b >= low; b--)
            for (const ScreenTriangle* t = depthBuckets[b]; t; t = t->next) drawTriangle(*t);
        return;
    }
    drawnCount = 0;
    for (int b = high; b >= low; b--)
        for (const ScreenTriangle* t = depthBuckets[b]; t; t = t->next) {
            // The rows a triangle can draw lie within floor(top y) .. floor(bottom y) - 1.
            const int32_t y0 = t->vertex[0].y, y1 = t->vertex[1].y, y2 = t->vertex[2].y;
            const int32_t top = std::max(std::min({y0, y1, y2}) >> 16, 0);
            const int32_t bottom = std::min(std::max({y0, y1, y2}) >> 16, screenHeightPixels);
            if (bottom <= top) continue;  // no row on the screen (or all within one row)
            drawn[drawnCount++] = {t, static_cast<int16_t>(top), static_cast<int16_t>(bottom)};
        }
    // The screen is drawn in bands of rows, side by side on the machine's
    // cores: each band draws its triangles in the same far-to-near order,
    // and a pixel belongs to one band, so the picture is the one drawn in a
    // single pass, wherever the bands' boundaries lie.
    bands = std::min(bandCount, parallelHelpers() + 1);  // one band a thread: fewer triangles set up twice
    placeBands();
    std::fill(std::begin(bandSize), std::end(bandSize), 0);
    for (int i = 0; i < drawnCount; i++) {
        const Drawn& d = drawn[i];
        for (int band = 0; band < bands; band++)
            if (d.top < bandStart[band + 1] && d.bottom > bandStart[band]) bandTriangles[band][bandSize[band]++] = d.triangle;
    }
    runParallel(bands, drawBand, nullptr);
}

void engineRenderFrame() {
    resetTriangles();
    computeFocalLength();
    buildViewMatrix();
    // An unseen frame (framesUnseen) in the engine's own ScreenBuffer, which
    // presentFrame shows once and clears, needs no triangles and no pixels,
    // and so none of the objects' matrices, which are made anew each frame
    // from their positions and turns (the view is built as always: it may
    // move the camera's target). Objects with more faces than the pool holds
    // still get their triangles built, so that the dropped ones are counted
    // as in any run. The opening flight's snapshot goes to a redirected
    // buffer, kept for later, and is drawn.
    const bool unseen = framesUnseen && screenBuffer == ownScreenBuffer;
    if (unseen) {
        int64_t faces = 0;
        for (int32_t i = 0; i < objectCount; i++) faces += objectTable[i]->faceCount;
        if (faces <= trianglePoolSize) return;
    }
    for (int32_t i = 0; i < objectCount; i++) {
        Object3D& object = *objectTable[i];
        matTranslation(object.position, object.matrix);
        matRotationXYZ(object.rotation[0], object.rotation[1], object.rotation[2], object.rotationMatrix);
        matMultiply(object.matrix, object.rotationMatrix, object.matrix);
        prepareObjectTransforms(object.matrix);
        transformVertices(object);
        if (object.flags & FLAG_ENVMAP) transformViewNormals(object);
        emitTriangles(object);
    }
    if (!unseen) drawBuckets();
}
