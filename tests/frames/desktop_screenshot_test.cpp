// The desktop window under a virtual X server, photographed during the opening
// flight: it must show the scene, not a blank or one-colour window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {
bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}

TEST(DesktopShow, WindowShowsTheOpeningFlight) {
    if (!have("xvfb-run") || !have("import") || !have("identify")) GTEST_SKIP() << "needs xvfb-run and ImageMagick";
    const char* bin = std::getenv("MORVIK_BIN");
    std::remove("flight.png");
    // Three seconds in, the show is near frame 210: past the first fade-in (64
    // frames), long before the fade-out at frame 1440. It ends itself at 360.
    // The sanitizer options are those of DesktopShow.RunsInAWindowUnderXvfb
    // (tests/show/show_run_test.cpp).
    const std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=" MORVIK_SOURCE_DIR
                                        "/tests/lsan.supp ") +
                            "SDL_AUDIODRIVER=dummy env -u ULTRASND xvfb-run -a -s '-screen 0 1024x768x24' sh -c '" +
                            "\"$0\" --max-frames 360 & show=$!; sleep 3; import -window root flight.png; wait $show' '" +
                            (bin ? bin : ".") + "/morvik' >flight.stdout 2>flight.stderr";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << readAll("flight.stderr");

    FILE* p = popen("identify -format '%w %h %k' flight.png 2>/dev/null", "r");
    ASSERT_NE(p, nullptr);
    int width = 0, height = 0, colours = 0;
    const int got = std::fscanf(p, "%d %d %d", &width, &height, &colours);
    pclose(p);
    ASSERT_EQ(got, 3) << "no screenshot";
    EXPECT_EQ(width, 1024);
    EXPECT_GT(colours, 40) << "the window shows the textured, fogged terrain";
}
