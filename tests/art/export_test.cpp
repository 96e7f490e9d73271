// morvik --export-assets: every picture and palette as a PNG, and the contact
// sheet; the module as the show embeds it, read back by an established player;
// a folder that cannot be made is reported, not ignored.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "assets/show_module.h"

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

// openmpt123 --info's "Key......: value" lines.
std::map<std::string, std::string> moduleInfo(const fs::path& module) {
    std::map<std::string, std::string> info;
    FILE* out = popen(("openmpt123 --info '" + module.string() + "' 2>/dev/null").c_str(), "r");
    if (!out) return info;
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
        std::string l(line);
        const size_t colon = l.find(": ");
        const size_t dots = l.find('.');
        if (colon == std::string::npos || dots == std::string::npos || dots > colon) continue;
        std::string value = l.substr(colon + 2);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        info[l.substr(0, dots)] = value;
    }
    pclose(out);
    return info;
}

TEST(ExportAssets, TheModuleIsTheEmbeddedOneAndReadsBackWithItsLayout) {
    fs::path dir = fs::temp_directory_path() / ("morvik-export-module-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ASSERT_EQ(std::system((morvik() + " --export-assets " + dir.string() + " > /dev/null").c_str()), 0);
    std::ifstream in(dir / "show.s3m", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, std::vector<uint8_t>(showModule, showModule + showModuleSize));
    if (std::system("command -v openmpt123 > /dev/null 2>&1") != 0) {
        fs::remove_all(dir);
        GTEST_SKIP() << "openmpt123 is not installed";
    }
    // The header the show's loader expects, as another program reads it: 14
    // channels, 28 orders (the two end markers are not counted), 20 patterns,
    // 9 samples.
    std::map<std::string, std::string> info = moduleInfo(dir / "show.s3m");
    EXPECT_EQ(info["Type"].substr(0, 3), "s3m");
    EXPECT_EQ(info["Channels"], "14");
    EXPECT_EQ(info["Orders"], "28");
    EXPECT_EQ(info["Patterns"], "20");
    EXPECT_EQ(info["Samples"], "9");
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
