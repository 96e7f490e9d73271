#include <gtest/gtest.h>

#include <cmath>

#include "engine3d/math.h"
#include "harness.h"

namespace {
class EngineMath : public testing::Test {
  protected:
    void SetUp() override { startEngine(); }
};

Matrix4 multiplied(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    matMultiply(a, b, out);
    return out;
}
}

TEST_F(EngineMath, SineTableNamedEntriesAndBound) {
    const struct { int index; int32_t value; } named[] = {
        {0, 0}, {512, 46341}, {1024, 65536}, {3072, -65536}, {5120, 65536}};
    for (auto [index, value] : named) EXPECT_EQ(sineTable[index], value) << "entry " << index;
    for (int i = 0; i < sineTableSize; i++) {
        const double exact = std::round(65536.0 * std::sin(2.0 * M_PI * i / 4096.0));
        EXPECT_LE(std::abs(sineTable[i] - exact), 1.0) << "entry " << i;
    }
}

TEST_F(EngineMath, MulSinAndMulCos) {
    EXPECT_EQ(mulSin(65536, 1024), 65536);
    EXPECT_EQ(mulCos(100, 0), 100);
    for (int32_t a : {1, 440, 65536, -1300, 2000000}) {
        EXPECT_EQ(mulSin(a, -1024), -a) << a;
        for (int32_t k : {0, 1, 700, 2047, 4095}) {
            EXPECT_EQ(mulSin(a, 4096 + k), mulSin(a, k)) << a << " " << k;
            EXPECT_EQ(mulCos(a, k - 4096), mulCos(a, k)) << a << " " << k;
        }
    }
    // The low 32 bits of the shifted 64-bit product are kept.
    EXPECT_EQ(mulSin(INT32_MAX, 1024), INT32_MAX);
    EXPECT_EQ(mulSin(-7, 100), static_cast<int32_t>((-7LL * sineTable[100]) >> 16));  // rounds down
}

TEST_F(EngineMath, IsqrtNamedValuesAndEverySquareBoundary) {
    const struct { uint32_t n, root; } named[] = {{0, 0},         {1, 1},         {255, 15},
                                                  {256, 16},      {65535, 255},   {65536, 256},
                                                  {4294967295u, 65535}, {16777215, 4095}, {16777216, 4096}};
    for (auto [n, root] : named) EXPECT_EQ(isqrt(n), root) << n;
    for (uint32_t k = 1; k <= 65535; k++) {
        ASSERT_EQ(isqrt(k * k - 1), k - 1) << k;
        ASSERT_EQ(isqrt(k * k), k) << k;
    }
}

TEST_F(EngineMath, NormalizeTo1024) {
    const struct { int32_t in[3], out[3]; } cases[] = {
        {{3, 4, 0}, {614, 819, 0}},
        {{0, 0, 0}, {0, 0, 0}},
        {{-3, 0, 0}, {-1024, 0, 0}},
        {{37837, 37837, 37837}, {591, 591, 591}},  // the largest the 32-bit sum allows
        {{0, -5, 0}, {0, -1024, 0}},
    };
    for (const auto& c : cases) {
        int32_t v[3] = {c.in[0], c.in[1], c.in[2]};
        normalizeTo1024(v);
        EXPECT_EQ(v[0], c.out[0]);
        EXPECT_EQ(v[1], c.out[1]);
        EXPECT_EQ(v[2], c.out[2]);
    }
}

TEST_F(EngineMath, TransformPointFixed) {
    FixedMatrix m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 65536;
    m.m[3] = -5 * 65536;
    const struct { int32_t p[3], out[3]; } cases[] = {
        {{0, 0, 0}, {-5, 0, 0}},
        {{10, 0, 0}, {5, 0, 0}},
        {{-10, 7, -3}, {-15, 7, -3}},
    };
    for (const auto& c : cases) {
        int32_t out[3];
        transformPointFixed(c.p, m, out);
        EXPECT_EQ(out[0], c.out[0]);
        EXPECT_EQ(out[1], c.out[1]);
        EXPECT_EQ(out[2], c.out[2]);
    }
    // The translation's sign survives the arithmetic shift: -0.5 rounds down to -1.
    m.m[3] = -32768;
    int32_t out[3];
    const int32_t origin[3] = {0, 0, 0};
    transformPointFixed(origin, m, out);
    EXPECT_EQ(out[0], -1);
}

TEST_F(EngineMath, MatToFixedRoundsToNearestEven) {
    Matrix4 m;
    matIdentity(m);
    const float cases[][2] = {
        {0.5f / 65536, 0}, {1.5f / 65536, 2}, {2.5f / 65536, 2}, {-0.5f / 65536, 0}, {-1.5f / 65536, -2},
        {1.0f, 65536},     {-2.25f, -147456}, {40000.0f, INT32_MIN}, {NAN, INT32_MIN}};
    for (auto [value, fixed] : cases) {
        m.m[6] = value;
        EXPECT_EQ(matToFixed(m).m[6], static_cast<int32_t>(fixed)) << value;
    }
    EXPECT_EQ(matToFixed(m).m[0], 65536);
}

