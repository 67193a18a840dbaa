#include "core/core_loader.h"

namespace kv {

CCoreLibrary::~CCoreLibrary()
{
    Close();
}

bool CCoreLibrary::Open(const char* path)
{
    Close();
    m_library = files::LoadLibrary(path);
    if (!m_library)
        return false;
    m_createSystem = reinterpret_cast<CreateSystemFunction>(files::GetLibraryProc(m_library, "CreateSystem"));
    return true;
}

ISystem* CCoreLibrary::CreateSystem(int32_t version) const
{
    return m_createSystem ? m_createSystem(version) : nullptr;
}

void CCoreLibrary::Close()
{
    files::FreeLibrary(m_library);
    m_library = nullptr;
    m_createSystem = nullptr;
}

} // namespace kv
