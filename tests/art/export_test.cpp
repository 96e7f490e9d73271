// morvik --export-assets: every picture and palette as a PNG, and the contact
// sheet; a folder that cannot be made is reported, not ignored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string morvik() {
    const char* bin = std::getenv("MORVIK_BIN");
    return std::string(bin ? bin : MORVIK_BINARY_DIR "/app") + "/morvik";
}

bool isPng(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    return in && std::string(sig, 8) == "\x89PNG\r\n\x1a\n";
}

TEST(ExportAssets, WritesEveryPictureAndTheSheet) {
    fs::path dir = fs::temp_directory_path() / ("morvik-export-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_EQ(std::system((morvik() + " --export-assets " + dir.string() + " > /dev/null").c_str()), 0);
    const char* names[] = {"sheet",          "tileImage",      "tileImageAlt",   "tilePalette",   "palette3D",
                           "cornerLogo",     "backdropBitmap", "slideImage0",    "slideImage1",   "slideImage2",
                           "slidePalette0",  "slidePalette1",  "slidePalette2",  "fontImage",     "discStamp11",
                           "chapterEmblem",  "chapterPalette", "subtitlePalette", "originPalette", "partPalette",
                           "lensStamp9",     "closingCaption", "closingPalette"};
    for (const char* n : names) EXPECT_TRUE(isPng(dir / (std::string(n) + ".png"))) << n;
    fs::remove_all(dir);
}

TEST(ExportAssets, ReportsAFolderItCannotMake) {
    fs::path file = fs::temp_directory_path() / ("morvik-export-file-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    int rc = std::system((morvik() + " --export-assets " + (file / "inside").string() + " 2> /dev/null").c_str());
    EXPECT_NE(rc, 0);
    fs::remove(file);
}

}  // namespace
