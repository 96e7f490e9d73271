// Math tables and transforms: the SineTable and its multiply routines, the
// digit-by-digit square root, normalisation to length 1024, the fixed-point
// point transform, the single-precision Matrix4 routines and the camera.
//
// Integer code measures angles in 4096 units per turn and works in 16.16 fixed
// point (65536 = 1.0). Matrices are single-precision floats, angles in radians,
// built once per object per frame and then converted to 16.16 integers.
//
// The routines share static scratch matrices and are not reentrant.
#pragma once
#include <cstdint>

constexpr int sineTableSize = 5121;  // one turn of 4096 entries plus a quarter for cosines
extern int32_t sineTable[sineTableSize];  // 16.16: entry i = sin(2*pi*i/4096)

void buildSineTable();

// (a * sin(angle)) >> 16, angle in 4096 units per turn, reduced by masking.
inline int32_t mulSin(int32_t a, int32_t angle) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * sineTable[angle & 4095]) >> 16);
}
inline int32_t mulCos(int32_t a, int32_t angle) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * sineTable[(angle & 4095) + 1024]) >> 16);
}

// a + b in 32 bits, wrapping around as the PC's registers did: the wave
// phases that run on for ever, and the rasteriser's gradients, wrap instead of
// overflowing (which C++ leaves undefined).
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// round-to-nearest-even to int32, as the FPU's integer store does it: a value
// out of the int32 range, or not a number, gives the FPU's "integer
// indefinite" 0x80000000 (a defined result here, where C++ would leave it
// undefined).
int32_t roundToInt32(long double value);

// floor(sqrt(n)), one base-16 digit per byte of n.
uint32_t isqrt(uint32_t n);
// v scaled to length 1024 in place; a zero vector is left as it is.
// Components must be at most 37837 in magnitude (32-bit sum of squares).
void normalizeTo1024(int32_t v[3]);

// A 4x4 single-precision matrix, row-major (element r*4 + c), applied to column
// vectors: p' = M * p with p = (x, y, z, 1). Translation in elements 3, 7, 11.
struct Matrix4 {
    float m[16];
};

// The same matrix in 16.16 fixed point, element = round(float element * 65536).
// The integer transforms read rows 0..2 only.
// The integer form has its own type (the PC converted the float storage in
// place), so that no storage is read as the wrong type.
struct FixedMatrix {
    int32_t m[16];
};

// out = rows 0..2 of m applied to (p, 1), >> 16, the sum exact in 64 bits.
void transformPointFixed(const int32_t p[3], const FixedMatrix& m, int32_t out[3]);

void matIdentity(Matrix4& m);
void matRotationX(float angle, Matrix4& m);
void matRotationY(float angle, Matrix4& m);
void matRotationZ(float angle, Matrix4& m);
// out = a * b (b applied first); out may be a or b.
void matMultiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
// dst = src^-1 by cofactors; dst may be src. Singular matrices are not tested for.
void matInvert(Matrix4& dst, const Matrix4& src);
// Each element round-to-nearest-even(element * 65536).
FixedMatrix matToFixed(const Matrix4& m);
void matTranslation(const float t[3], Matrix4& m);
// out = Rx(ax) * Ry(ay) * Rz(az).
void matRotationXYZ(float ax, float ay, float az, Matrix4& out);

// The camera, set by the scenes and read by the frame pipeline every frame.
extern float cameraEye[3];     // world units
extern float cameraTarget[3];  // world units; buildViewMatrix may nudge it
extern float cameraRoll;       // radians
extern float fieldOfView;      // radians, vertical
extern int32_t focalLength;    // pixels, recomputed every frame
extern Matrix4 viewMatrix;     // world to camera (x right, y down, z forward)

// The engine's fixed matrices for the current object.
extern FixedMatrix objectToView;
extern FixedMatrix worldToObject;

// focalLength = round(100 / tan(fieldOfView / 2)): 100 is half the screen height.
void computeFocalLength();
// viewMatrix from cameraEye, cameraTarget and cameraRoll.
void buildViewMatrix();
// objectToView = fixed(viewMatrix * M), worldToObject = fixed(M^-1).
void prepareObjectTransforms(const Matrix4& objectMatrix);
