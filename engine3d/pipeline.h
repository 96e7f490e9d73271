// The frame pipeline: once per frame, every registered object is transformed
// to camera space in fixed point, lit and textured per vertex, projected,
// culled against the depth range and by facing, sorted into depth buckets,
// and drawn far to near with the rasteriser. There is no depth buffer and no
// polygon clipping: a triangle is kept whole or dropped. The ScreenBuffer is
// not cleared here; the scene clears it or draws a background first.
#pragma once
#include <atomic>
#include <cstdint>

#include "engine3d/objects.h"
#include "engine3d/rasteriser.h"

constexpr int trianglePoolSize = 4000;  // kept triangles per frame
constexpr int depthBucketCount = 3000;  // one per whole unit of average depth
constexpr int divideBy3Size = 9000;     // depth keys (sums of three depths) 0..8999

// Camera-space depth range, 16.16: a vertex is kept only if 10.0 < z < 3000.0.
constexpr int32_t nearDepth = 655360;
constexpr int32_t farDepth = 196608000;

// The projection centre, in pixels, and the vertical scale 460/512.
constexpr int32_t projectionCentreX = 160;
constexpr int32_t projectionCentreY = 100;
constexpr int32_t verticalScale = 460;  // /512

// The light and the bend: the main thread's are the show's, which the scenes
// set; a frame worker has its own, set to those of the frame it draws.
extern thread_local constinit int32_t lightPoint[3];  // world units; (0, 0, -100) at start
extern thread_local constinit uint8_t bendEnabled;    // 1: the depth bend is applied
extern thread_local constinit int32_t bendFactor;     // set by the curling landscape every frame

// Debug statistics: triangles kept in the thread's current frame, and those
// dropped since start, by every thread, because the TrianglePool was full
// (beyond the 4000th of a frame).
extern thread_local constinit int32_t trianglesKept;
extern std::atomic<uint64_t> droppedTriangles;

// The thread's frame's kept triangles, one list per bucket (depthBucketCount
// of them), nearest last.
extern thread_local constinit ScreenTriangle** depthBuckets;
extern int32_t* divideBy3Table;  // entry i = i / 3

// Engine start-up: the ScreenBuffer (with 320 spare bytes in front), the
// triangle pool, the camera and the DivideBy3Table.
void engineInit();
// Draws every object of objectTable into the ScreenBuffer. While framesUnseen,
// a frame for the engine's own ScreenBuffer is left out after the view is
// built (its triangles are built only to count those the pool drops).
//
// Through the frame pipeline (platform/frame_pipeline.h) the view is built
// here, and the frame's drawing is recorded into the ScreenBuffer's slot
// with a copy of everything it reads that the scenes change (the objects'
// places, turns, flags and meshes, the light, the bend, the view and the
// table pointers), and drawn by a worker; the tables themselves are not
// changed while frames are in flight. A redirected ScreenBuffer (the
// opening's snapshot) is drawn here, after every frame in flight.
void engineRenderFrame();
void bendOn();
void bendOff();

// The steps of engineRenderFrame, for the harness and the tests.
void resetTriangles();  // empty pool and buckets
void transformVertices(Object3D& object);     // viewVertices from objectToView
void transformViewNormals(Object3D& object);  // viewNormals x, y from objectToView
void emitTriangles(Object3D& object);         // light, project, cull, bucket
void drawBuckets();                           // far to near
