// The show's music, an S3M module, embedded read-only. The loader works on a
// writable copy.
#pragma once

extern const unsigned char showModule[];
extern const unsigned long showModuleSize;
