#include "engine3d/math.h"

#include <cfloat>
#include <cmath>

// Extended precision: the PC's FPU computed in 80-bit extended precision. On
// x86 `long double` is that same format, so the results match to the bit. On
// platforms where `long double` is another format (64-bit double on MSVC and
// some ARM ABIs, 128-bit quad on AArch64 Linux) the routines marked "extended"
// below still work, but a result may differ in its last bit from the PC's.
using Extended = long double;

int32_t sineTable[sineTableSize];

float cameraEye[3];
float cameraTarget[3];
float cameraRoll;
float fieldOfView;
thread_local constinit int32_t focalLength = 0;
thread_local constinit Matrix4 viewMatrix = {};
thread_local constinit FixedMatrix objectToView = {};
thread_local constinit FixedMatrix worldToObject = {};

namespace {
// Scratch matrices, reused on every call (the routines are not reentrant),
// one set a thread.
thread_local constinit Matrix4 rotX = {}, rotY = {}, rotZ = {}, rotXY = {};
thread_local constinit Matrix4 lookAt = {}, eyeTranslation = {}, rollRotation = {}, lookAtFromEye = {};
thread_local constinit Matrix4 modelView = {}, inverseModel = {};

// (p * x) >> 30 of two 2.30 numbers: 64-bit product, arithmetic shift, low 32 bits.
int32_t mul230(int32_t p, int32_t x) {
    return static_cast<int32_t>((static_cast<int64_t>(p) * x) >> 30);
}
}

int32_t roundToInt32(long double value) {
    if (!(value >= -2147483648.0L && value < 2147483648.0L)) return INT32_MIN;  // also NaN
    // To nearest, ties to even (the default mode), as nearbyintl rounds but
    // without its call: beside 1.5 * 2^(mantissa bits - 1), 1.5 * 2^63 in the
    // extended format, there are no fraction bits, so the sum is rounded to an
    // integer. Taken from the format's own width, so that a `long double` of
    // another width (quad in WebAssembly, double elsewhere) rounds the same.
    constexpr long double roundingMagic = [] {
        long double m = 1.5L;
        for (int bit = 1; bit < LDBL_MANT_DIG; ++bit) m *= 2;
        return m;
    }();
    long double r = (value + roundingMagic) - roundingMagic;
    if (r >= 2147483648.0L) return INT32_MIN;
    return static_cast<int32_t>(r);
}

void buildSineTable() {
    int32_t* T = sineTable;
    for (int32_t i = 0; i <= 512; i++) {
        // The angle i * 2pi/4096 in 2.30.
        // Faithful: the step 0x1921F6 is a little short of the exact 1647099
        // (every entry is still within 1).
        const int32_t x = i * 1647094;
        int32_t term[14] = {};
        int32_t factorial = 1;  // n! in 32-bit signed arithmetic: 13! wraps, t(13) is 0 anyway
        for (int n = 2; n <= 13; n++) {
            int32_t p = 1 << 30;  // 1.0
            for (int k = 0; k < n; k++) p = mul230(p, x);
            factorial = static_cast<int32_t>(static_cast<uint32_t>(factorial) * static_cast<uint32_t>(n));
            term[n] = p / factorial;
        }
        int32_t cosine = 1 << 30, sine = x;
        cosine -= term[2];
        sine -= term[3];
        cosine += term[4];
        sine += term[5];
        cosine -= term[6];
        sine -= term[7];
        cosine += term[8];
        sine += term[9];
        cosine -= term[10];
        sine -= term[11];
        cosine += term[12];
        sine += term[13];
        const int32_t s = sine >> 14, c = cosine >> 14;  // 2.30 to 16.16
        // Where two stores hit one index the later one wins (T[512], T[1024], ...).
        T[i] = s;
        T[1024 + i] = c;
        T[4096 + i] = s;
        T[2048 - i] = s;
        T[1024 - i] = c;
        T[5120 - i] = c;
        T[4096 - i] = -s;
        T[3072 - i] = -c;
        T[2048 + i] = -s;
        T[3072 + i] = -c;
    }
}

