// The exports of surfload.kvx.

#include "plugins/ddsloader/dds_loader.h"

KV_PLUGIN_MODULE_EXPORTS(kv::dds::CDdsLoader::Module(), kv::dds::CDdsLoader::Create)
