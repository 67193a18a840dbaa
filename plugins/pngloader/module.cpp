// The exports of pngload.kvx.

#include "plugins/pngloader/png_loader.h"

KV_IMAGE_LOADER_MODULE(kv::png::CPngLoader)
