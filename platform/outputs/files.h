// File output (captures, frames, traces, sound, exports), written whole or not
// at all.
//
// An OutputFile writes to a temporary file in the folder of its name
// (".NAME.PID-N.part"), and commit() flushes it, checks every write and the
// close, and renames it over NAME. Until then NAME keeps what it held; when
// anything fails the temporary file is removed and NAME is left as it was. A
// symbolic link at NAME is replaced by the new file, its target left alone.
// A NAME that is a device or a FIFO (/dev/null, a terminal), directly or
// through links of root's or this user's, is written in place: there is
// nothing to replace. So is a descriptor's link in /proc (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N), whatever stream it reaches: it names an open
// stream, also when that stream is a regular file (`-o /dev/stdout > song.wav`).
// Another user's link is never followed (one planted in /dev/shm would aim
// the write at a file of that user's choosing): it is replaced. A folder that
// every user may write and that is not sticky is refused: anyone could swap
// the file there. A FIFO's reader is waited for a few seconds, then the
// output fails; writes in place wait in poll, so a stop signal ends them.
//
// Temporary files left by a run that was killed (SIGKILL) are removed by the
// next run that writes into their folder, once their process is gone.
//
// Temporary files are registered, so that a run stopped by a signal or a
// processor fault can remove them from its handler (removeTemporaryFiles).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file next to `path`; false when it cannot (errorText
    // says why: a missing or read-only folder, a folder at the name).
    bool open(const std::string& path);
    bool isOpen() const { return fd >= 0; }
    // Appends; false from the first failed write on (the file is then lost).
    bool write(const void* data, size_t bytes);
    // Overwrites bytes already written (a header whose sizes are known last).
    bool writeAt(uint64_t offset, const void* data, size_t bytes);
    // False when what was written cannot be written again (a pipe, a
    // terminal): writeAt would fail there.
    bool canRewrite() const;
    // Flushes, checks, closes and renames over the name; false (and nothing
    // left behind) when any step failed.
    bool commit();
    // Closes and removes the temporary file; the name keeps what it held.
    void discard();

    bool failed() const { return error != 0; }
    // The reason of the first failure, as the system words it.
    const char* errorText() const;
    const std::string& path() const { return finalPath; }
    // Where the bytes go until commit (the name itself for a device or pipe).
    const std::string& writingPath() const { return tempPath; }
    // True for a device, pipe or FIFO, written in place (no temporary name).
    bool writesInPlace() const { return inPlace; }
    // The open descriptor (-1 when closed or released), to hand to another program.
    int descriptor() const { return fd; }
    // Hands the file to another program that writes it by name: the descriptor
    // is closed, the temporary file stays registered until commit or discard.
    void releaseDescriptor();

private:
    bool flush();
    bool fail(int err);
    bool openInPlace(const std::string& target, bool throughLink);
    bool writeAll(const char* data, size_t bytes);

    int fd = -1;
    bool inPlace = false;   // a device or pipe: no temporary file, no rename
    bool released = false;  // releaseDescriptor was called
    int error = 0;          // errno of the first failure
    const char* reason = nullptr;  // said instead of errno's text, when set
    int slot = -1;          // in the temporary-file registry
    std::string finalPath, tempPath;
    std::string buffer;     // pending bytes, written in large blocks
};

// Why a file in `folder` could be replaced by another user before or after
// it is put in place (the folder is writable by all and not sticky), or null.
const char* sharedFolderProblem(const std::string& folder);

// Writes `bytes` as the whole file `path`; false when it could not be written
// whole (nothing is left behind then). `why` receives the reason when given.
bool writeWholeFile(const std::string& path, const void* data, size_t bytes, std::string* why = nullptr);
bool makeDirectories(const std::string& path);
// Holds the number of each of descriptors 0, 1 and 2 that is closed (a program
// started with `>&-`) with /dev/null, opened so that the stream still fails as
// a closed one does, so that no file opened later takes a standard stream's
// number and receives the console's text or the error messages. First thing in main.
void keepStandardStreamsOpen();
// True when `path` reaches the very file or pipe that the process's standard
// output is (/dev/stdout, /dev/fd/1, or the file stdout was redirected to),
// unless that is a device such as a terminal or /dev/null.
bool namesStandardOutput(const std::string& path);

// A path that another program writes (an encoder's output) and that must not
// outlive a stopped run: registered until forgetTemporaryFile.
int registerTemporaryFile(const std::string& path);
void forgetTemporaryFile(int slot);
// Unlinks every registered temporary file. Async-signal-safe: for the handlers
// of stop signals and processor faults.
void removeTemporaryFiles();

// An output that failed during the run (a full disk): says so on stderr in one
// line ("morvik: " and the message) and remembers it, so the run can end with
// a status that tells. Each output reports itself once.
void reportLostOutput(const std::string& message);
bool anyOutputLost();
// A file written without a name from the user (the S key's capture): one line on
// stderr saying where it is, "morvik: wrote PATH (NOTE)", PATH in full. The page
// says nothing: its download is the news.
void reportWrittenFile(const std::string& path, const std::string& note);
