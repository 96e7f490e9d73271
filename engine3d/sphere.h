// The lathe sphere: 290 vertices and 576 triangles, radius 440, drawn by the
// blob scene. Vertex 0 is the bottom pole, vertex 1 the top pole, ring vertex
// (slice s 0..17, ring j 0..15) is 2 + 16*s + j.
#pragma once
#include <cstdint>

constexpr int sphereVertexCount = 290;
constexpr int sphereFaceCount = 576;

extern int16_t sphereVertices[sphereVertexCount][3];
extern uint16_t sphereFaces[sphereFaceCount][3];
extern uint16_t sphereTexCoords[sphereVertexCount][2];
extern int16_t sphereProfile[18][3];

// Callers build the faces first, then the vertices.
void buildSphereFaces();
void buildSphereVertices();
