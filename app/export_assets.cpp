#include "app/export_assets.h"

#include <cstdio>

#include "assets/show_module.h"
#include "platform/files.h"

bool exportAssets(const std::string& dir) {
    if (!makeDirectories(dir)) {
        std::fprintf(stderr, "morvik: --export-assets: cannot create the folder %s\n", dir.c_str());
        return false;
    }
    if (showModuleSize && !writeWholeFile(dir + "/show.s3m", showModule, showModuleSize)) {
        std::fprintf(stderr, "morvik: --export-assets: cannot write %s/show.s3m\n", dir.c_str());
        return false;
    }
    return true;
}
