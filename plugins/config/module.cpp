// Exports of the configuration-document reader module.

#include "core/plugin_module.h"
#include "plugins/config/config_node.h"
#include "plugins/config/config_reader.h"

KV_PLUGIN_MODULE_EXPORTS(kv::config::Module(), kv::config::CreateReader)
