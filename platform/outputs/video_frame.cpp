#include "platform/outputs/video_frame.h"

#include <cstring>

#include "platform/vga.h"

void initVideoFrame(VideoFrame& f, int scale) {
    f.scale = scale;
    f.width = screenWidthPixels * scale;
    f.height = 240 * scale;
    f.planes.assign(static_cast<size_t>(f.width) * f.height * 3 / 2, 0);
    // Output row y shows source row y * 200 / height, column x source column x / scale.
    f.sourceRow.resize(f.height);
    for (int y = 0; y < f.height; ++y) f.sourceRow[y] = y * screenHeightPixels / f.height;
    f.sourceColumn.resize(f.width);
    for (int x = 0; x < f.width; ++x) f.sourceColumn[x] = x / scale;
}

void paletteToYuv(const uint8_t* palette6, uint8_t* y, uint8_t* cb, uint8_t* cr) {
    for (int i = 0; i < 256; ++i) {
        // 6-bit to 8-bit as the PNGs do ((c << 2) | (c >> 4)), then to 0..1.
        auto c8 = [&](int k) { return ((palette6[i * 3 + k] & 63) << 2 | (palette6[i * 3 + k] & 63) >> 4) / 255.0; };
        const double r = c8(0), g = c8(1), b = c8(2);
        const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        y[i] = static_cast<uint8_t>(16 + 219 * luma + 0.5);
        cb[i] = static_cast<uint8_t>(128 + 224 * (b - luma) / 1.8556 + 0.5);
        cr[i] = static_cast<uint8_t>(128 + 224 * (r - luma) / 1.5748 + 0.5);
    }
}

void fillVideoFrame(VideoFrame& f, const uint8_t* pixels, const uint8_t* palette6) {
    uint8_t ty[256], tcb[256], tcr[256];
    paletteToYuv(palette6, ty, tcb, tcr);
    const int w = f.width, h = f.height;
    uint8_t* lumaPlane = f.planes.data();
    // Luma: each source row enlarged once, copied to the other rows that show it.
    for (int y = 0; y < h; ++y) {
        uint8_t* out = lumaPlane + static_cast<size_t>(y) * w;
        if (y > 0 && f.sourceRow[y] == f.sourceRow[y - 1]) {
            std::memcpy(out, out - w, w);
            continue;
        }
        const uint8_t* src = pixels + f.sourceRow[y] * screenWidthPixels;
        for (int x = 0; x < screenWidthPixels; ++x) std::memset(out + x * f.scale, ty[src[x]], f.scale);
    }
    // Chroma: the mean of the 2x2 output pixels under each sample.
    const int cw = w / 2, ch = h / 2;
    uint8_t* cbPlane = lumaPlane + static_cast<size_t>(w) * h;
    uint8_t* crPlane = cbPlane + static_cast<size_t>(cw) * ch;
    for (int j = 0; j < ch; ++j) {
        const int r0 = f.sourceRow[2 * j], r1 = f.sourceRow[2 * j + 1];
        uint8_t* outCb = cbPlane + static_cast<size_t>(j) * cw;
        uint8_t* outCr = crPlane + static_cast<size_t>(j) * cw;
        if (j > 0 && r0 == f.sourceRow[2 * j - 2] && r1 == f.sourceRow[2 * j - 1]) {
            std::memcpy(outCb, outCb - cw, cw);
            std::memcpy(outCr, outCr - cw, cw);
            continue;
        }
        // The two source rows' chroma summed per source column, then each
        // sample sums the two columns it covers.
        const uint8_t* a = pixels + r0 * screenWidthPixels;
        const uint8_t* b = pixels + r1 * screenWidthPixels;
        uint16_t sumCb[screenWidthPixels], sumCr[screenWidthPixels];
        for (int x = 0; x < screenWidthPixels; ++x) {
            sumCb[x] = static_cast<uint16_t>(tcb[a[x]] + tcb[b[x]]);
            sumCr[x] = static_cast<uint16_t>(tcr[a[x]] + tcr[b[x]]);
        }
        for (int i = 0; i < cw; ++i) {
            const int c0 = f.sourceColumn[2 * i], c1 = f.sourceColumn[2 * i + 1];
            outCb[i] = static_cast<uint8_t>((sumCb[c0] + sumCb[c1] + 2) >> 2);
            outCr[i] = static_cast<uint8_t>((sumCr[c0] + sumCr[c1] + 2) >> 2);
        }
    }
}
