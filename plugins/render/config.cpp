// "Drawcore.cfg": the six switches of the render module, read through the
// configuration reader. A missing file, document, section or key leaves the
// setting as it is.

#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/Ref.h"
#include "plugins/render/drawcore.h"

namespace kv::render {

void ReadConfigBool(IConfigNode* section, const char* key, int32_t* setting, int32_t defaultValue)
{
    const CRef<IConfigNode> child(section->FirstChild(key));
    if (!child)
        return;
    *setting = child->GetBool("value", defaultValue != 0) ? 1 : 0;
}

void Drawcore::ReadConfiguration(IFileSystem* fileSystem, IConfig* config)
{
    // The caller hands over its reference on the reader.
    const CRef<IConfig> reader(config);
    if (const CRef<IStream> stream{fileSystem->OpenFile("Drawcore.cfg", OPEN_READ, 0, CACHE_BYPASS)}) {
        if (const CRef<IConfigNode> document{reader->Parse(stream.Get())}) {
            if (const CRef<IConfigNode> section{document->FirstChild("drawcore")}) {
                const struct {
                    const char* key;
                    int32_t* setting;
                } keys[] = {{"refdriver", &m_settings.refdriver},       {"mipmapping", &m_settings.mipmapping},
                            {"trifilter", &m_settings.trifilter},       {"triplebuffer", &m_settings.triplebuffer},
                            {"usevsync", &m_settings.usevsync},         {"usestencil", &m_settings.usestencil}};
                for (const auto& entry : keys)
                    ReadConfigBool(section.Get(), entry.key, entry.setting, *entry.setting);
            }
        }
    }
}

} // namespace kv::render
