#include "engine3d/pipeline.h"

#include <algorithm>
#include <cfenv>
#include <cstring>
#include <vector>

#include "engine3d/math.h"
#include "platform/frame_pipeline.h"
#include "shell/memory.h"
#include "shell/screen.h"

namespace {
// One object's vertices, lit, fogged and projected once per frame (a vertex
// serves several faces, and its values do not depend on the face). depth 0
// marks a vertex outside the depth range; an accepted depth is above 10.0.
constexpr int32_t faceIndexCount = 65536;  // faces name vertices by 16-bit index
ScreenVertex mainProjected[faceIndexCount];
int32_t mainProjectedDepth[faceIndexCount];
ScreenTriangle* mainBuckets[depthBucketCount];
}

thread_local constinit int32_t lightPoint[3] = {0, 0, -100};
thread_local constinit uint8_t bendEnabled = 0;
thread_local constinit int32_t bendFactor = 0;
thread_local constinit int32_t trianglesKept = 0;
std::atomic<uint64_t> droppedTriangles{0};
thread_local constinit ScreenTriangle** depthBuckets = mainBuckets;
int32_t* divideBy3Table;

namespace {
// A thread's frame in the making: the main thread's are the statics above
// and the pool engineInit allocates; a frame worker's its own (workerScratch).
thread_local constinit ScreenTriangle* trianglePool = nullptr;
thread_local constinit ScreenVertex* projected = mainProjected;
thread_local constinit int32_t* projectedDepth = mainProjectedDepth;
uint8_t* ownScreenBuffer;  // the ScreenBuffer engineInit allocated
// The range of buckets holding triangles this frame; every other one is
// empty, so only these are emptied again and walked.
thread_local constinit int usedLow = depthBucketCount, usedHigh = -1;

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
}

void engineInit() {
    std::fesetround(FE_TONEAREST);  // the FPU's defaults: round to nearest
    texturePage = placeholderTable;  // every 3D scene installs its own before drawing
    // One row of spare bytes in front of the frame, 3520 after it.
    auto* block = static_cast<uint8_t*>(allocHighMemory(67840, "the ScreenBuffer"));
    screenBuffer = block + 320;
    ownScreenBuffer = screenBuffer;
    pipelinedScreenBuffer = screenBuffer;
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
    ScreenVertex* const projectedOut = projected;
    int32_t* const depthOut = projectedDepth;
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
            depthOut[n] = 0;  // every face using it is dropped
            continue;
        }
        depthOut[n] = z;
        ScreenVertex& out = projectedOut[n];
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

    // The thread's frame, in locals for the loop.
    const ScreenVertex* const projected = ::projected;
    const int32_t* const projectedDepth = ::projectedDepth;
    ScreenTriangle* const pool = trianglePool;
    ScreenTriangle** const buckets = depthBuckets;
    int32_t kept = trianglesKept;
    int low = usedLow, high = usedHigh;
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
        if (kept >= trianglePoolSize) {
            droppedTriangles.fetch_add(1, std::memory_order_relaxed);  // the pool is full: dropped and counted
            continue;
        }
        ScreenTriangle& triangle = pool[kept++];
        triangle.vertex[0] = p0;
        triangle.vertex[1] = p1;
        triangle.vertex[2] = p2;
        if (flags & FLAG_FLAT) {
            // One intensity for the face, and no fog even with FLAG_FOG.
            const int32_t flat = std::clamp(dot32(object.faceNormals[face], light) >> 5, minLevel, maxIntensity) * 256;
            for (ScreenVertex& v : triangle.vertex) {
                v.intensity = flat;
                v.fog = minLevel * 256;
            }
        }
        const int b = divideBy3Table[key];
        low = std::min(low, b), high = std::max(high, b);
        ScreenTriangle*& bucket = buckets[b];
        triangle.next = bucket;
        bucket = &triangle;
    }
    trianglesKept = kept;
    usedLow = low, usedHigh = high;
}

void drawBuckets() {
    // Far to near; bucket 0 is never drawn (no kept triangle reaches it).
    const int high = std::min(usedHigh, depthBucketCount - 1), low = std::max(usedLow, 1);
    for (int b = high; b >= low; b--)
        for (const ScreenTriangle* t = depthBuckets[b]; t; t = t->next) drawTriangle(*t);
}