uint32_t isqrt(uint32_t n) {
    int b = 3;  // index of the highest non-zero byte; 0 for n < 256
    while (b > 0 && ((n >> (8 * b)) & 0xFF) == 0) b--;
    const uint32_t leading = (n >> (8 * b)) & 0xFF;
    uint32_t r = 0;
    while (r < 15 && (r + 1) * (r + 1) <= leading) r++;  // scan the squares 0, 1, 4, ..., 225
    uint32_t R = leading - r * r;
    for (int byte = b - 1; byte >= 0; byte--) {
        R = R * 256 + ((n >> (8 * byte)) & 0xFF);
        // r >= 1 here: the leading byte is not zero. (32r + d) * d is what the
        // next base-16 digit d adds to (16r)^2.
        uint32_t d = R / (32 * r);
        while (static_cast<uint64_t>(d) * (32 * r + d) > R) d--;
        R -= d * (32 * r + d);
        r = 16 * r + d;
    }
    return r;
}

void normalizeTo1024(int32_t v[3]) {
    // Squares and sum in 32 bits (unsigned, so that an out-of-range vector wraps
    // instead of overflowing).
    uint32_t sum = 0;
    for (int i = 0; i < 3; i++) sum += static_cast<uint32_t>(v[i]) * static_cast<uint32_t>(v[i]);
    const uint32_t length = isqrt(sum);
    if (length == 0) return;
    for (int i = 0; i < 3; i++)
        v[i] = static_cast<int32_t>(static_cast<int64_t>(v[i]) * 1024 / static_cast<int64_t>(length));
}

void transformPointFixed(const int32_t p[3], const FixedMatrix& m, int32_t out[3]) {
    for (int r = 0; r < 3; r++) {
        // The exact sum fits in 64 bits for any 16.16 matrix and point the show
        // uses; the unsigned sum keeps wild inputs defined (they wrap).
        uint64_t sum = static_cast<uint64_t>(static_cast<int64_t>(m.m[4 * r]) * p[0]) +
                       static_cast<uint64_t>(static_cast<int64_t>(m.m[4 * r + 1]) * p[1]) +
                       static_cast<uint64_t>(static_cast<int64_t>(m.m[4 * r + 2]) * p[2]) +
                       static_cast<uint64_t>(static_cast<int64_t>(m.m[4 * r + 3]));
        out[r] = static_cast<int32_t>(static_cast<int64_t>(sum) >> 16);
    }
}

void matIdentity(Matrix4& m) {
    for (int i = 0; i < 16; i++) m.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// cos and sin in extended precision, stored as single.
void matRotationX(float angle, Matrix4& m) {
    matIdentity(m);
    const float c = static_cast<float>(std::cos(static_cast<Extended>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<Extended>(angle)));
    m.m[5] = c;
    m.m[6] = s;
    m.m[9] = -s;
    m.m[10] = c;
}

void matRotationY(float angle, Matrix4& m) {
    matIdentity(m);
    const float c = static_cast<float>(std::cos(static_cast<Extended>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<Extended>(angle)));
    m.m[0] = c;
    m.m[2] = -s;
    m.m[8] = s;
    m.m[10] = c;
}

void matRotationZ(float angle, Matrix4& m) {
    matIdentity(m);
    const float c = static_cast<float>(std::cos(static_cast<Extended>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<Extended>(angle)));
    m.m[0] = c;
    m.m[1] = s;
    m.m[4] = -s;
    m.m[5] = c;
}

void matMultiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    Matrix4 product;  // through a temporary: out may be a or b
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            // Accumulated in extended precision, rounded to single once.
            Extended sum = static_cast<Extended>(a.m[4 * r]) * b.m[c];
            for (int k = 1; k < 4; k++) sum += static_cast<Extended>(a.m[4 * r + k]) * b.m[4 * k + c];
            product.m[4 * r + c] = static_cast<float>(sum);
        }
    }
    out = product;
}

