// drawTriangle on arbitrary triangles, attributes and tables: the ScreenBuffer
// and the three tables are allocated to their exact sizes, so the address
// sanitizer reports any write outside the 320x200 frame and any read outside
// a table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/rasteriser.h"
#include "fuzz/fuzz_input.h"
#include "shell/screen.h"

namespace {
constexpr int32_t pixel = 65536;

// A coordinate in one of several ranges, so that both wild values and
// triangles near and across the screen's edges are common.
int32_t coordinate(FuzzInput& in, uint8_t mode, int32_t centre) {
    switch (mode & 3) {
        case 0: return static_cast<int32_t>(in.u32());                                   // anything
        case 1: return static_cast<int16_t>(in.u16()) * 1024 + centre * pixel;           // +-512 pixels
        case 2: return static_cast<int16_t>(in.u16()) * 16 + centre * pixel;             // +-8 pixels
        default: return static_cast<int16_t>(in.u16()) * 65536 / 16 + centre * pixel;    // +-2048 pixels
    }
}

int32_t attribute(FuzzInput& in, uint8_t mode) {
    // Within the pipeline's range (rows 0..127 in 16.16) or anything.
    return (mode & 4) ? static_cast<int32_t>(in.u32()) : static_cast<int32_t>(in.u32() % (128u << 16));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint8_t> frame(screenSize), texture(256 * 256), shade(128 * 256), fog(128 * 256);
    FuzzInput in{data, size};
    static int tablesSeed = -1;
    const uint8_t seed = in.byte();
    if (seed != tablesSeed) {
        tablesSeed = seed;
        for (size_t i = 0; i < texture.size(); i++) texture[i] = static_cast<uint8_t>(i * 7 + seed);
        for (size_t i = 0; i < shade.size(); i++) shade[i] = static_cast<uint8_t>(i ^ seed);
        for (size_t i = 0; i < fog.size(); i++) fog[i] = static_cast<uint8_t>((i >> 3) + seed);
    }
    screenBuffer = frame.data();
    texturePage = texture.data();
    shadeTable = shade.data();
    fogTable = fog.data();

    ScreenTriangle triangle{};
    for (ScreenVertex& v : triangle.vertex) {
        const uint8_t mode = in.byte();
        v.x = coordinate(in, mode, 160);
        v.y = coordinate(in, static_cast<uint8_t>(mode >> 2), 100);
        v.u = in.u16();
        v.v = in.u16();
        v.intensity = attribute(in, static_cast<uint8_t>(mode >> 2));
        v.fog = attribute(in, static_cast<uint8_t>(mode >> 3));
    }
    drawTriangle(triangle);
    return 0;
}
