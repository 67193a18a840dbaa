#pragma once
// Shaders read from script texts through the staged configuration reader,
// drawing on a recording kernel.

#include <string>

#include <gtest/gtest.h>

#include "engine/shader/shader.h"
#include "engine/base/testing/recording_drawcore.h"
#include "kv/IConfigNode.h"
#include "core/testing/config_module_fixture.h"

namespace kv::test {

class ShaderTest : public ConfigModuleTest {
protected:
    // A new shader filled from the text; result takes ParseDeclaration's.
    CShader* Load(const std::string& text, int32_t* result = nullptr)
    {
        IConfigNode* document = ParseText(text);
        auto* shader = new CShader(&m_kernel);
        const int32_t parsed = shader->ParseDeclaration(document);
        if (result)
            *result = parsed;
        if (document)
            document->Release();
        return shader;
    }

    // The script of one technique of one pass with the pass's children.
    static std::string OnePass(const std::string& vars, const std::string& pass)
    {
        return "<shaderdeclaration>" + vars + "<shader><pass>" + pass + "</pass></shader></shaderdeclaration>";
    }

    static std::string Key(const char* key, const std::string& value)
    {
        return std::string("<") + key + " value=\"" + value + "\"/>";
    }

    static std::string Var(const char* type, const char* name)
    {
        return std::string("<var type=\"") + type + "\" value=\"" + name + "\"/>";
    }

    // The calls one pass sends.
    std::vector<std::string> Applied(CShader* shader, uint32_t pass = 0)
    {
        m_kernel.ClearLog();
        shader->ApplyPass(pass);
        return m_kernel.Texts();
    }

    template <class Object>
    static int32_t References(Object* object)
    {
        object->AddRef();
        return object->Release();
    }

    kv::testing::CRecordingDrawcore m_kernel;
};

} // namespace kv::test
