// morvik-s3m on a terminal: the status line, the keys, and the terminal as it
// was afterwards. The program runs on a pseudo-terminal, playing through SDL's
// disk audio driver at the pace of real time.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "square_song.h"

namespace fs = std::filesystem;

namespace {

class TerminalRun {
public:
    // Starts morvik-s3m with `arguments` on a new pseudo-terminal.
    explicit TerminalRun(const std::vector<std::string>& arguments, const std::string& audioFile) {
        const char* bin = std::getenv("MORVIK_BIN");
        const std::string program = std::string(bin ? bin : ".") + "/morvik-s3m";
        pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~TerminalRun() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (master >= 0) close(master);
    }

    // Reads the terminal until `text` has appeared (true) or `seconds` passed.
    bool waitFor(const std::string& text, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (screen.find(text, seen) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            struct pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n <= 0) return false;
                screen.append(buffer, static_cast<size_t>(n));
            }
        }
        seen = screen.find(text, seen) + text.size();
        return true;
    }
    void type(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size())); }
    // The exit status, waiting up to `seconds`; -1 when it has not ended.
    int status(double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        int s = 0;
        while (std::chrono::steady_clock::now() < end) {
            char buffer[4096];
            struct pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0 && read(master, buffer, sizeof buffer) > 0) continue;
            if (waitpid(pid, &s, WNOHANG) == pid) {
                exited = true;
                return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
            }
        }
        return -1;
    }
    // Line editing and echo, as the terminal has them now.
    tcflag_t lineModes() const {
        struct termios t {};
        tcgetattr(master, &t);
        return t.c_lflag & (ICANON | ECHO);
    }
    pid_t pid = -1;
    std::string screen;

private:
    int master = -1;
    size_t seen = 0;
    bool exited = false;
};

std::string writeSong(const fs::path& path) {
    const std::vector<uint8_t> bytes = writeModule(squareSong());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
}

TEST(PlayerTerminal, StatusLineAndKeysAndTheTerminalAfterwards) {
    const fs::path dir = fs::temp_directory_path() / ("morvik-terminal-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string a = writeSong(dir / "first.s3m"), b = writeSong(dir / "second.s3m");
    {
        TerminalRun run({a, b}, (dir / "heard.raw").string());
        ASSERT_TRUE(run.waitFor("[1/2] first.s3m  order 0")) << run.screen;
        EXPECT_TRUE(run.waitFor("/ 0:15  [")) << run.screen;  // time / length, then the meter
        run.type(" ");
        EXPECT_TRUE(run.waitFor("paused")) << run.screen;
        run.type(" \033[C");  // on again, then the next pattern
        EXPECT_TRUE(run.waitFor("order 1")) << run.screen;
        run.type("n");
        EXPECT_TRUE(run.waitFor("[2/2] second.s3m")) << run.screen;
        run.type("p");
        EXPECT_TRUE(run.waitFor("[1/2] first.s3m")) << run.screen;
        run.type("\033[C\033[C");  // past the last pattern: the song is over, the next one plays
        EXPECT_TRUE(run.waitFor("[2/2] second.s3m")) << run.screen;
        run.type("q");
        EXPECT_EQ(run.status(), 0) << run.screen;
        EXPECT_EQ(run.lineModes(), tcflag_t{ICANON | ECHO}) << "the terminal's line editing is back";
    }
    {
        // A stop signal: the terminal restored, the status 130.
        TerminalRun run({a}, (dir / "heard.raw").string());
        ASSERT_TRUE(run.waitFor("first.s3m  order")) << run.screen;
        kill(run.pid, SIGINT);
        EXPECT_EQ(run.status(), 130) << run.screen;
        EXPECT_EQ(run.lineModes(), tcflag_t{ICANON | ECHO});
    }
    fs::remove_all(dir);
}

}  // namespace
