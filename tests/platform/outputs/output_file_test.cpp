#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/outputs/files.h"
#include "platform/outputs/wav_file.h"

namespace fs = std::filesystem;

namespace {
// A folder of its own for each case (CTest runs them side by side).
fs::path folder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::current_path() / (std::string("outputfile-") + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(dir)) n.insert(e.path().filename().string());
    return n;
}
}

TEST(OutputFile, TheNameHoldsTheOldFileUntilTheNewOneIsWhole) {
    fs::path dir = folder();
    const std::string name = (dir / "out.bin").string();
    ASSERT_TRUE(writeWholeFile(name, "old", 3));
    chmod(name.c_str(), 0640);
    OutputFile f;
    ASSERT_TRUE(f.open(name));
    ASSERT_TRUE(f.write("new bytes", 9));
    EXPECT_EQ("old", contents(name));  // not yet
    EXPECT_EQ(2u, names(dir).size());  // the name and the temporary file
    ASSERT_TRUE(f.writeAt(0, "N", 1));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ("New bytes", contents(name));
    EXPECT_EQ((std::set<std::string>{"out.bin"}), names(dir));
    struct stat st {};
    stat(name.c_str(), &st);
    EXPECT_EQ(0640u, st.st_mode & 07777);  // a replaced file keeps its permissions
}

TEST(OutputFile, ADiscardedOrFailedFileLeavesNothing) {
    fs::path dir = folder();
    {
        OutputFile f;
        ASSERT_TRUE(f.open((dir / "a").string()));
        f.write("x", 1);
        f.discard();
    }
    {
        OutputFile f;  // dropped without commit: discarded
        ASSERT_TRUE(f.open((dir / "b").string()));
        f.write("x", 1);
    }
    {
        WavFile w;  // a WAV never closed is dropped too
        ASSERT_TRUE(w.open((dir / "c.wav").string()));
    }
    EXPECT_TRUE(names(dir).empty());
    OutputFile missing;
    EXPECT_FALSE(missing.open((dir / "no/such/folder").string()));
    EXPECT_STREQ("No such file or directory", missing.errorText());
    fs::create_directories(dir / "folder");
    OutputFile folderAtName;
    EXPECT_FALSE(folderAtName.open((dir / "folder").string()));
    EXPECT_STREQ("Is a directory", folderAtName.errorText());
}

TEST(OutputFile, ALinkIsReplacedAndADeviceWrittenInPlace) {
    fs::path dir = folder();
    std::ofstream(dir / "target") << "keep";
    fs::create_symlink("target", dir / "link");
    ASSERT_TRUE(writeWholeFile((dir / "link").string(), "mine", 4));
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ("mine", contents(dir / "link"));
    EXPECT_EQ("keep", contents(dir / "target"));
    // A link to a device names that device: written through, the link stays.
    fs::create_symlink("/dev/null", dir / "null");
    EXPECT_TRUE(writeWholeFile((dir / "null").string(), "gone", 4));
    EXPECT_TRUE(fs::is_symlink(dir / "null"));
    std::string why;
    EXPECT_FALSE(writeWholeFile("/dev/full", "full", 4, &why));
    EXPECT_EQ("No space left on device", why);
    EXPECT_EQ((std::set<std::string>{"link", "null", "target"}), names(dir));
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N are the system's links to open
// streams: written through, also when the stream is a regular file (they were
// once "replaced": /dev/stdout itself became a WAV). A pipe's WAV header cannot
// be rewritten at the end, so it says "unknown length" from the start.
TEST(OutputFile, TheSystemsNamesForAStreamAreWrittenThrough) {
    fs::path dir = folder();
    auto u32 = [](const std::string& b, size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const int16_t frames[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

    const int file = ::open((dir / "song.wav").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    for (const std::string name : {"/proc/self/fd/", "/dev/fd/"}) {
        WavFile w;
        ASSERT_TRUE(w.open(name + std::to_string(file))) << name << ": " << w.errorText();
        w.write(frames, 10);
        ASSERT_TRUE(w.close()) << name << ": " << w.errorText();
        const std::string wav = contents(dir / "song.wav");
        ASSERT_EQ(44u + 40u, wav.size()) << name;
        EXPECT_EQ(40u, u32(wav, 40)) << name;  // a file: the real length
    }
    ::close(file);
    EXPECT_EQ((std::set<std::string>{"song.wav"}), names(dir));

    int pipeEnds[2];
    ASSERT_EQ(0, ::pipe(pipeEnds));
    {
        WavFile w;
        ASSERT_TRUE(w.open("/proc/self/fd/" + std::to_string(pipeEnds[1])));
        w.write(frames, 10);
        ASSERT_TRUE(w.close()) << w.errorText();
    }
    ::close(pipeEnds[1]);
    std::string piped;
    char buf[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buf, sizeof buf)) > 0;) piped.append(buf, size_t(n));
    ::close(pipeEnds[0]);
    ASSERT_EQ(44u + 40u, piped.size());
    EXPECT_EQ(0xFFFFFFFFu, u32(piped, 4));   // RIFF size: unknown
    EXPECT_EQ(0xFFFFFFFFu, u32(piped, 40));  // data size: unknown, read to the end
    EXPECT_EQ(1, piped[44]);
}

TEST(OutputFile, RegisteredTemporaryFilesAreRemovedByTheHandlersRoutine) {
    fs::path dir = folder();
    OutputFile f;
    ASSERT_TRUE(f.open((dir / "w.wav").string()));
    std::ofstream(dir / "encoder.part") << "x";
    int slot = registerTemporaryFile((dir / "encoder.part").string());
    EXPECT_GE(slot, 0);
    removeTemporaryFiles();
    EXPECT_TRUE(names(dir).empty());
    forgetTemporaryFile(slot);
}
