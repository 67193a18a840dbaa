// The exports of pngload.kvx.

#include "plugins/pngloader/png_loader.h"

KV_PLUGIN_MODULE_EXPORTS(kv::png::CPngLoader::Module(), kv::png::CPngLoader::Create)
