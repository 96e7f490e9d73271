#include "engine3d/sphere.h"

#include "engine3d/math.h"

int16_t sphereVertices[sphereVertexCount][3];
uint16_t sphereFaces[sphereFaceCount][3];
uint16_t sphereTexCoords[sphereVertexCount][2];
int16_t sphereProfile[18][3];

namespace {
constexpr int slices = 18, rings = 16;
uint16_t ringVertex(int slice, int ring) { return static_cast<uint16_t>(rings * (slice % slices) + ring + 2); }
}

void buildSphereFaces() {
    int f = 0;
    auto emit = [&f](uint16_t a, uint16_t b, uint16_t c) {
        sphereFaces[f][0] = a;
        sphereFaces[f][1] = b;
        sphereFaces[f][2] = c;
        f++;
    };
    for (int i = 0; i < slices; i++) emit(1, ringVertex(i + 1, 0), ringVertex(i, 0));  // top cap
    for (int j = 0; j < rings - 1; j++) {
        for (int i = 0; i < slices; i++) {
            const uint16_t a = ringVertex(i, j), b = ringVertex(i + 1, j);
            const uint16_t c = static_cast<uint16_t>(b + 1), d = static_cast<uint16_t>(a + 1);
            emit(a, b, c);
            emit(c, d, a);
        }
    }
    for (int i = 0; i < slices; i++) emit(0, ringVertex(i, rings - 1), ringVertex(i + 1, rings - 1));  // bottom cap
}

void buildSphereVertices() {
    // Half a circle of radius 440 in steps of 120 units (about 10.5 degrees),
    // from (0, 440) to (5, -440): 17 steps fall just short of half a turn.
    for (int k = 0; k < 18; k++) {
        sphereProfile[k][0] = static_cast<int16_t>(mulSin(440, 120 * k));
        sphereProfile[k][1] = static_cast<int16_t>(mulCos(440, 120 * k));
        sphereProfile[k][2] = 0;
    }
    sphereVertices[1][0] = sphereProfile[0][0];
    sphereVertices[1][1] = sphereProfile[0][1];
    sphereVertices[1][2] = sphereProfile[0][2];
    sphereVertices[0][0] = sphereProfile[17][0];
    sphereVertices[0][1] = sphereProfile[17][1];
    sphereVertices[0][2] = 0;
    // The profile turned about the y axis, 227 units per slice.
    // Faithful: 18 slices cover 4086 units, not a whole turn (a thin seam).
    int32_t angle = 0;
    for (int s = 0; s < slices; s++, angle += 227) {
        const int64_t sn = sineTable[angle], cs = sineTable[angle + 1024];
        for (int k = 1; k <= 16; k++) {
            int16_t* v = sphereVertices[ringVertex(s, k - 1)];
            v[0] = static_cast<int16_t>((sphereProfile[k][0] * cs) >> 16);
            v[1] = sphereProfile[k][1];
            v[2] = static_cast<int16_t>((sphereProfile[k][0] * sn) >> 16);
        }
    }
    // Faithful: one running sequence of (14j, 14s) from slot 1, so each ring
    // vertex carries the coordinate meant for the next one; slot 289 keeps its
    // start value.
    int slot = 1;
    for (int s = 0; s < slices; s++) {
        for (int j = 0; j < rings; j++, slot++) {
            sphereTexCoords[slot][0] = static_cast<uint16_t>(14 * j);
            sphereTexCoords[slot][1] = static_cast<uint16_t>(14 * s);
        }
    }
    sphereTexCoords[0][0] = sphereTexCoords[0][1] = 0;
}
