#include "core/engine_session.h"

#include "core/system.h"
#include "kv/IFileSystem.h"
#include "kv/ISystem.h"
#include "kv/Types.h"

namespace kv {

CEngineSession::CEngineSession()
{
    m_system.Reset(kv::core::CSystem::Create(2));
    if (m_system)
        m_files.Reset(static_cast<IFileSystem*>(m_system->GetInterface(kv::FourCC("FSYS"), 1)));
}

CEngineSession::~CEngineSession() = default;

} // namespace kv
