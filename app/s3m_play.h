// morvik-s3m without -o: the songs played one after another on the audio device.
#pragma once
#include "app/s3m_options.h"

// Plays every file of the command; returns the process's exit status.
int playSongs(const S3mCommand& command);
