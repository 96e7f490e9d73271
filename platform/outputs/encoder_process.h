// An encoder process (ffmpeg) fed through two pipes: pictures on its standard
// input, sound on its descriptor 3. Each instance is one process; several can
// run side by side.
//
// It is started with an argument vector (never through a shell, so a file name
// is only a name) in a process group of its own (so the terminal's Ctrl-C
// reaches only morvik, which then ends the encoder properly), and watched
// (platform/signals.h), so that every way out of the program kills it.
//
// Writes never hang a run that was asked to stop: the pipes are non-blocking
// and a write that has to wait does so in poll(2), which a signal interrupts
// whatever SA_RESTART says. Once a stop signal has come, an encoder that does
// no work for half a second (no processor time, no reading or writing, as
// /proc tells) is taken as stalled and killed. Without a signal a write waits
// as long as the encoder lives: it may be stopped on purpose.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

class EncoderProcess {
public:
    EncoderProcess() = default;
    ~EncoderProcess() { stop(); }
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // Starts `args` (args[0] looked up on PATH). `output` >= 0 is handed to it
    // as its descriptor 4 (for "pipe:4"). False when it cannot be started
    // (errno says why).
    bool start(std::vector<std::string> args, int output = -1);
    bool running() const { return pid > 0; }
    // Appends to the picture or the sound input; false from the moment the
    // encoder stopped taking input (it ended, failed or stalled).
    bool sendPicture(const void* data, size_t bytes) { return send(pictureInput, data, bytes); }
    bool sendSound(const void* data, size_t bytes) { return send(soundInput, data, bytes); }
    bool broken() const { return lost.load(); }
    // Ends both inputs and waits for the encoder: true when it took every byte
    // and exited with status 0. Otherwise `why` says what became of it.
    bool finish(std::string& why);
    // Kills the encoder now and reaps it; what it wrote is the caller's to remove.
    void stop();

    // True when `program --version`-style `args` run and exit with status 0;
    // a stop signal ends the wait. `found` says whether the program was there.
    static bool runs(std::vector<std::string> args, bool& found);

private:
    bool send(std::atomic<int>& fd, const void* data, size_t bytes);
    bool exited(int& status);  // reaps without waiting
    std::string complaint() const;

    pid_t pid = -1;
    std::atomic<int> pictureInput{-1};  // our end of its stdin
    std::atomic<int> soundInput{-1};    // our end of its descriptor 3
    int log = -1;                       // its stderr, kept for a failure message
    std::atomic<bool> lost{false};      // a write failed: it stopped taking input
    std::atomic<bool> stalled{false};   // killed for doing nothing after a stop signal
    bool reaped = false;
    int exitStatus = 0;
};
