// Text meant for standard output (--help, --version, morvik-s3m --info) that
// did not get there is a failure, not a success: a full disk, a closed stream.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

// Flushes stdout; on a failure names it on stderr, as "PROGRAM: writing WHAT
// to standard output failed (REASON)", and returns false.
inline bool standardOutputWritten(const char* program, const char* what) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    const int error = errno;
    if (error)
        std::fprintf(stderr, "%s: writing %s to standard output failed (%s)\n", program, what, std::strerror(error));
    else
        std::fprintf(stderr, "%s: writing %s to standard output failed\n", program, what);
    return false;
}
