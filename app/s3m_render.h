// morvik-s3m -o: the songs rendered one after another into one WAV file.
#pragma once
#include "app/s3m_options.h"

// Renders every file of the command; returns the process's exit status.
int renderSongs(const S3mCommand& command);
