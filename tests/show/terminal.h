// Runs the morvik executable on a pseudo-terminal, as a user at a terminal would.
#pragma once
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Runs morvik on a pseudo-terminal; returns its exit status and all it wrote.
// `env` goes in front (e.g. "ULTRASND=240,1,1,11,7"); without it ULTRASND is
// removed. terminalSame tells whether the terminal's modes are as before.
inline int runOnTerminal(const std::string& args, std::string& output, bool& terminalSame,
                         const std::string& env = "") {
    const char* dir = std::getenv("MORVIK_BIN");
    std::string exe = std::string(dir ? dir : ".") + "/morvik";
    int master = -1;
    struct winsize size {25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        unsetenv("ULTRASND");
        execl("/bin/sh", "sh", "-c", ("exec env " + env + " '" + exe + "' " + args).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    termios before{};
    tcgetattr(master, &before);
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the child has gone
        output.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    termios after{};
    tcgetattr(master, &after);
    terminalSame = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                   before.c_oflag == after.c_oflag;
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