namespace {
// The objects' transforms and triangles, with the view already built, and
// their pixels if `draw`.
void drawObjects(Object3D* const* objects, int32_t count, bool draw = true) {
    for (int32_t i = 0; i < count; i++) {
        Object3D& object = *objects[i];
        matTranslation(object.position, object.matrix);
        matRotationXYZ(object.rotation[0], object.rotation[1], object.rotation[2], object.rotationMatrix);
        matMultiply(object.matrix, object.rotationMatrix, object.matrix);
        prepareObjectTransforms(object.matrix);
        transformVertices(object);
        if (object.flags & FLAG_ENVMAP) transformViewNormals(object);
        emitTriangles(object);
    }
    if (draw) drawBuckets();
}

// A frame handed to a worker: what drawObjects reads, copied when the
// frame's drawing was recorded. The meshes follow the header and the
// objects; each array is named by its offset from the header (0: none).
struct CopiedObject {
    float position[3], rotation[3];
    int32_t vertexCount, faceCount, flags;
    size_t vertices, faces, vertexNormals, faceNormals, vertexShade, texCoords;
};
struct CopiedFrame {
    int32_t focalLength;
    Matrix4 viewMatrix;
    int32_t lightPoint[3];
    uint8_t bendEnabled;
    int32_t bendFactor;
    uint8_t *texturePage, *shadeTable, *fogTable;  // the tables: not changed while frames are in flight
    int32_t objectCount;
};

size_t roundUp(size_t n) { return (n + 15) & ~size_t{15}; }

// The arrays drawObjects reads of an object, by its flags.
struct MeshArrays {
    const void* source;
    size_t bytes;
    size_t CopiedObject::*offset;
};
int meshArrays(const Object3D& o, MeshArrays out[6]) {
    const size_t n = static_cast<size_t>(std::max(o.vertexCount, 0)), f = static_cast<size_t>(std::max(o.faceCount, 0));
    int k = 0;
    auto add = [&](const void* source, size_t bytes, size_t CopiedObject::*offset) {
        if (source && bytes) out[k++] = {source, bytes, offset};
    };
    add(o.vertices, n * sizeof o.vertices[0], &CopiedObject::vertices);
    add(o.faces, f * sizeof o.faces[0], &CopiedObject::faces);
    if (o.flags & (FLAG_GOURAUD | FLAG_ENVMAP)) add(o.vertexNormals, n * sizeof o.vertexNormals[0], &CopiedObject::vertexNormals);
    if (o.flags & FLAG_FLAT) add(o.faceNormals, f * sizeof o.faceNormals[0], &CopiedObject::faceNormals);
    if (o.flags & FLAG_VERTEX_SHADE) add(o.vertexShade, n * sizeof o.vertexShade[0], &CopiedObject::vertexShade);
    if (!(o.flags & FLAG_ENVMAP)) add(o.texCoords, n * sizeof o.texCoords[0], &CopiedObject::texCoords);
    return k;
}

// A worker's own frame in the making, made on its first frame.
struct WorkerScratch {
    ScreenVertex projected[faceIndexCount];
    int32_t projectedDepth[faceIndexCount];
    ScreenTriangle pool[trianglePoolSize];
    ScreenTriangle* buckets[depthBucketCount] = {};
    std::vector<Object3D> objects;
    std::vector<Object3D*> list;
    std::vector<int32_t> viewVertices, viewNormals;
};
thread_local WorkerScratch* workerScratch = nullptr;

// The worker's step (platform/frame_pipeline.h): the copied frame into the slot.
void drawCopiedFrame(uint8_t* pixels, const uint8_t* data) {
    if (!workerScratch) {
        workerScratch = new WorkerScratch;  // kept for the thread's next frames
        projected = workerScratch->projected;
        projectedDepth = workerScratch->projectedDepth;
        trianglePool = workerScratch->pool;
        depthBuckets = workerScratch->buckets;
    }
    WorkerScratch& w = *workerScratch;
    CopiedFrame frame;
    std::memcpy(&frame, data, sizeof frame);
    screenBuffer = pixels;
    texturePage = frame.texturePage, shadeTable = frame.shadeTable, fogTable = frame.fogTable;
    focalLength = frame.focalLength;
    viewMatrix = frame.viewMatrix;
    std::copy(frame.lightPoint, frame.lightPoint + 3, lightPoint);
    bendEnabled = frame.bendEnabled;
    bendFactor = frame.bendFactor;

    const auto* copied = reinterpret_cast<const CopiedObject*>(data + roundUp(sizeof frame));
    int32_t most = 0;
    for (int32_t i = 0; i < frame.objectCount; i++) most = std::max(most, copied[i].vertexCount);
    // One pair of outputs serves every object: each object's triangles are
    // made from them before the next object is transformed.
    w.viewVertices.resize(3 * static_cast<size_t>(most));
    w.viewNormals.resize(3 * static_cast<size_t>(most));
    w.objects.assign(static_cast<size_t>(frame.objectCount), Object3D{});
    w.list.clear();
    auto at = [data](size_t offset) { return offset ? const_cast<uint8_t*>(data + offset) : nullptr; };
    for (int32_t i = 0; i < frame.objectCount; i++) {
        const CopiedObject& c = copied[i];
        Object3D& o = w.objects[static_cast<size_t>(i)];
        o.vertices = reinterpret_cast<int16_t(*)[3]>(at(c.vertices));
        o.faces = reinterpret_cast<uint16_t(*)[3]>(at(c.faces));
        o.vertexNormals = reinterpret_cast<int32_t(*)[3]>(at(c.vertexNormals));
        o.faceNormals = reinterpret_cast<int32_t(*)[3]>(at(c.faceNormals));
        o.vertexShade = reinterpret_cast<uint16_t*>(at(c.vertexShade));
        o.texCoords = reinterpret_cast<uint16_t(*)[2]>(at(c.texCoords));
        o.viewVertices = reinterpret_cast<int32_t(*)[3]>(w.viewVertices.data());
        o.viewNormals = reinterpret_cast<int32_t(*)[3]>(w.viewNormals.data());
        std::copy(c.position, c.position + 3, o.position);
        std::copy(c.rotation, c.rotation + 3, o.rotation);
        o.vertexCount = c.vertexCount, o.faceCount = c.faceCount, o.flags = c.flags;
        w.list.push_back(&o);
    }
    resetTriangles();
    drawObjects(w.list.data(), frame.objectCount);
}

// The frame's drawing recorded into the ScreenBuffer's slot.
void recordFrame(FrameSlot* slot) {
    size_t bytes = roundUp(sizeof(CopiedFrame)) + roundUp(sizeof(CopiedObject) * static_cast<size_t>(objectCount));
    MeshArrays arrays[6];
    for (int32_t i = 0; i < objectCount; i++) {
        const int k = meshArrays(*objectTable[i], arrays);
        for (int j = 0; j < k; j++) bytes += roundUp(arrays[j].bytes);
    }
    uint8_t* data = frameSlotStep(slot, drawCopiedFrame, bytes);
    CopiedFrame frame{focalLength, viewMatrix, {lightPoint[0], lightPoint[1], lightPoint[2]}, bendEnabled, bendFactor,
                      texturePage, shadeTable, fogTable, objectCount};
    std::memcpy(data, &frame, sizeof frame);
    auto* copied = reinterpret_cast<CopiedObject*>(data + roundUp(sizeof frame));
    size_t next = roundUp(sizeof frame) + roundUp(sizeof(CopiedObject) * static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; i++) {
        const Object3D& o = *objectTable[i];
        CopiedObject c{};
        std::copy(o.position, o.position + 3, c.position);
        std::copy(o.rotation, o.rotation + 3, c.rotation);
        c.vertexCount = o.vertexCount, c.faceCount = o.faceCount, c.flags = o.flags;
        const int k = meshArrays(o, arrays);
        for (int j = 0; j < k; j++) {
            std::memcpy(data + next, arrays[j].source, arrays[j].bytes);
            c.*arrays[j].offset = next;
            next += roundUp(arrays[j].bytes);
        }
        copied[i] = c;
    }
}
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
    if (!unseen && framePipelineOn()) {
        if (FrameSlot* slot = screenBufferSlot()) {
            recordFrame(slot);
            return;
        }
        settleScreens();  // a redirected ScreenBuffer: drawn here, after the frames in flight
    }
    drawObjects(objectTable, objectCount, !unseen);
}
