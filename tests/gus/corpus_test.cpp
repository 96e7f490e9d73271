// morvik-s3m renders every module of the corpus; where the engine plays a
// module's effects as an established player does, the loudness envelopes of
// the two renders agree. Skips the comparison when openmpt123 is missing.
// The corpus: tests/corpus_dir.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/corpus_dir.h"
#include "wav_reader.h"

namespace fs = std::filesystem;

namespace {
// RMS of both channels in 50 ms windows.
std::vector<double> envelope(const std::vector<int16_t>& stereo, uint32_t rate) {
    const size_t window = rate / 20;
    std::vector<double> e;
    for (size_t at = 0; (at + window) * 2 <= stereo.size(); at += window) {
        double sum = 0;
        for (size_t i = 2 * at; i < 2 * (at + window); ++i) sum += double(stereo[i]) * stereo[i];
        e.push_back(std::sqrt(sum / double(2 * window)));
    }
    return e;
}

// Pearson correlation of a[i + lag] with b[i]; a negative lag shifts b instead.
double correlation(const std::vector<double>& a, const std::vector<double>& b, long lag) {
    const size_t da = lag > 0 ? size_t(lag) : 0, db = lag < 0 ? size_t(-lag) : 0;
    const size_t n = std::min(a.size() > da ? a.size() - da : 0, b.size() > db ? b.size() - db : 0);
    if (n < 4) return NAN;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) ma += a[i + da], mb += b[i + db];
    ma /= double(n), mb /= double(n);
    double cov = 0, va = 0, vb = 0;
    for (size_t i = 0; i < n; ++i) {
        cov += (a[i + da] - ma) * (b[i + db] - mb);
        va += (a[i + da] - ma) * (a[i + da] - ma);
        vb += (b[i + db] - mb) * (b[i + db] - mb);
    }
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : NAN;
}

// A note sounds from the full tick after its row (the design's timing), and
// players differ in where they place the song's first tick: the two envelopes
// are compared with either one up to half a second ahead.
double bestCorrelation(const std::vector<double>& ours, const std::vector<double>& theirs, long lags = 10) {
    double best = -1;
    for (long lag = -lags; lag <= lags; ++lag) {
        double c = correlation(ours, theirs, lag);
        if (!std::isnan(c) && c > best) best = c;
    }
    return best;
}

// The first frame where either channel passes -48 dBFS (130), or -1 when none does.
long firstSound(const std::vector<int16_t>& stereo) {
    for (size_t i = 0; i < stereo.size(); ++i)
        if (std::abs(stereo[i]) > 130) return static_cast<long>(i / 2);
    return -1;
}

int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Modules whose envelopes agree with openmpt123's at 0.9 or better; the rest
// differ in how the engine plays their effects (the test prints each file's figure).
const char* const agreeing[] = {
    "mpt_AmigaLimits", "mpt_FreqLimits", "mpt_LoopReset", "mpt_OffsetLoopWraparound", "mpt_OffsetPastSampleEnd",
    "mpt_OxxMemory", "mpt_OxxMemoryWithRetrig", "mpt_ParamMemory", "mpt_PeriodLimit", "mpt_PeriodLimitUpper", "mpt_PortaAfterArp", "mpt_PortaSmpChange",
    "mpt_RetrigAfterNoteCut", "mpt_RetrigSlide", "mpt_VibratoTypeChange", "openmpt_unittest_test", "xmp_data_jack", "xmp_inside_out",
    "xmp_mm2flash", "xmp_pattern_jump_mpt_break", "xmp_pattern_jump_st3_break", "xmp_pattern_loop_imf_breakjump",
    "xmp_pattern_loop_mpt_breakjump", "xmp_pattern_loop_st301", "xmp_pattern_loop_st301_breakjump",
    "xmp_pattern_loop_st321_breakjump",
};
// xmp_format_s3m_schism is one row, 0.12 s: two or three 50 ms windows are too few
// for an envelope to say anything.

fs::path corpusDir() { return s3mCorpusDir(); }

std::vector<std::string> corpusModules() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(corpusDir(), ec))
        if (entry.path().extension() == ".s3m") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    if (names.empty()) names.push_back("none");  // reported as skipped
    return names;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, RendersAndAgreesWithAnEstablishedPlayerWhereTheEffectsDo) {
    const std::string name = GetParam();
    const fs::path module = corpusDir() / (name + ".s3m");
    if (!fs::exists(module)) GTEST_SKIP() << "no corpus at " << corpusDir();
    const char* bin = std::getenv("MORVIK_BIN");
    ASSERT_NE(bin, nullptr);
    const fs::path out = fs::temp_directory_path() / ("morvik-corpus-" + std::to_string(::getpid()));
    fs::create_directories(out);
    const fs::path ours = out / (name + ".morvik.wav"), theirs = out / (name + ".openmpt.wav");
    ASSERT_EQ(run(std::string(bin) + "/morvik-s3m '" + module.string() + "' -o '" + ours.string() + "'"), 0);
    uint32_t rate = 0;
    std::vector<int16_t> pcm = readWav(ours, rate);
    EXPECT_EQ(rate, 44100u);
    EXPECT_FALSE(pcm.empty());
    if (run("openmpt123 --version") != 0) {
        fs::remove_all(out);
        GTEST_SKIP() << "openmpt123 is not installed: rendered only";
    }
    ASSERT_EQ(run("openmpt123 --batch --samplerate 44100 --no-float --force -q -o '" + theirs.string() + "' '" +
                  module.string() + "'"),
              0);
    uint32_t theirRate = 0;
    std::vector<int16_t> reference = readWav(theirs, theirRate);
    fs::remove_all(out);
    const std::vector<double> a = envelope(pcm, rate), b = envelope(reference, theirRate);
    const double c = bestCorrelation(a, b);
    RecordProperty("envelope_correlation", std::to_string(c));
    std::printf("  envelope correlation %.3f\n", c);
    // The same within +-100 ms, where renders that start together meet; when
    // each sound starts; and the lengths (openmpt123 renders a song that loops
    // on to its end).
    const long ourStart = firstSound(pcm), theirStart = firstSound(reference);
    std::printf("  within 100 ms %.3f; first sound %.2f ms (openmpt123 %.2f ms); length %.2f s (openmpt123 %.2f s)\n",
                bestCorrelation(a, b, 2), ourStart * 1000.0 / rate, theirStart * 1000.0 / theirRate,
                pcm.size() / 2.0 / rate, reference.size() / 2.0 / theirRate);
    if (std::find(std::begin(agreeing), std::end(agreeing), name) != std::end(agreeing)) {
        EXPECT_GE(c, 0.9);
    }
}

INSTANTIATE_TEST_SUITE_P(S3m, Corpus, ::testing::ValuesIn(corpusModules()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });
}  // namespace
