// The exports of surfload.kvx.

#include "plugins/ddsloader/dds_loader.h"

KV_IMAGE_LOADER_MODULE(kv::dds::CDdsLoader)
