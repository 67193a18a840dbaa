#include "engine/shader/shader_loading.h"

#include "engine/shader/shader.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"
#include "kv/Ref.h"

namespace kv {

IShader* LoadShaderScript(IFileSystem* fileSystem, IConfig* config, IDrawcore* kernel, const char* path,
                          uint32_t shareMode)
{
    CRef<IConfigNode> document;
    {
        CRef<IStream> stream(fileSystem->OpenFile(path, OPEN_READ, shareMode, CACHE_BYPASS));
        if (!stream)
            return nullptr;
        document.Reset(config->Parse(stream.Get()));
    }
    CRef<CShader> shader(new CShader(kernel));
    if (!shader || !shader->ParseDeclaration(document.Get()))
        return nullptr;
    return shader.Detach();
}

} // namespace kv
