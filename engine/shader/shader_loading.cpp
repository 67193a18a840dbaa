#include "engine/shader/shader_loading.h"

#include "engine/shader/shader.h"
#include "kv/IConfig.h"
#include "kv/IConfigNode.h"
#include "kv/IFileSystem.h"
#include "kv/IStream.h"

namespace kv {

IShader* LoadShaderScript(IFileSystem* fileSystem, IConfig* config, IDrawcore* kernel, const char* path,
                          uint32_t shareMode)
{
    IStream* stream = fileSystem->OpenFile(path, OPEN_READ, shareMode, CACHE_BYPASS);
    if (!stream)
        return nullptr;
    IConfigNode* document = config->Parse(stream);
    stream->Release();
    auto* shader = new CShader(kernel);
    const int32_t declared = shader ? shader->ParseDeclaration(document) : 0;
    if (document)
        document->Release();
    if (declared)
        return shader;
    if (shader)
        shader->Release();
    return nullptr;
}

} // namespace kv
