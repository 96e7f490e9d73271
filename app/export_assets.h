// --export-assets DIR: every embedded picture and palette as PNG, the module as
// show.s3m. Returns false after a message when something cannot be written.
#pragma once
#include <string>

bool exportAssets(const std::string& dir);
