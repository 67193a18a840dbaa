/*
 * Stands in for the system object a module calls, answering from a table of offers and forwarding
 * to a real system object when it has one. Log and FatalError turn their arguments into finished
 * text first, because a variable argument list cannot be handed on to another variadic call.
 */
#include "core/testing/fake_system.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/testing/log_lines.h"
#include "kv/Types.h"
#include "platform/os/os.h"

namespace kv::test {
namespace {

std::string Formatted(const char* format, va_list arguments)
{
    // Longer texts are cut to 1023 characters and the terminating null.
    char text[1024];
    vsnprintf(text, sizeof text, format, arguments);
    return text;
}

} // namespace

CFakeSystem::CFakeSystem()
{
    // fileSystem is declared after memory and so destroyed before it, which lets it release its
    // kept streams while their manager still exists.
    fileSystem.memory = &memory;
    Offer(FourCC("IMEM"), 1, [this] {
        memory.AddRef();
        return static_cast<void*>(static_cast<IMemory*>(&memory));
    });
    Offer(FourCC("FSYS"), 1, [this] {
        fileSystem.AddRef();
        return static_cast<void*>(static_cast<IFileSystem*>(&fileSystem));
    });
}

CFakeSystem::CFakeSystem(ISystem* real) : m_real(real)
{
    // Nothing is offered here, so "IMEM" and "FSYS" come from the real object until the test
    // offers its own.
    fileSystem.memory = &memory;
}

void* CFakeSystem::GetInterface(uint32_t code, int32_t version)
{
    // Checked first, so a withheld code hides the real object's interface as well as an offered
    // one.
    if (withheld.count(code))
        return nullptr;
    const auto offer = m_offers.find({code, version});
    if (offer != m_offers.end())
        return offer->second();
    return m_real ? m_real->GetInterface(code, version) : nullptr;
}

void CFakeSystem::FatalError(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const std::string text = Formatted(format, arguments);
    va_end(arguments);
    // Passed as an argument to "%s", since a percent sign in the finished text would otherwise be
    // read as a format again.
    if (m_real)
        m_real->FatalError("%s", text.c_str());
    os::ShowMessageBox("Error", text.c_str(), os::BoxIcon::Error);
    os::FatalExit();
}

void CFakeSystem::Log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = Formatted(format, arguments);
    va_end(arguments);
    ExpectOneLineWithoutLineEnd(text);
    if (m_real)
        m_real->Log("%s", text.c_str());
    else
        log.push_back(std::move(text));
}

void CFakeSystem::AddLogCallback(LogCallback callback, int32_t user)
{
    if (m_real)
        m_real->AddLogCallback(callback, user);
}

void CFakeSystem::RemoveLogCallback(LogCallback callback, int32_t user)
{
    if (m_real)
        m_real->RemoveLogCallback(callback, user);
}

void CFakeSystem::AddLogListener(ILogListener* listener)
{
    if (m_real)
        m_real->AddLogListener(listener);
}

void CFakeSystem::RemoveLogListener(ILogListener* listener)
{
    if (m_real)
        m_real->RemoveLogListener(listener);
}

} // namespace kv::test
