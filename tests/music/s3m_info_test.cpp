// morvik-s3m --info as a program: the readable summary, the JSON line, and a
// clear refusal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "module_writer.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
};

ToolRun runTool(const std::string& arguments) {
    const char* bin = std::getenv("MORVIK_BIN");
    const std::string command = std::string(bin ? bin : ".") + "/morvik-s3m " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(S3mInfo, SaysWhatTheModuleHoldsAndHowLongItLasts) {
    TestModule m;
    m.title = "a \"quoted\" title";
    m.orders = {0, 0, 255};
    m.tempo = 125;
    writeFile("info_test.s3m", writeModule(m));
    const ToolRun json = runTool("info_test.s3m --info --json");
    EXPECT_EQ(json.status, 0) << json.out;
    EXPECT_EQ(json.out,
              "{\"title\":\"a \\\"quoted\\\" title\",\"orders\":3,\"patterns\":1,\"instruments\":1,"
              "\"channels\":4,\"enabledChannels\":4,\"speed\":6,\"tempo\":125,\"seconds\":15.360,"
              "\"rows\":128,\"end\":\"end\",\"subsongs\":[{\"order\":0,\"seconds\":15.360,\"rows\":128,"
              "\"end\":\"end\"}]}\n");
    const ToolRun readable = runTool("--info info_test.s3m");
    EXPECT_EQ(readable.status, 0) << readable.out;
    EXPECT_EQ(readable.out,
              "File:        info_test.s3m\n"
              "Title:       a \"quoted\" title\n"
              "Orders:      3   Patterns: 1   Instruments: 1\n"
              "Channels:    4 (4 enabled)\n"
              "Speed:       6   Tempo: 125\n"
              "Length:      0:15.360 (128 rows), then it ends\n");
}

TEST(S3mInfo, RefusesWhatItCannotPlay) {
    writeFile("info_bad.s3m", {1, 2, 3});
    struct Case {
        std::string arguments, message;
        int status;
    } cases[] = {
        {"info_bad.s3m --info", "info_bad.s3m: not an S3M module", 1},
        {"no_such_file.s3m --info", "no_such_file.s3m: No such file or directory", 1},
        {". --info", ".: is a directory", 1},
        {"info_bad.s3m --bogus", "unknown option '--bogus'; see 'morvik-s3m --help'", 2},
        {"--info", "morvik-s3m: name the module to play; see 'morvik-s3m --help'", 2},
        {"info_bad.s3m -o ''", "morvik-s3m: -o needs a file name", 2},
    };
    for (const Case& c : cases) {
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << ": " << run.out;
    }
}

}  // namespace
