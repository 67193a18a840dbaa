#pragma once
// Loads the staged core library and the staged configuration-reader module
// and asks the module for its reader, as the plug-in manager does. Texts
// reach the reader through the core's memory streams.

#include <gtest/gtest.h>

#include <string>

#include "core/module_memory.h"
#include "core/testing/module_memory_scope.h"
#include "core/testing/staged_core.h"
#include "kv/IConfig.h"
#include "kv/IMemory.h"
#include "kv/IStream.h"
#include "kv/ISystem.h"
#include "kv/PlugIn.h"
#include "kv/Types.h"
#include "platform/files/files.h"

namespace kv::test {

class ConfigModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_system = m_core.Start();
        ASSERT_NE(m_system, nullptr);
        m_memory = static_cast<IMemory*>(m_system->GetInterface(FourCC("IMEM"), 1));
        ASSERT_NE(m_memory, nullptr);
        // Engine objects made by the test allocate where the module does.
        SetModuleMemory(m_memory);

        m_module = files::LoadLibrary((std::string(GameFolder()) + "/Plugins/config.kvx").c_str());
        ASSERT_NE(m_module, nullptr);
        auto list = reinterpret_cast<GetPlugInListFunction>(files::GetLibraryProc(m_module, "GetPlugInList"));
        m_createPlugIn = reinterpret_cast<CreatePlugInFunction>(files::GetLibraryProc(m_module, "CreatePlugIn"));
        m_canBeUnloaded = reinterpret_cast<CanBeUnloadedFunction>(files::GetLibraryProc(m_module, "CanBeUnloaded"));
        ASSERT_TRUE(list && m_createPlugIn && m_canBeUnloaded);
        m_descriptors = list(m_system);
        ASSERT_TRUE(m_descriptors && m_descriptors[0]);
        m_config = static_cast<IConfig*>(m_createPlugIn(m_system, m_descriptors[0]));
        ASSERT_NE(m_config, nullptr);
    }

    void TearDown() override
    {
        if (m_config)
            m_config->Release();
        files::FreeLibrary(m_module);
        m_savedMemory.Restore();
        if (m_system)
            m_system->Release();
        m_core.Close();
    }

    // A memory stream holding the bytes, positioned at its start.
    IStream* NewStream(const std::string& bytes)
    {
        IStream* stream = m_memory->CreateMemoryStream(0, 256, "test");
        EXPECT_NE(stream, nullptr);
        if (stream && !bytes.empty()) {
            EXPECT_EQ(stream->Write(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
            stream->Seek(0, STREAM_SEEK_BEGIN);
        }
        return stream;
    }

    static std::string Content(IStream* stream)
    {
        const int32_t size = stream->GetSize();
        return size > 0 ? std::string(static_cast<const char*>(stream->GetContent()), size_t(size)) : std::string();
    }

    // The document of a text, or null.
    IConfigNode* ParseText(const std::string& text)
    {
        IStream* stream = NewStream(text);
        IConfigNode* document = m_config->Parse(stream);
        stream->Release();
        return document;
    }

    CModuleMemoryScope m_savedMemory;
    CStagedCore m_core;
    files::LibraryHandle m_module = nullptr;
    ISystem* m_system = nullptr;
    IMemory* m_memory = nullptr;
    IConfig* m_config = nullptr;
    SPlugInDescriptor** m_descriptors = nullptr;
    CreatePlugInFunction m_createPlugIn = nullptr;
    CanBeUnloadedFunction m_canBeUnloaded = nullptr;
};

} // namespace kv::test
