// Reading a shader script document into a shader object.

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/shader/shader.h"
#include "engine/geometry/stream_declaration.h"
#include "engine/geometry/stream_declaration_parser.h"
#include "engine/geometry/vertex_shader_constants.h"
#include "kv/IConfigNode.h"
#include "kv/IMemory.h"
#include "kv/Ref.h"

namespace kv {
namespace {

// The scripts' string values are read into buffers of this size.
constexpr int32_t VALUE_BUFFER = 256;

template <uint32_t N>
constexpr SShaderKeywordTable Table(const SShaderKeyword (&rows)[N])
{
    return {rows, N};
}

constexpr SShaderKeyword VAR_TYPE_ROWS[] = {
    {"ulong", 0}, {"float", 1}, {"vector", 2}, {"matrix", 3}, {"texture", 4}, {"vs", 5}, {"ps", 6}, {"const", 7},
};
constexpr SShaderKeyword ARG_ROWS[] = {
    {"diffuse", 0}, {"current", 1}, {"texture", 2}, {"tfactor", 3}, {"specular", 4}, {"temp", 5},
    {"complement", 0x10}, {"alphareplicate", 0x20},
};
constexpr SShaderKeyword TEXCOORD_ROWS[] = {
    {"passthru", 0},
    {"cameraspacenormal", 0x10000},
    {"cameraspaceposition", 0x20000},
    {"cameraspacereflectionvector", 0x30000},
};
constexpr SShaderKeyword BLEND_ROWS[] = {
    {"zero", 1}, {"one", 2}, {"srccolor", 3}, {"invsrccolor", 4}, {"srcalpha", 5}, {"invsrcalpha", 6},
    {"destalpha", 7}, {"invdestalpha", 8}, {"destcolor", 9}, {"invdestcolor", 10}, {"srcalphasat", 11},
    {"bothinvsrcalpha", 13},
};
constexpr SShaderKeyword BLEND_OP_ROWS[] = {{"add", 1}, {"sub", 2}, {"revsub", 3}, {"min", 4}, {"max", 5}};
constexpr SShaderKeyword ADDRESS_ROWS[] = {
    {"wrap", 1}, {"mirror", 2}, {"clamp", 3}, {"border", 4}, {"mirroronce", 5},
};
constexpr SShaderKeyword CULL_ROWS[] = {{"none", 1}, {"cw", 2}, {"ccw", 3}};
constexpr SShaderKeyword COMPARE_ROWS[] = {
    {"never", 1}, {"less", 2}, {"equal", 3}, {"lessequal", 4},
    {"greater", 5}, {"notequal", 6}, {"greaterequal", 7}, {"always", 8},
};
constexpr SShaderKeyword FOG_ROWS[] = {{"none", 0}, {"exp", 1}, {"exp2", 2}, {"linear", 3}};
constexpr SShaderKeyword FILTER_ROWS[] = {
    {"none", 0}, {"point", 1}, {"linear", 2}, {"anisotropic", 3}, {"flatcubic", 4}, {"gaussiancubic", 5},
};
constexpr SShaderKeyword TEXTURE_TRANSFORM_ROWS[] = {
    {"disable", 0}, {"count1", 1}, {"count2", 2}, {"count3", 3}, {"count4", 4}, {"projected", 0x100},
};
constexpr SShaderKeyword OP_ROWS[] = {
    {"disable", 1}, {"selectarg1", 2}, {"selectarg2", 3}, {"modulate", 4}, {"modulate2x", 5},
    {"modulate4x", 6}, {"add", 7}, {"addsigned", 8}, {"addsigned2x", 9}, {"subtract", 10},
    {"addsmooth", 11}, {"blenddiffusealpha", 12}, {"blendtexturealpha", 13}, {"blendfactoralpha", 14},
    {"blendtexturealphapm", 15}, {"blendcurrentalpha", 16}, {"premodulate", 17},
    {"modulatealpha_addcolor", 18}, {"modulatecolor_addalpha", 19}, {"modulateinvalpha_addcolor", 20},
    {"modulateinvcolor_addalpha", 21}, {"bumpenvmap", 22}, {"bumpenvmapluminance", 23},
    {"dotproduct3", 24}, {"multiplyadd", 25}, {"lerp", 26},
};

// The "value" attribute of the element's first child of the key; false
// when there is no such child.
bool ReadValueText(IConfigNode* element, const char* key, char (&text)[VALUE_BUFFER])
{
    const CRef<IConfigNode> child(element->FirstChild(key));
    if (!child)
        return false;
    child->GetString("value", text, VALUE_BUFFER, nullptr);
    return true;
}

int32_t ReadBool(IConfigNode* element, const char* key, int32_t& field)
{
    const CRef<IConfigNode> child(element->FirstChild(key));
    if (!child)
        return 0;
    field = child->GetBool("value", 0) ? 1 : 0;
    return 1;
}

int32_t ReadKeyword(IConfigNode* element, const char* key, const SShaderKeywordTable& table, uint32_t& field)
{
    char text[VALUE_BUFFER];
    if (!ReadValueText(element, key, text))
        return 0;
    LookUpShaderKeyword(table, text, field);
    return 1;
}

int32_t ReadAddresses(IConfigNode* element, SShaderStage& stage)
{
    const CRef<IConfigNode> child(element->FirstChild("texadress"));
    if (!child)
        return 0;
    const char* const axes[] = {"u", "v", "w"};
    uint32_t* const fields[] = {&stage.addressU, &stage.addressV, &stage.addressW};
    for (uint32_t i = 0; i < 3; ++i) {
        char text[VALUE_BUFFER];
        child->GetString(axes[i], text, VALUE_BUFFER, nullptr);
        LookUpShaderKeyword(SHADER_ADDRESSES, text, *fields[i]);
    }
    return 1;
}

// Decimal with the leading blanks and sign the C library's reader takes,
// or "0x" and hexadecimal digits; the low 32 bits are kept.
uint32_t ParseInteger(const char* text)
{
    if (std::strlen(text) > 2 && text[0] == '0' && text[1] == 'x')
        return uint32_t(std::strtoull(text + 2, nullptr, 16));
    return uint32_t(std::strtoll(text, nullptr, 10));
}

// Decimal floating point without regard to the locale; 0 when the text
// holds no number.
float ParseFloat(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    if (*text == '+')
        ++text;
    float value = 0.0f;
    const std::from_chars_result parsed = std::from_chars(text, text + std::strlen(text), value);
    return parsed.ec == std::errc() ? value : 0.0f;
}

char* CopyName(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(ModuleMemory()->Alloc(uint32_t(size)));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

} // namespace

const SShaderKeywordTable SHADER_VAR_TYPES = Table(VAR_TYPE_ROWS);
const SShaderKeywordTable SHADER_ARGS = Table(ARG_ROWS);
const SShaderKeywordTable SHADER_TEXCOORD_GENERATION = Table(TEXCOORD_ROWS);
const SShaderKeywordTable SHADER_BLENDS = Table(BLEND_ROWS);
const SShaderKeywordTable SHADER_BLEND_OPS = Table(BLEND_OP_ROWS);
const SShaderKeywordTable SHADER_ADDRESSES = Table(ADDRESS_ROWS);
const SShaderKeywordTable SHADER_CULL_MODES = Table(CULL_ROWS);
const SShaderKeywordTable SHADER_COMPARES = Table(COMPARE_ROWS);
const SShaderKeywordTable SHADER_FOG_MODES = Table(FOG_ROWS);
const SShaderKeywordTable SHADER_FILTERS = Table(FILTER_ROWS);
const SShaderKeywordTable SHADER_TEXTURE_TRANSFORMS = Table(TEXTURE_TRANSFORM_ROWS);
const SShaderKeywordTable SHADER_OPS = Table(OP_ROWS);

bool LookUpShaderKeyword(const SShaderKeywordTable& table, const char* word, uint32_t& value)
{
    for (uint32_t i = 0; i < table.count; ++i) {
        if (std::strcmp(table.rows[i].name, word) == 0) {
            value = table.rows[i].value;
            return true;
        }
    }
    return false;
}

int32_t CShader::IndexOfVar(const char* name, bool last) const
{
    int32_t found = NO_SHADER_VAR;
    for (uint32_t i = 0; i < m_vars.GetCount(); ++i) {
        const SShaderVar* var = m_vars.At(i);
        if (var->name && std::strcmp(var->name, name) == 0) {
            found = int32_t(i);
            if (!last)
                break;
        }
    }
    return found;
}

// Empty text sets nothing; "!name" of an existing variable takes the
// index of the last variable of that name and the value 0; anything else
// is a literal and names no variable.
template <class Value>
int32_t CShader::ReadNumberOrVar(IConfigNode* element, const char* key, Value& value, int32_t& var,
                                 Value (*parse)(const char*))
{
    char text[VALUE_BUFFER];
    if (!ReadValueText(element, key, text))
        return 0;
    if (text[0] == '\0')
        return 1;
    if (text[0] == '!') {
        const int32_t index = IndexOfVar(text + 1, true);
        if (index != NO_SHADER_VAR) {
            var = index;
            value = Value();
            return 1;
        }
    }
    value = parse(text);
    var = NO_SHADER_VAR;
    return 1;
}

int32_t CShader::ReadIntegerOrVar(IConfigNode* element, const char* key, uint32_t& value, int32_t& var)
{
    return ReadNumberOrVar(element, key, value, var, ParseInteger);
}

int32_t CShader::ReadFloatOrVar(IConfigNode* element, const char* key, float& value, int32_t& var)
{
    return ReadNumberOrVar(element, key, value, var, ParseFloat);
}

int32_t CShader::ReadVarRef(IConfigNode* element, const char* key, int32_t& var)
{
    char text[VALUE_BUFFER];
    if (!ReadValueText(element, key, text))
        return 0;
    if (text[0] == '!') {
        const int32_t index = IndexOfVar(text + 1, false);
        if (index != NO_SHADER_VAR)
            var = index;
    }
    return 1;
}

SShaderStage* CShader::ReadStage(IConfigNode* element)
{
    auto* stage = new SShaderStage();
    if (!stage)
        return nullptr;
    ReadVarRef(element, "texture", stage->textureVar);
    ReadAddresses(element, *stage);
    ReadKeyword(element, "colorop", SHADER_OPS, stage->colorOp);
    ReadKeyword(element, "alphaop", SHADER_OPS, stage->alphaOp);
    const char* const colorArgs[] = {"colorarg0", "colorarg1", "colorarg2"};
    const char* const alphaArgs[] = {"alphaarg0", "alphaarg1", "alphaarg2"};
    for (uint32_t i = 0; i < 3; ++i)
        ReadKeyword(element, colorArgs[i], SHADER_ARGS, stage->colorArg[i]);
    for (uint32_t i = 0; i < 3; ++i)
        ReadKeyword(element, alphaArgs[i], SHADER_ARGS, stage->alphaArg[i]);
    ReadKeyword(element, "result", SHADER_ARGS, stage->result);
    ReadKeyword(element, "minfilter", SHADER_FILTERS, stage->minFilter);
    ReadKeyword(element, "magfilter", SHADER_FILTERS, stage->magFilter);
    ReadKeyword(element, "mipfilter", SHADER_FILTERS, stage->mipFilter);
    ReadKeyword(element, "texcoordindexflag", SHADER_TEXCOORD_GENERATION, stage->texCoordGeneration);
    // The index reads as an integer; a variable named there leaves 0.
    int32_t indexVar = NO_SHADER_VAR;
    ReadIntegerOrVar(element, "texcoordindex", stage->texCoordIndex, indexVar);
    ReadKeyword(element, "texcoordcount", SHADER_TEXTURE_TRANSFORMS, stage->transformFlags);
    ReadVarRef(element, "textrans", stage->textureMatrixVar);
    return stage;
}

SShaderPass* CShader::ReadPass(IConfigNode* element)
{
    auto* pass = new SShaderPass();
    if (!pass)
        return nullptr;
    pass->alphaGroup = ReadBool(element, "alphablending", pass->alphaBlending) |
                       ReadBool(element, "alphatest", pass->alphaTest) |
                       ReadKeyword(element, "alphafunc", SHADER_COMPARES, pass->alphaCompare) |
                       ReadIntegerOrVar(element, "alpharef", pass->alphaRef, pass->alphaRefVar);
    pass->depthGroup = ReadKeyword(element, "zfunc", SHADER_COMPARES, pass->depthCompare) |
                       ReadBool(element, "ztest", pass->depthTest) | ReadBool(element, "zwrite", pass->depthWrite);
    pass->cullGroup = ReadKeyword(element, "cullmode", SHADER_CULL_MODES, pass->cullMode);
    pass->lightGroup = ReadBool(element, "light", pass->lighting) |
                       ReadBool(element, "staticlight", pass->vertexColors) |
                       ReadBool(element, "specular", pass->specular);
    pass->textureFactorGroup = ReadIntegerOrVar(element, "tcolor", pass->textureFactor, pass->textureFactorVar);
    pass->blendGroup = ReadKeyword(element, "srcblend", SHADER_BLENDS, pass->sourceBlend) |
                       ReadKeyword(element, "destblend", SHADER_BLENDS, pass->destinationBlend);
    pass->fogGroup = ReadKeyword(element, "fogmode", SHADER_FOG_MODES, pass->fogMode) |
                     ReadFloatOrVar(element, "fogstart", pass->fogStart, pass->fogStartVar) |
                     ReadFloatOrVar(element, "fogend", pass->fogEnd, pass->fogEndVar) |
                     ReadIntegerOrVar(element, "fogcolor", pass->fogColor, pass->fogColorVar);

    for (CRef<IConfigNode> child(element->FirstChild("stage")); child; child.Reset(child->NextSibling("stage"))) {
        if (SShaderStage* stage = ReadStage(child.Get()))
            pass->stages.Add(stage);
    }

    if (const CRef<IConfigNode> declarationElement{element->FirstChild("streamdecl")}) {
        // The constants hold a reference of their own on the declaration.
        if (const CRef<CStreamDeclaration> declaration{new CStreamDeclaration()}) {
            ParseStreamDecl(declaration.Get(), declarationElement.Get());
            pass->vertexShader.Reset(new CVertexShaderConstants(m_kernel, declaration.Get()));
        }
    }
    return pass;
}

int32_t CShader::ParseDeclaration(IConfigNode* document)
{
    const CRef<IConfigNode> root(document ? document->FirstChild("shaderdeclaration") : nullptr);
    if (!root)
        return 0;

    for (CRef<IConfigNode> child(root->FirstChild("var")); child; child.Reset(child->NextSibling("var"))) {
        char type[VALUE_BUFFER];
        char name[VALUE_BUFFER];
        child->GetString("type", type, VALUE_BUFFER, nullptr);
        child->GetString("value", name, VALUE_BUFFER, nullptr);
        auto* var = new SShaderVar();
        if (var) {
            var->type = SHADER_VAR_UNKNOWN;
            LookUpShaderKeyword(SHADER_VAR_TYPES, type, var->type);
            var->name = CopyName(name);
            var->index = m_vars.GetCount();
            if (var->type == SHADER_VAR_MATRIX)
                var->matrix.SetIdentity();
            else
                std::memset(static_cast<void*>(&var->matrix), 0, sizeof(var->matrix));
            m_vars.Add(var);
        }
    }

    bool anyTechnique = false;
    for (CRef<IConfigNode> child(root->FirstChild("shader")); child; child.Reset(child->NextSibling("shader"))) {
        anyTechnique = true;
        auto* technique = new SShaderTechnique();
        if (technique) {
            for (CRef<IConfigNode> passElement(child->FirstChild("pass")); passElement;
                 passElement.Reset(passElement->NextSibling("pass"))) {
                if (SShaderPass* pass = ReadPass(passElement.Get()))
                    technique->passes.Add(pass);
            }
            m_techniques.Add(technique);
        }
    }
    return anyTechnique ? 1 : 0;
}

} // namespace kv
