// Object3D: one drawable mesh with its position, orientation and rendering
// flags, and the table of objects the frame pipeline draws, in table order.
#pragma once
#include <cstdint>

#include "engine3d/math.h"

// How an object is lit and textured (the pipeline gives the precedence).
constexpr int32_t FLAG_VERTEX_SHADE = 1;  // intensity = the vertex's vertexShade level
constexpr int32_t FLAG_FLAT = 2;          // one intensity per face; overrides the others, no fog
constexpr int32_t FLAG_FOG = 4;           // depth fog per vertex
constexpr int32_t FLAG_ENVMAP = 8;        // (u, v) from the camera-space normal; intensity 70
constexpr int32_t FLAG_GOURAUD = 16;      // intensity from the vertex normal and the light, squared

struct Object3D {
    int16_t (*vertices)[3];       // object space, world units
    uint16_t (*faces)[3];         // vertex indices; their order decides the front side
    int32_t (*vertexNormals)[3];  // length 1024; FLAG_GOURAUD, FLAG_ENVMAP
    int32_t (*faceNormals)[3];    // FLAG_FLAT
    uint16_t* vertexShade;        // ShadeTable row 0..126; only with FLAG_VERTEX_SHADE
    int32_t (*viewNormals)[3];    // engine output: camera-space normal x, y in 16.16 (FLAG_ENVMAP)
    int32_t (*viewVertices)[3];   // engine output: camera-space x, y, z in 16.16
    uint16_t (*texCoords)[2];     // u, v in texels of the TexturePage
    Matrix4 matrix;               // object to world, rebuilt every frame
    Matrix4 rotationMatrix;       // scratch for the rotation part
    float position[3];            // world units
    float rotation[3];            // radians about x, y, z
    int32_t vertexCount;
    int32_t faceCount;
    int32_t flags;
};

constexpr int maxObjects = 100;
extern Object3D* objectTable[maxObjects];
extern int32_t objectCount;

// Allocates the record and its arrays from the pools (not cleared), sets the
// matrix to the identity and position and rotation to 0, and appends the
// object to objectTable. The caller fills vertices, faces, texture
// coordinates and whatever the flags read.
Object3D* createObject(int32_t vertexCount, int32_t faceCount, int32_t flags);