TEST_F(EngineMath, FocalLengthAtStartUpFieldOfView) {
    fieldOfView = 1.48353f;
    computeFocalLength();
    EXPECT_EQ(focalLength, 109);
}

TEST_F(EngineMath, ViewMatrixLooksAlongX) {
    cameraEye[0] = cameraEye[1] = cameraEye[2] = 0;
    cameraTarget[0] = 1, cameraTarget[1] = 0, cameraTarget[2] = 0;
    cameraRoll = 0;
    buildViewMatrix();
    const float rows[3][4] = {{0, -1, 0, 0}, {0, 0, -1, 0}, {1, 0, 0, 0}};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(viewMatrix.m[4 * r + c], rows[r][c]) << r << "," << c;
    // The world point (10, 0, 5) lies straight ahead and above the centre.
    Matrix4 identity;
    matIdentity(identity);
    prepareObjectTransforms(identity);
    const int32_t world[3] = {10, 0, 5};
    int32_t camera[3];
    transformPointFixed(world, objectToView, camera);
    EXPECT_EQ(camera[0], 0);
    EXPECT_EQ(camera[1], -5);
    EXPECT_EQ(camera[2], 10);
}

TEST_F(EngineMath, ViewStraightUpNudgesTheTargetOnce) {
    cameraEye[0] = 3, cameraEye[1] = -2, cameraEye[2] = 0;
    cameraTarget[0] = 3, cameraTarget[1] = -2, cameraTarget[2] = 500;
    cameraRoll = 0;
    buildViewMatrix();
    EXPECT_EQ(cameraTarget[1], -1.0f);
    for (float element : viewMatrix.m) EXPECT_TRUE(std::isfinite(element));
    buildViewMatrix();
    EXPECT_EQ(cameraTarget[1], -1.0f);
}

TEST_F(EngineMath, RollTurnsTheCameraAboutItsViewingAxis) {
    cameraEye[0] = cameraEye[1] = cameraEye[2] = 0;
    cameraTarget[0] = 1, cameraTarget[1] = 0, cameraTarget[2] = 0;
    cameraRoll = static_cast<float>(M_PI / 2);
    buildViewMatrix();
    // Rz applied after the look-at: camera x takes the unrolled camera y.
    Matrix4 identity;
    matIdentity(identity);
    prepareObjectTransforms(identity);
    const int32_t world[3] = {10, 0, 5};
    int32_t camera[3];
    transformPointFixed(world, objectToView, camera);
    EXPECT_EQ(camera[0], -5);
    EXPECT_EQ(camera[1], 0);
    EXPECT_EQ(camera[2], 10);
}

TEST_F(EngineMath, InverseOfTranslationTimesRotation) {
    for (float theta : {0.0f, 0.3f, 1.0f, -2.5f}) {
        Matrix4 t, rz, m, inverse;
        const float shift[3] = {250.0f, 0, 0};
        matTranslation(shift, t);
        matRotationZ(theta, rz);
        matMultiply(t, rz, m);
        matInvert(inverse, m);
        const Matrix4 product = multiplied(inverse, m);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(product.m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << theta << " " << i;
        Matrix4 inPlace = m;
        matInvert(inPlace, inPlace);
        for (int i = 0; i < 16; i++) EXPECT_EQ(inPlace.m[i], inverse.m[i]);
    }
}

TEST_F(EngineMath, ProductMayAliasItsOperandsAndAppliesTheRightOneFirst) {
    Matrix4 rx, ry, xy;
    matRotationX(0.7f, rx);
    matRotationY(-1.1f, ry);
    matMultiply(rx, ry, xy);
    Matrix4 a = rx;
    matMultiply(a, ry, a);
    Matrix4 b = ry;
    matMultiply(rx, b, b);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(a.m[i], xy.m[i]);
        EXPECT_EQ(b.m[i], xy.m[i]);
    }
    Matrix4 xyz, rz, expected;
    matRotationZ(0.4f, rz);
    matMultiply(xy, rz, expected);
    matRotationXYZ(0.7f, -1.1f, 0.4f, xyz);
    for (int i = 0; i < 16; i++) EXPECT_EQ(xyz.m[i], expected.m[i]);
    // B first: the translation of T * R is T's, untouched by R.
    Matrix4 t, tr;
    const float shift[3] = {1, 2, 3};
    matTranslation(shift, t);
    matMultiply(t, rx, tr);
    EXPECT_EQ(tr.m[3], 1.0f);
    EXPECT_EQ(tr.m[7], 2.0f);
    EXPECT_EQ(tr.m[11], 3.0f);
}