void matInvert(Matrix4& dst, const Matrix4& src) {
    if (&dst != &src) dst = src;
    const float* a = dst.m;
    // The 2x2 minors of rows 0-1 and of rows 2-3, in single precision.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // No test for a singular matrix: the callers invert translations times rotations.
    float adj[16];
    adj[0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
    adj[1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
    adj[2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
    adj[3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;
    adj[4] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
    adj[5] = a[0] * c5 - a[2] * c2 + a[3] * c1;
    adj[6] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
    adj[7] = a[8] * s5 - a[10] * s2 + a[11] * s1;
    adj[8] = a[4] * c4 - a[5] * c2 + a[7] * c0;
    adj[9] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
    adj[10] = a[12] * s4 - a[13] * s2 + a[15] * s0;
    adj[11] = -a[8] * s4 + a[9] * s2 - a[11] * s0;
    adj[12] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
    adj[13] = a[0] * c3 - a[1] * c1 + a[2] * c0;
    adj[14] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
    adj[15] = a[8] * s3 - a[9] * s1 + a[10] * s0;
    for (int i = 0; i < 16; i++) dst.m[i] = adj[i] / det;
}

FixedMatrix matToFixed(const Matrix4& m) {
    FixedMatrix fixed;
    for (int i = 0; i < 16; i++) fixed.m[i] = roundToInt32(static_cast<Extended>(m.m[i]) * 65536);
    return fixed;
}

void matTranslation(const float t[3], Matrix4& m) {
    matIdentity(m);
    m.m[3] = t[0];
    m.m[7] = t[1];
    m.m[11] = t[2];
}

void matRotationXYZ(float ax, float ay, float az, Matrix4& out) {
    matRotationX(ax, rotX);
    matRotationY(ay, rotY);
    matRotationZ(az, rotZ);
    matMultiply(rotX, rotY, rotXY);
    matMultiply(rotXY, rotZ, out);
}

void computeFocalLength() {
    // Extended precision: 100 / tan(fov / 2), rounded to nearest.
    focalLength = roundToInt32(100.0L / std::tan(static_cast<Extended>(fieldOfView) / 2));
}

void buildViewMatrix() {
    // Looking straight up or down has no horizontal direction: the target is
    // moved one unit along y, and the change persists.
    if (cameraTarget[0] == cameraEye[0] && cameraTarget[1] == cameraEye[1]) cameraTarget[1] += 1.0f;
    const float dx = cameraTarget[0] - cameraEye[0];
    const float dy = cameraTarget[1] - cameraEye[1];
    const float dz = cameraTarget[2] - cameraEye[2];
    // Lengths and quotients in extended precision, each element rounded to single.
    const Extended h = std::sqrt(static_cast<Extended>(dx) * dx + static_cast<Extended>(dy) * dy);
    const Extended L = std::sqrt(static_cast<Extended>(dx) * dx + static_cast<Extended>(dy) * dy +
                                 static_cast<Extended>(dz) * dz);
    matIdentity(lookAt);
    // Row 0: the camera's x axis, kept in the world's xy-plane.
    lookAt.m[0] = static_cast<float>(dy / h);
    lookAt.m[1] = static_cast<float>(-dx / h);
    lookAt.m[2] = 0.0f;
    // Row 1: the camera's y axis (downward on the screen).
    lookAt.m[4] = static_cast<float>(dx * dz / (h * L));
    lookAt.m[5] = static_cast<float>(dy * dz / (h * L));
    lookAt.m[6] = static_cast<float>(-h / L);
    // Row 2: the viewing direction.
    lookAt.m[8] = static_cast<float>(dx / L);
    lookAt.m[9] = static_cast<float>(dy / L);
    lookAt.m[10] = static_cast<float>(dz / L);
    const float minusEye[3] = {-cameraEye[0], -cameraEye[1], -cameraEye[2]};
    matTranslation(minusEye, eyeTranslation);
    matRotationZ(cameraRoll, rollRotation);
    matMultiply(lookAt, eyeTranslation, lookAtFromEye);
    matMultiply(rollRotation, lookAtFromEye, viewMatrix);
}

void prepareObjectTransforms(const Matrix4& objectMatrix) {
    matMultiply(viewMatrix, objectMatrix, modelView);
    objectToView = matToFixed(modelView);
    matInvert(inverseModel, objectMatrix);
    worldToObject = matToFixed(inverseModel);
}
