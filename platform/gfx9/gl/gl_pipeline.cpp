/*
 * Emulates Direct3D 9's fixed-function pipeline with GLSL programs written on demand. For a draw,
 * Use condenses the states that shape the shader into a byte key, finds the program for it or has
 * Build generate one, makes it current and loads the uniforms. States that change only numbers,
 * such as matrices, colours and light values, travel as uniforms and need no new program.
 * GlDerivedTransforms prepares the lighting values that depend on the matrices, and the Default
 * functions fill in the starting states.
 */
#include "platform/gfx9/gl/gl_pipeline.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kv::gfx9 {
namespace {

// Every field is a byte, so the key has no padding and compares as bytes.
struct SKey {
    // Key starts from zeroes and fills the material source, viewer and light fields only with
    // lighting on, so that states without effect do not multiply programs.
    uint8_t positionComponents, hasNormal, hasDiffuse, hasSpecular;
    uint8_t lighting, specularEnable, localViewer, normalize, flat, pointScale;
    // Zero means no fog and no alpha test; other values are Direct3D's own numbers for the fog
    // mode and the compare function.
    uint8_t fogMode, fogOnDepth, alphaFunc;
    uint8_t diffuseSource, specularSource, ambientSource, emissiveSource;
    uint8_t lightCount;
    // Types of the enabled lights, packed to the front. LoadUniforms packs the light values in the
    // same order.
    uint8_t lightTypes[MAX_LIGHTS];
    uint8_t texComponents[TEXTURE_STAGES];
    uint8_t stageCount;
    struct SStage {
        // The argument arrays are indexed by Direct3D's argument number, so entry 0 is the extra
        // operand that MULTIPLYADD and LERP use.
        uint8_t colorOp, colorArg[3], alphaOp, alphaArg[3], resultArg, texSet, texGen, transformCount, projected,
            bound;
    } stages[TEXTURE_STAGES];
};

// An enumerator is the index both of its name in UNIFORM_NAMES and of its slot in SProgram, so the
// two lists must keep the same order. The texture matrices come last, one per stage: stage 3 is
// U_TEXTURE_MATRIX0 + 3.
enum Uniform : uint32_t {
    U_WORLD, U_VIEW, U_PROJECTION, U_NORMAL_MATRIX, U_EYE, U_VIEWER_DIRECTION, U_PIXEL_SHIFT,
    U_LIGHT_DIFFUSE, U_LIGHT_SPECULAR, U_LIGHT_AMBIENT, U_LIGHT_POSITION, U_LIGHT_DIRECTION, U_LIGHT_ATTENUATION,
    U_LIGHT_SPOT, U_MATERIAL_DIFFUSE, U_MATERIAL_AMBIENT, U_MATERIAL_SPECULAR, U_MATERIAL_EMISSIVE,
    U_MATERIAL_POWER, U_AMBIENT, U_TEXTURE_FACTOR, U_FOG_COLOR, U_FOG, U_ALPHA_REFERENCE, U_POINT, U_POINT_SCALE,
    U_TEXTURE_MATRIX0,
    U_COUNT = U_TEXTURE_MATRIX0 + TEXTURE_STAGES,
};

// An array asked for by its bare name, like uLightDiffuse, yields the location of element 0, and
// the array is sent from there in one call. Texture matrices are looked up one by one, so that a
// change in one stage does not resend the others. Eight are spelled out, which TEXTURE_STAGES must
// match.
const char* const UNIFORM_NAMES[U_COUNT] = {
    "uWorld", "uView", "uProjection", "uNormalMatrix", "uEye", "uViewerDirection", "uPixelShift",
    "uLightDiffuse", "uLightSpecular", "uLightAmbient", "uLightPosition", "uLightDirection", "uLightAttenuation",
    "uLightSpot", "uMaterialDiffuse", "uMaterialAmbient", "uMaterialSpecular", "uMaterialEmissive",
    "uMaterialPower", "uAmbient", "uTextureFactor", "uFogColor", "uFog", "uAlphaReference", "uPoint", "uPointScale",
    "uTextureMatrix[0]", "uTextureMatrix[1]", "uTextureMatrix[2]", "uTextureMatrix[3]",
    "uTextureMatrix[4]", "uTextureMatrix[5]", "uTextureMatrix[6]", "uTextureMatrix[7]",
};

// The FLOATS table in SendUniform is indexed by these values and must follow their order.
enum class UniformShape { MATRIX4, MATRIX3, VECTOR4, VECTOR3, VECTOR2, SCALAR };

// A uniform of one program and the values it last received: a value equal
// to them is not sent again.
struct SUniformSlot {
    // GL answers -1 for a uniform the linked program does not use, and SendUniform then does
    // nothing.
    GLint location = -1;
    std::vector<float> sent;
};

// GL sets uniforms on the program in use, so the slot's program must be current. Values are
// compared as bytes, so a repeated NaN is not sent again, while 0.0 and -0.0 count as different.
// For arrays the length counts too: going from 2 to 3 vec4 lights changes it from 8 to 12 floats
// and forces a send.
void SendUniform(SUniformSlot& slot, UniformShape shape, GLsizei count, const float* values)
{
    if (slot.location < 0)
        return;
    static constexpr size_t FLOATS[] = {16, 9, 4, 3, 2, 1};
    size_t floats = FLOATS[size_t(shape)] * size_t(count);
    if (slot.sent.size() == floats && std::memcmp(slot.sent.data(), values, floats * sizeof(float)) == 0)
        return;
    slot.sent.assign(values, values + floats);
    switch (shape) {
    case UniformShape::MATRIX4: KV_GL(glUniformMatrix4fv)(slot.location, count, GL_FALSE, values); break;
    case UniformShape::MATRIX3: KV_GL(glUniformMatrix3fv)(slot.location, count, GL_FALSE, values); break;
    case UniformShape::VECTOR4: KV_GL(glUniform4fv)(slot.location, count, values); break;
    case UniformShape::VECTOR3: KV_GL(glUniform3fv)(slot.location, count, values); break;
    case UniformShape::VECTOR2: KV_GL(glUniform2fv)(slot.location, count, values); break;
    case UniformShape::SCALAR: KV_GL(glUniform1fv)(slot.location, count, values); break;
    }
}

// Unpacks alpha from the top byte, then red, green and blue, into GL's r, g, b, a order:
// 0xFF804020 becomes about (0.502, 0.251, 0.125, 1.0).
void SendColor(SUniformSlot& slot, uint32_t argb)
{
    const float color[4] = {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
    SendUniform(slot, UniformShape::VECTOR4, 1, color);
}

// A vertex colour is used only if colour vertices are switched on and the declaration has that
// colour; otherwise the material steps in. With the default source COLOR1, a mesh without diffuse
// colours is thus lit with the material's diffuse.
uint8_t MaterialSource(uint32_t source, bool colorVertex, bool hasDiffuse, bool hasSpecular)
{
    if (colorVertex && source == D3DMCS_COLOR1 && hasDiffuse)
        return D3DMCS_COLOR1;
    if (colorVertex && source == D3DMCS_COLOR2 && hasSpecular)
        return D3DMCS_COLOR2;
    return D3DMCS_MATERIAL;
}

const char* SourceExpression(uint8_t source, const char* material)
{
    return source == D3DMCS_COLOR1 ? "aDiffuse" : source == D3DMCS_COLOR2 ? "aSpecular" : material;
}

// Turns a Direct3D texture argument into a GLSL operand. The result is a name, a constructor call
// or a bracketed expression, so Operation can append a swizzle or join it with operators without
// further brackets.
std::string Argument(uint8_t argument, uint32_t stage)
{
    std::string value;
    switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: value = "diffuse"; break;
    case D3DTA_CURRENT: value = "current"; break;
    case D3DTA_TEXTURE: value = "tex" + std::to_string(stage); break;
    case D3DTA_SPECULAR: value = "specular"; break;
    case D3DTA_TEMP: value = "temp"; break;
    default: value = "uTextureFactor"; break; // the factor, and the per-stage constant, which nothing sets
    }
    // Replication comes before the complement: the texture argument with both flags in stage 0
    // becomes (vec4(1.0) - vec4(tex0.a)).
    if (argument & D3DTA_ALPHAREPLICATE)
        value = "vec4(" + value + ".a)";
    if (argument & D3DTA_COMPLEMENT)
        value = "(vec4(1.0) - " + value + ")";
    return value;
}

// One stage operation on whole vec4 arguments; the caller keeps .rgb or .a.
std::string Operation(uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
                      uint32_t stage)
{
    std::string texture = "tex" + std::to_string(stage);
    // Most expressions carry no outer brackets, so the caller must wrap them before taking .rgb or
    // .a. They may also leave the range 0..1, and the caller clamps. MODULATE of texture and
    // current in stage 0 gives tex0 * current.
    switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return a1 + " * " + a2;
    case D3DTOP_MODULATE2X: return a1 + " * " + a2 + " * 2.0";
    case D3DTOP_MODULATE4X: return a1 + " * " + a2 + " * 4.0";
    case D3DTOP_ADD: return a1 + " + " + a2;
    case D3DTOP_ADDSIGNED: return a1 + " + " + a2 + " - vec4(0.5)";
    case D3DTOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0";
    case D3DTOP_SUBTRACT: return a1 + " - " + a2;
    // Adds without overshooting: 0.5 and 0.5 give 0.75, and 1 with anything stays 1.
    case D3DTOP_ADDSMOOTH: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // GLSL's mix weights its second operand by the third, so a2 goes first: at alpha 1 the result
    // is a1, at alpha 0 it is a2.
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + texture + ".a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTextureFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + texture + ".a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "vec4(" + a1 + ".rgb + " + a1 + ".a * " + a2 + ".rgb, " + a1 + ".a)";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return "vec4(" + a1 + ".rgb * " + a2 + ".rgb + vec3(" + a1 + ".a), " + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "vec4((1.0 - " + a1 + ".a) * " + a2 + ".rgb + " + a1 + ".rgb, " + a1 + ".a)";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "vec4((vec3(1.0) - " + a1 + ".rgb) * " + a2 + ".rgb + vec3(" + a1 + ".a), " + a1 + ".a)";
    // Colours hold signed vectors centred on 0.5, each half its true length, and the factor 4
    // makes up for both halves: (1, 0.5, 0.5) with itself gives 0.25 * 4 = 1.
    case D3DTOP_DOTPRODUCT3: return "vec4(dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)) * 4.0)";
    // Argument 0 is the addend here, but in LERP below it is the weight of a1.
    case D3DTOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case D3DTOP_LERP: return a0 + " * " + a1 + " + (vec4(1.0) - " + a0 + ") * " + a2;
    default: return "current"; // premodulate and bump mapping have no fixed-function use here
    }
}

// NEVER, ALWAYS and 0 have no operator; FragmentSource deals with them before it asks for one.
const char* Compare(uint8_t func)
{
    switch (func) {
    case D3DCMP_LESS: return "<";
    case D3DCMP_EQUAL: return "==";
    case D3DCMP_LESSEQUAL: return "<=";
    case D3DCMP_GREATER: return ">";
    case D3DCMP_NOTEQUAL: return "!=";
    case D3DCMP_GREATEREQUAL: return ">=";
    default: return "";
    }
}

// Writes the vertex shader: transform, lighting, texture coordinates, fog depth and point size.
// Its outputs must match the inputs FragmentSource declares in name, type and flat qualifier, or
// the two do not work as one program. A change to the varyings therefore has to be made in both
// functions.
std::string VertexSource(const SKey& key)
{
    std::string s = "#version 330 core\n";
    // Locations 0 to 3 are written out and must equal the position, normal, diffuse and specular
    // slots that the renderer's BindAttributes feeds.
    s += "layout(location = 0) in vec4 aPosition;\nlayout(location = 1) in vec3 aNormal;\n"
         "layout(location = 2) in vec4 aDiffuse;\nlayout(location = 3) in vec4 aSpecular;\n";
    for (uint32_t i = 0; i < TEXTURE_STAGES; ++i)
        s += "layout(location = " + std::to_string(SLOT_TEXCOORD0 + i) + ") in vec4 aTex" + std::to_string(i) + ";\n";
    // The array sizes are a literal 8, so neither MAX_LIGHTS nor TEXTURE_STAGES may exceed it.
    s += "uniform mat4 uWorld, uView, uProjection;\nuniform mat3 uNormalMatrix;\nuniform vec3 uEye, uViewerDirection;\nuniform vec2 uPixelShift;\n"
         "uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8], uLightAttenuation[8], uLightSpot[8];\n"
         "uniform vec3 uLightPosition[8], uLightDirection[8];\n"
         "uniform vec4 uMaterialDiffuse, uMaterialAmbient, uMaterialSpecular, uMaterialEmissive, uAmbient;\n"
         "uniform float uMaterialPower;\nuniform mat4 uTextureMatrix[8];\nuniform vec4 uPoint, uPointScale;\n";
    // Flat varyings take the provoking vertex's colours without interpolation; the renderer has
    // set that to the first vertex.
    const char* interpolation = key.flat ? "flat " : "";
    s += std::string(interpolation) + "out vec4 vDiffuse;\n" + interpolation + "out vec4 vSpecular;\n";
    // One varying per stage in use, of the components its lookup reads: a
    // rasteriser interpolates every element of an array it is handed.
    for (uint32_t i = 0; i < key.stageCount; ++i)
        s += std::string(key.stages[i].projected ? "out vec4" : "out vec2") + " vTex" + std::to_string(i) + ";\n";
    s += "out float vFogDepth;\n";
    // The uploaded bytes read as the transpose of Direct3D's matrices, so its row vector times
    // world times view turns into uView * (uWorld * position). For a position of three values GL
    // fills in w = 1.
    s += "void main() {\n  vec4 world = uWorld * aPosition;\n  vec4 eye = uView * world;\n"
         "  vec4 clip = uProjection * eye;\n";
    // Lighting runs in world space: light positions and directions go up as the game gave them,
    // and GlDerivedTransforms::SetView supplies the eye in the same space.
    if (key.lighting) {
        s += std::string("  vec4 md = ") + SourceExpression(key.diffuseSource, "uMaterialDiffuse") + ";\n";
        s += std::string("  vec4 ma = ") + SourceExpression(key.ambientSource, "uMaterialAmbient") + ";\n";
        s += std::string("  vec4 ms = ") + SourceExpression(key.specularSource, "uMaterialSpecular") + ";\n";
        s += std::string("  vec4 me = ") + SourceExpression(key.emissiveSource, "uMaterialEmissive") + ";\n";
        s += "  vec3 n = uNormalMatrix * aNormal;\n";
        // A zero normal is kept as it is, since normalizing it would divide by zero. A declaration
        // without normals leads here, because BindAttributes then feeds zeros; the diffuse term
        // comes out as 0.
        if (key.normalize)
            s += "  n = length(n) > 0.0 ? normalize(n) : n;\n";
        s += "  vec3 toEye = normalize(uEye - world.xyz);\n";
        s += "  vec3 ambient = uAmbient.rgb, diffuse = vec3(0.0), specular = vec3(0.0);\n";
        // A light gets its own block of text with its type already settled, so the shader needs no
        // loop and no test of the type. In the block, l points from the vertex to the light and
        // scale dims all three light colours.
        for (uint32_t i = 0; i < key.lightCount; ++i) {
            std::string n = std::to_string(i);
            s += "  {\n    vec3 l; float scale = 1.0;\n";
            if (key.lightTypes[i] == D3DLIGHT_DIRECTIONAL) {
                s += "    l = -normalize(uLightDirection[" + n + "]);\n";
            } else {
                // Beyond the range in at.w the light is off. Within it the scale is 1 / (a0 + a1 *
                // d + a2 * d * d): factors 1, 0 and 0.01 at distance 10 give 1 / 2 = 0.5. The
                // floor of 1e-20 avoids a division by zero when the factors are zero, and a light
                // exactly at the vertex gets a fixed direction for the same reason.
                s += "    vec3 d = uLightPosition[" + n + "] - world.xyz;\n    float dist = length(d);\n"
                     "    l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                     "    vec4 at = uLightAttenuation[" + n + "];\n"
                     "    scale = dist > at.w ? 0.0 : 1.0 / max(at.x + at.y * dist + at.z * dist * dist, 1e-20);\n";
                // rho is the cosine of the angle off the spot's axis, spot.x that of the inner
                // cone and spot.y that of the outer. Halfway between the two cosines a falloff of
                // 2 gives 0.5 squared, or 0.25. If both cones are equal, one of the first two
                // tests always decides, so the division by their difference is not reached.
                if (key.lightTypes[i] == D3DLIGHT_SPOT)
                    s += "    vec4 spot = uLightSpot[" + n + "];\n"
                         "    float rho = dot(normalize(uLightDirection[" + n + "]), -l);\n"
                         "    scale *= rho > spot.x ? 1.0 : rho <= spot.y ? 0.0"
                         " : pow(clamp((rho - spot.y) / (spot.x - spot.y), 0.0, 1.0), spot.z);\n";
            }
            s += "    ambient += scale * uLightAmbient[" + n + "].rgb;\n"
                 "    diffuse += scale * uLightDiffuse[" + n + "].rgb * max(dot(n, l), 0.0);\n";
            if (key.specularEnable) {
                // A local viewer takes the direction from this vertex to the eye; without one a
                // single direction serves the whole draw, which is cheaper but less exact close
                // up.
                s += key.localViewer ? "    vec3 h = normalize(toEye + l);\n"
                                     : "    vec3 h = normalize(uViewerDirection + l);\n";
                s += "    specular += scale * uLightSpecular[" + n + "].rgb * pow(max(dot(n, h), 0.0), uMaterialPower);\n";
            }
            s += "  }\n";
        }
        // Alpha comes from the diffuse source alone and is not affected by the lights. The clamp
        // happens per vertex, so interpolation starts from colours already cut to 0..1.
        s += "  vDiffuse = clamp(vec4(me.rgb + ma.rgb * ambient + md.rgb * diffuse, md.a), 0.0, 1.0);\n";
        s += "  vSpecular = clamp(vec4(ms.rgb * specular, ms.a), 0.0, 1.0);\n";
    } else {
        // Without lighting, a missing diffuse colour is white and a missing specular black, so the
        // texture stages have something neutral to work with.
        s += key.hasDiffuse ? "  vDiffuse = aDiffuse;\n" : "  vDiffuse = vec4(1.0);\n";
        s += key.hasSpecular ? "  vSpecular = aSpecular;\n" : "  vSpecular = vec4(0.0);\n";
    }
    for (uint32_t i = 0; i < key.stageCount; ++i) {
        const SKey::SStage& stage = key.stages[i];
        std::string n = std::to_string(i), input;
        // The key holds the generation mode shifted down by 16 to fit a byte, so the constants are
        // shifted to match.
        if (stage.texGen == D3DTSS_TCI_CAMERASPACEPOSITION >> 16)
            input = "vec4(eye.xyz, 1.0)";
        else if (stage.texGen == D3DTSS_TCI_CAMERASPACENORMAL >> 16)
            input = "vec4(normalize(mat3(uView) * mat3(uWorld) * aNormal), 1.0)";
        else {
            // Direct3D widens a coordinate of n values with a 1 after them, then zeros.
            uint32_t given = key.texComponents[stage.texSet];
            std::string set = "aTex" + std::to_string(stage.texSet);
            input = given >= 4 ? set
                    : given == 3 ? "vec4(" + set + ".xyz, 1.0)"
                    : given == 2 ? "vec4(" + set + ".xy, 1.0, 0.0)"
                    : given == 1 ? "vec4(" + set + ".x, 1.0, 0.0, 0.0)"
                                 : "vec4(0.0, 0.0, 0.0, 1.0)";
        }
        // Through the widening, a pair (u, v, 1, 0) picks up the matrix's third row as its offset:
        // m[8] and m[9] slide the texture. A projected stage passes on all four components,
        // because its divide must happen per pixel in the fragment shader.
        std::string coordinates = stage.transformCount ? "uTextureMatrix[" + n + "] * " + input : input;
        s += "  vTex" + n + " = " + (stage.projected ? coordinates : "(" + coordinates + ").xy") + ";\n";
    }
    // Taken before clip.z is remapped below, so depth fog sees Direct3D's 0..1 range. Otherwise
    // fog runs on the distance along the camera's z axis.
    s += key.fogOnDepth ? "  vFogDepth = clip.z / clip.w;\n" : "  vFogDepth = eye.z;\n";
    // A scaled size is a fraction of the viewport height, which is in uPointScale.w, and shrinks
    // with the distance de. With height 600, size 0.1 and factors 1, 0 and 0 it is 600 * 0.1 = 60
    // pixels, then clamped to the minimum and maximum.
    if (key.pointScale)
        s += "  float de = length(eye.xyz);\n  gl_PointSize = clamp(uPointScale.w * uPoint.x * "
             "sqrt(1.0 / max(uPointScale.x + uPointScale.y * de + uPointScale.z * de * de, 1e-20)), uPoint.y, uPoint.z);\n";
    else
        s += "  gl_PointSize = clamp(uPoint.x, uPoint.y, uPoint.z);\n";
    // Clip depth 0..1 becomes GL's -1..1; Direct3D 9 puts pixel centres on
    // whole coordinates, GL half a pixel further on.
    s += "  clip.z = 2.0 * clip.z - clip.w;\n  clip.xy += vec2(uPixelShift.x, -uPixelShift.y) * clip.w;\n";
    // With w = 1, a Direct3D depth of 0.25 has now become -0.5. The pixel shift was multiplied by
    // w so that the perspective divide leaves the same half pixel at any distance.
    s += "  gl_Position = clip;\n}\n";
    return s;
}

// Writes the fragment shader: the texture stages in turn, then specular, fog and the alpha test.
// Specular is added before fog so that fog covers it too, and fog leaves alpha alone, so the test
// sees the alpha of the stages. Current starts as the diffuse colour, which is therefore the
// result when no stage is in use.
std::string FragmentSource(const SKey& key)
{
    std::string s = "#version 330 core\n";
    const char* interpolation = key.flat ? "flat " : "";
    s += std::string(interpolation) + "in vec4 vDiffuse;\n" + interpolation + "in vec4 vSpecular;\n";
    for (uint32_t i = 0; i < key.stageCount; ++i)
        s += std::string(key.stages[i].projected ? "in vec4" : "in vec2") + " vTex" + std::to_string(i) + ";\n";
    s += "in float vFogDepth;\n";
    s += "uniform sampler2D uSampler[8];\nuniform vec4 uTextureFactor, uFogColor, uFog;\nuniform float uAlphaReference;\n";
    s += "layout(location = 0) out vec4 fragColor;\n";
    s += "void main() {\n  vec4 diffuse = vDiffuse, specular = vSpecular;\n"
         "  vec4 current = diffuse, temp = vec4(0.0);\n";
    for (uint32_t i = 0; i < key.stageCount; ++i) {
        const SKey::SStage& stage = key.stages[i];
        std::string n = std::to_string(i);
        if (stage.bound) {
            std::string coordinate = "vTex" + n;
            // The divisor is the last component the transform yields: a count of 3 divides xy by
            // element 2, a count of 4 by element 3.
            if (stage.projected)
                coordinate += ".xy / " + coordinate + "[" + std::to_string(std::max(1, int(stage.transformCount)) - 1) + "]";
            else
                coordinate += ".xy";
            s += "  vec4 tex" + n + " = texture(uSampler[" + n + "], " + coordinate + ");\n";
        } else {
            s += "  vec4 tex" + n + " = vec4(1.0);\n"; // an unbound stage samples opaque white
        }
        // Colour and alpha come from separate operations, each built as a whole vec4 and cut down
        // to .rgb and .a. Both are computed before the result is stored, so an alpha operation
        // that reads current still sees the previous stage's value.
        std::string color = Operation(stage.colorOp, Argument(stage.colorArg[0], i), Argument(stage.colorArg[1], i),
                                      Argument(stage.colorArg[2], i), i);
        // Direct3D replicates a colour dot product into alpha as well.
        std::string alpha = stage.colorOp == D3DTOP_DOTPRODUCT3 ? color
                            : stage.alphaOp == D3DTOP_DISABLE
                                ? std::string("current")
                                : Operation(stage.alphaOp, Argument(stage.alphaArg[0], i),
                                            Argument(stage.alphaArg[1], i), Argument(stage.alphaArg[2], i), i);
        s += "  {\n    vec3 rgb = (" + color + ").rgb;\n    float a = (" + alpha + ").a;\n";
        // A result sent to temp leaves current untouched for the next stage. The clamp applies
        // after every stage: MODULATE2X of 0.8 and 0.8 is 1.28, and the next stage reads 1.
        s += std::string("    ") + (stage.resultArg == D3DTA_TEMP ? "temp" : "current") +
             " = clamp(vec4(rgb, a), 0.0, 1.0);\n  }\n";
    }
    s += "  vec4 color = current;\n";
    if (key.specularEnable)
        s += "  color.rgb = clamp(color.rgb + specular.rgb, 0.0, 1.0);\n";
    if (key.fogMode != D3DFOG_NONE) {
        // The absolute value lets views that look along negative z fog in the same way. f is the
        // share of the surface colour that remains: linear fog from 10 to 110 gives (110 - 60) /
        // 100 = 0.5 at depth 60. Equal start and end would divide by zero, so they make a step
        // instead.
        s += "  float d = abs(vFogDepth);\n";
        s += key.fogMode == D3DFOG_LINEAR ? "  float f = uFog.y == uFog.x ? (d < uFog.x ? 1.0 : 0.0)"
                                         " : (uFog.y - d) / (uFog.y - uFog.x);\n"
             : key.fogMode == D3DFOG_EXP  ? "  float f = exp(-uFog.z * d);\n"
                                       : "  float f = exp(-(uFog.z * d) * (uFog.z * d));\n";
        s += "  color.rgb = mix(uFogColor.rgb, color.rgb, clamp(f, 0.0, 1.0));\n";
    }
    // For the comparing functions, alpha is first rounded to the reference's 0..255 scale: 0.5
    // becomes floor(127.5 + 0.5) = 128, which passes GREATEREQUAL with reference 128. The
    // comparison is negated because discard belongs where it fails.
    if (key.alphaFunc == D3DCMP_NEVER)
        s += "  discard;\n";
    else if (key.alphaFunc != 0 && key.alphaFunc != D3DCMP_ALWAYS)
        s += std::string("  if (!(floor(color.a * 255.0 + 0.5) ") + Compare(key.alphaFunc) +
             " uAlphaReference)) discard;\n";
    s += "  fragColor = color;\n}\n";
    return s;
}

// Returns 0 on failure, after printing the log and source and deleting the shader, so the caller
// has nothing to free in that case.
GLuint Compile(GLenum kind, const std::string& source)
{
    GLuint shader = KV_GL(glCreateShader)(kind);
    const char* text = source.c_str();
    KV_GL(glShaderSource)(shader, 1, &text, nullptr);
    KV_GL(glCompileShader)(shader);
    GLint ok = 0;
    KV_GL(glGetShaderiv)(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        KV_GL(glGetShaderInfoLog)(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "gfx9: generated shader does not compile: %s\n%s\n", log, source.c_str());
        KV_GL(glDeleteShader)(shader);
        return 0;
    }
    return shader;
}

// Inverse of a general 4 x 4 matrix (cofactors); the identity when singular.
Matrix Inverse(const Matrix& matrix)
{
    // inv first collects the transposed cofactors, which are then divided by the determinant.
    // Scaling by 2 in x, y and z gives inv[0] = 2 * 2 * 1 = 4 and a determinant of 8, hence 0.5.
    // The inverse of a transpose is the transpose of the inverse, so the formula holds whether m
    // is read by rows or by columns.
    const float* m = matrix.m;
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row, for which inv already holds the cofactors.
    float determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix result{};
    if (determinant == 0.0f) {
        result.m[0] = result.m[5] = result.m[10] = result.m[15] = 1.0f;
        return result;
    }
    for (int i = 0; i < 16; ++i)
        result.m[i] = inv[i] / determinant;
    return result;
}

} // namespace

void GlDerivedTransforms::SetWorld(const Matrix& world)
{
    // GL reads the row-major matrix as its transpose; the normal matrix is
    // the inverse transpose of that matrix's 3 x 3 part, which as GL's
    // column-major mat3 has the bytes of the plain inverse, row by row.
    const float* m = world.m;
    // g is the matrix for column vectors, with g[row][column] taken from m[column * 4 + row].
    const float g[3][3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
    float cofactor[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            // Taking the other two rows and columns in cyclic order builds the sign into each
            // cofactor, so no alternating plus and minus is needed: for row 0, column 1 they are
            // rows 1, 2 and columns 2, 0.
            int r0 = (row + 1) % 3, r1 = (row + 2) % 3, c0 = (column + 1) % 3, c1 = (column + 2) % 3;
            cofactor[row][column] = g[r0][c0] * g[r1][c1] - g[r0][c1] * g[r1][c0];
        }
    float determinant = g[0][0] * cofactor[0][0] + g[0][1] * cofactor[0][1] + g[0][2] * cofactor[0][2];
    // A flattened world has no normals: they become zero.
    float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    // The swapped indices turn the cofactors into the inverse. A world stretched by 2 in x has
    // determinant 2 and cofactor[0][0] = 1, so normals shrink to 0.5 in x and keep y and z, which
    // holds them at right angles to the surface. Their length changes too, and is put right only
    // when the normalize state is on.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            normalMatrix[row * 3 + column] = cofactor[column][row] * scale;
}

void GlDerivedTransforms::SetView(const Matrix& view)
{
    // The inverse view leads from camera space to world space, so its last row is the camera's
    // position: a view that only shifts by (0, 0, 5) gives an eye at (0, 0, -5). A singular view
    // is treated as the identity.
    Matrix toWorld = Inverse(view);
    eye[0] = toWorld.m[12];
    eye[1] = toWorld.m[13];
    eye[2] = toWorld.m[14];
    // Without a local viewer Direct3D takes the view vector (0, 0, -1) of
    // camera space for every vertex: here in world space.
    float toViewer[3] = {-toWorld.m[8], -toWorld.m[9], -toWorld.m[10]};
    float length = std::sqrt(toViewer[0] * toViewer[0] + toViewer[1] * toViewer[1] + toViewer[2] * toViewer[2]);
    // A zero vector has no direction: viewerDirection then keeps its old value, and the flag tells
    // LoadUniforms not to send it.
    hasViewerDirection = length > 0.0f;
    for (int i = 0; hasViewerDirection && i < 3; ++i)
        viewerDirection[i] = toViewer[i] / length;
}

// Stays in the cache even if building failed, with program 0. Its copy of the key tells
// LoadUniforms which optional uniforms the shader reads.
struct GlPipeline::SProgram {
    GLuint program = 0;
    SUniformSlot uniforms[U_COUNT];
    SKey key{};
};

// Writes just the states listed; others keep what the array held, so it must be zeroed beforehand
// if they are to start at 0. Float states are stored as bit patterns in the shared uint32_t array
// and LoadUniforms reads them back with BitsFloat, so a plain integer 1 for the point size would
// come back as a number close to zero.
void DefaultRenderStates(uint32_t* rs)
{
    rs[D3DRS_ZENABLE] = 1;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = FloatBits(1.0f);
    rs[D3DRS_FOGDENSITY] = FloatBits(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = FloatBits(64.0f);
    rs[D3DRS_POINTSCALE_A] = FloatBits(1.0f);
    rs[D3DRS_COLORWRITEENABLE] = 15;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
}

void DefaultStageStates(uint32_t stage, std::array<uint32_t, TEXTURE_STAGE_STATE_LIMIT>* states)
{
    auto& ts = *states;
    // Stage 0 alone is active: it multiplies the texture with current, which there is the diffuse
    // colour, and takes alpha from the texture. DISABLE in stage 1 is what ends the stages in Key.
    ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = stage;
}

void DefaultSamplerStates(std::array<uint32_t, SAMPLER_STATE_LIMIT>* states)
{
    auto& ss = *states;
    ss[D3DSAMP_ADDRESSU] = ss[D3DSAMP_ADDRESSV] = ss[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss[D3DSAMP_MAGFILTER] = ss[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss[D3DSAMP_MAXANISOTROPY] = 1;
}

GlPipeline::~GlPipeline()
{
    // The map owns the programs through raw pointers, and m_current is just another pointer to one
    // of them. The GL context must still be current here.
    for (auto& entry : m_programs) {
        if (entry.second->program)
            KV_GL(glDeleteProgram)(entry.second->program);
        delete entry.second;
    }
}

// Folds states that have the same effect into the same bytes, so that they share a program.
// Anything VertexSource or FragmentSource branches on has to be recorded here, or a cached program
// written for other states would be reused.
std::string GlPipeline::Key(const GlDrawState& state, const GlVertexDeclaration& declaration,
                            const bool textureBound[TEXTURE_STAGES]) const
{
    const uint32_t* rs = state.renderStates;
    SKey key{};
    key.positionComponents = uint8_t(declaration.ComponentsOf(SLOT_POSITION));
    key.hasNormal = declaration.ComponentsOf(SLOT_NORMAL) != 0;
    key.hasDiffuse = declaration.ComponentsOf(SLOT_DIFFUSE) != 0;
    key.hasSpecular = declaration.ComponentsOf(SLOT_SPECULAR) != 0;
    key.lighting = rs[D3DRS_LIGHTING] != 0;
    key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    key.pointScale = rs[D3DRS_POINTSCALEENABLE] != 0;
    if (rs[D3DRS_FOGENABLE]) {
        // Table fog wins over vertex fog when both are set. If both are NONE the mode stays 0 and
        // no fog code is written, even with fog enabled.
        uint32_t table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
        key.fogMode = uint8_t(table != D3DFOG_NONE ? table : vertex) & 3;
        // Table fog of a projection without a w term (orthographic) runs on depth.
        key.fogOnDepth = table != D3DFOG_NONE && state.projection->m[11] != 1.0f;
    }
    // ALWAYS lets every pixel through, so it is left at 0 like a disabled test and shares its
    // program.
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] >= D3DCMP_NEVER && rs[D3DRS_ALPHAFUNC] < D3DCMP_ALWAYS)
        key.alphaFunc = uint8_t(rs[D3DRS_ALPHAFUNC]);
    if (key.lighting) {
        bool colorVertex = rs[D3DRS_COLORVERTEX] != 0;
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
        key.diffuseSource = MaterialSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
        key.specularSource = MaterialSource(rs[D3DRS_SPECULARMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
        key.ambientSource = MaterialSource(rs[D3DRS_AMBIENTMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
        key.emissiveSource = MaterialSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], colorVertex, key.hasDiffuse, key.hasSpecular);
        // Disabled lights leave no gap: with light 0 off, light 1 a spot and light 2 directional,
        // the key holds spot, directional and a count of 2. Enabled lights past MAX_LIGHTS are
        // ignored.
        for (size_t i = 0; i < state.lightCount && key.lightCount < MAX_LIGHTS; ++i)
            if (state.lights[i].enabled)
                key.lightTypes[key.lightCount++] = uint8_t(state.lights[i].light.type);
    }
    // Recorded for all sets, because D3DTSS_TEXCOORDINDEX can point a stage at a set other than
    // its own.
    for (uint32_t i = 0; i < TEXTURE_STAGES; ++i)
        key.texComponents[i] = uint8_t(declaration.ComponentsOf(SLOT_TEXCOORD0 + i));
    for (uint32_t i = 0; i < TEXTURE_STAGES; ++i) {
        const auto& ts = state.stageStates[i];
        // The first disabled or unknown colour operation ends the list, even if a later stage is
        // enabled, so stages 0 to stageCount - 1 are the ones in use.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP)
            break;
        SKey::SStage& stage = key.stages[key.stageCount++];
        stage.colorOp = uint8_t(ts[D3DTSS_COLOROP]);
        stage.colorArg[0] = uint8_t(ts[D3DTSS_COLORARG0]);
        stage.colorArg[1] = uint8_t(ts[D3DTSS_COLORARG1]);
        stage.colorArg[2] = uint8_t(ts[D3DTSS_COLORARG2]);
        stage.alphaOp = uint8_t(ts[D3DTSS_ALPHAOP] > D3DTOP_LERP ? D3DTOP_DISABLE : ts[D3DTSS_ALPHAOP]);
        stage.alphaArg[0] = uint8_t(ts[D3DTSS_ALPHAARG0]);
        stage.alphaArg[1] = uint8_t(ts[D3DTSS_ALPHAARG1]);
        stage.alphaArg[2] = uint8_t(ts[D3DTSS_ALPHAARG2]);
        stage.resultArg = uint8_t(ts[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT);
        // One state holds two things: the coordinate set in the low bits and the generation mode
        // in the upper half. 0x00020001 gives set 1 and mode 2, the camera space position.
        stage.texSet = uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
        stage.texGen = uint8_t(ts[D3DTSS_TEXCOORDINDEX] >> 16);
        // The low byte is the number of transformed components and PROJECTED is a flag above it,
        // so COUNT3 with PROJECTED gives 3 here and true below.
        stage.transformCount = uint8_t(ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF);
        stage.projected = (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) != 0;
        stage.bound = textureBound[i];
    }
    // The length is given because the key contains zero bytes, at which a plain C string would
    // end.
    return std::string(reinterpret_cast<const char*>(&key), sizeof key);
}

// Generates, compiles and links the program for a key that is not yet in the map. The result is
// never null; a failure shows as program 0 inside it.
GlPipeline::SProgram* GlPipeline::Build(const std::string& keyBytes, GlStateMirror& gl)
{
    auto* program = new SProgram;
    std::memcpy(&program->key, keyBytes.data(), sizeof program->key);
    GLuint vertex = Compile(GL_VERTEX_SHADER, VertexSource(program->key));
    GLuint fragment = Compile(GL_FRAGMENT_SHADER, FragmentSource(program->key));
    if (vertex && fragment) {
        GLuint linked = KV_GL(glCreateProgram)();
        KV_GL(glAttachShader)(linked, vertex);
        KV_GL(glAttachShader)(linked, fragment);
        KV_GL(glLinkProgram)(linked);
        GLint ok = 0;
        KV_GL(glGetProgramiv)(linked, GL_LINK_STATUS, &ok);
        if (ok)
            program->program = linked;
        else
            KV_GL(glDeleteProgram)(linked);
    }
    // GL keeps an attached shader alive until its program is deleted, so the linked program still
    // works after this.
    if (vertex)
        KV_GL(glDeleteShader)(vertex);
    if (fragment)
        KV_GL(glDeleteShader)(fragment);
    if (GLuint p = program->program) {
        for (uint32_t i = 0; i < U_COUNT; ++i)
            program->uniforms[i].location = KV_GL(glGetUniformLocation)(p, UNIFORM_NAMES[i]);
        // glUniform1i acts on the program in use, and switching through the mirror keeps its
        // record right. Sampler i reads texture unit i, where ApplySamplers binds stage i; that
        // does not change, so it is set once here.
        gl.UseProgram(p);
        for (uint32_t i = 0; i < TEXTURE_STAGES; ++i) {
            std::string name = "uSampler[" + std::to_string(i) + "]";
            GLint sampler = KV_GL(glGetUniformLocation)(p, name.c_str());
            if (sampler >= 0)
                KV_GL(glUniform1i)(sampler, GLint(i));
        }
    }
    // Failures are cached as well: later draws with this key fail at once instead of compiling
    // again and repeating the message.
    m_programs.emplace(keyBytes, program);
    return program;
}

// The program must already be in use. Uniforms for lighting, fog and texture matrices are sent
// only if the key says the shader reads them, and SendUniform drops those that have not changed.
void GlPipeline::LoadUniforms(SProgram& program, const GlDrawState& state)
{
    SUniformSlot* u = program.uniforms;
    const uint32_t* rs = state.renderStates;
    // Row-major matrices for row vectors have the bytes of GL's column-major
    // layout of the same transform, so they go up unchanged.
    SendUniform(u[U_WORLD], UniformShape::MATRIX4, 1, state.world->m);
    SendUniform(u[U_VIEW], UniformShape::MATRIX4, 1, state.view->m);
    SendUniform(u[U_PROJECTION], UniformShape::MATRIX4, 1, state.projection->m);
    // Clip space is 2 units wide, so 1 / width is half a pixel: 1 / 800 = 0.00125 at width 800.
    // The lower bound of 1 avoids dividing by an empty viewport.
    const float pixelShift[2] = {1.0f / float(std::max(1u, state.viewport->width)),
                                 1.0f / float(std::max(1u, state.viewport->height))};
    SendUniform(u[U_PIXEL_SHIFT], UniformShape::VECTOR2, 1, pixelShift);
    const SKey& key = program.key;
    if (key.lighting) {
        const GlDerivedTransforms& derived = *state.derived;
        SendUniform(u[U_NORMAL_MATRIX], UniformShape::MATRIX3, 1, derived.normalMatrix);
        SendUniform(u[U_EYE], UniformShape::VECTOR3, 1, derived.eye);
        if (derived.hasViewerDirection)
            SendUniform(u[U_VIEWER_DIRECTION], UniformShape::VECTOR3, 1, derived.viewerDirection);
        const Material& material = *state.material;
        // The address of r stands for four floats, so r, g, b and a must lie next to each other in
        // the colour.
        SendUniform(u[U_MATERIAL_DIFFUSE], UniformShape::VECTOR4, 1, &material.diffuse.r);
        SendUniform(u[U_MATERIAL_AMBIENT], UniformShape::VECTOR4, 1, &material.ambient.r);
        SendUniform(u[U_MATERIAL_SPECULAR], UniformShape::VECTOR4, 1, &material.specular.r);
        SendUniform(u[U_MATERIAL_EMISSIVE], UniformShape::VECTOR4, 1, &material.emissive.r);
        SendUniform(u[U_MATERIAL_POWER], UniformShape::SCALAR, 1, &material.power);
        SendColor(u[U_AMBIENT], rs[D3DRS_AMBIENT]);
        float diffuse[MAX_LIGHTS][4], specular[MAX_LIGHTS][4], ambient[MAX_LIGHTS][4], attenuation[MAX_LIGHTS][4];
        float spot[MAX_LIGHTS][4], position[MAX_LIGHTS][3], direction[MAX_LIGHTS][3];
        uint32_t count = 0;
        // The filter and limit must stay the same as in Key: count is the array index that the
        // shader's block for this light was written with.
        for (size_t i = 0; i < state.lightCount && count < MAX_LIGHTS; ++i) {
            if (!state.lights[i].enabled)
                continue;
            const Light& light = state.lights[i].light;
            std::memcpy(diffuse[count], &light.diffuse, sizeof diffuse[count]);
            std::memcpy(specular[count], &light.specular, sizeof specular[count]);
            std::memcpy(ambient[count], &light.ambient, sizeof ambient[count]);
            std::memcpy(position[count], &light.position, sizeof position[count]);
            std::memcpy(direction[count], &light.direction, sizeof direction[count]);
            float attenuationValues[4] = {light.attenuation0, light.attenuation1, light.attenuation2, light.range};
            std::memcpy(attenuation[count], attenuationValues, sizeof attenuationValues);
            // theta and phi are full cone angles, hence the halves. They go up as cosines because
            // the shader compares them with a dot product: a phi of 90 degrees gives cos 45, about
            // 0.707.
            float spotValues[4] = {std::cos(light.theta * 0.5f), std::cos(light.phi * 0.5f), light.falloff, 0.0f};
            std::memcpy(spot[count], spotValues, sizeof spotValues);
            ++count;
        }
        if (count) {
            GLsizei lights = GLsizei(count);
            SendUniform(u[U_LIGHT_DIFFUSE], UniformShape::VECTOR4, lights, diffuse[0]);
            SendUniform(u[U_LIGHT_SPECULAR], UniformShape::VECTOR4, lights, specular[0]);
            SendUniform(u[U_LIGHT_AMBIENT], UniformShape::VECTOR4, lights, ambient[0]);
            SendUniform(u[U_LIGHT_ATTENUATION], UniformShape::VECTOR4, lights, attenuation[0]);
            SendUniform(u[U_LIGHT_SPOT], UniformShape::VECTOR4, lights, spot[0]);
            SendUniform(u[U_LIGHT_POSITION], UniformShape::VECTOR3, lights, position[0]);
            SendUniform(u[U_LIGHT_DIRECTION], UniformShape::VECTOR3, lights, direction[0]);
        }
    }
    SendColor(u[U_TEXTURE_FACTOR], rs[D3DRS_TEXTUREFACTOR]);
    // The matrix belongs to the stage, not to the coordinate set it reads, so two stages can
    // transform one set differently.
    for (uint32_t i = 0; i < key.stageCount; ++i)
        if (key.stages[i].transformCount)
            SendUniform(u[U_TEXTURE_MATRIX0 + i], UniformShape::MATRIX4, 1, state.textureTransforms[i].m);
    if (key.fogMode) {
        SendColor(u[U_FOG_COLOR], rs[D3DRS_FOGCOLOR]);
        const float fog[4] = {BitsFloat(rs[D3DRS_FOGSTART]), BitsFloat(rs[D3DRS_FOGEND]),
                              BitsFloat(rs[D3DRS_FOGDENSITY]), 0.0f};
        SendUniform(u[U_FOG], UniformShape::VECTOR4, 1, fog);
    }
    // Stays on the 0..255 scale, since the shader brings alpha to that scale before comparing.
    const float alphaReference = float(rs[D3DRS_ALPHAREF] & 0xFF);
    SendUniform(u[U_ALPHA_REFERENCE], UniformShape::SCALAR, 1, &alphaReference);
    const float point[4] = {BitsFloat(rs[D3DRS_POINTSIZE]), BitsFloat(rs[D3DRS_POINTSIZE_MIN]),
                            BitsFloat(rs[D3DRS_POINTSIZE_MAX]), 0.0f};
    SendUniform(u[U_POINT], UniformShape::VECTOR4, 1, point);
    // The viewport height rides in the fourth component, where the shader's point scaling expects
    // it.
    const float pointScale[4] = {BitsFloat(rs[D3DRS_POINTSCALE_A]), BitsFloat(rs[D3DRS_POINTSCALE_B]),
                                 BitsFloat(rs[D3DRS_POINTSCALE_C]), float(state.viewport->height)};
    SendUniform(u[U_POINT_SCALE], UniformShape::VECTOR4, 1, pointScale);
}

bool GlPipeline::Use(const GlDrawState& state, const GlVertexDeclaration& declaration,
                     const bool textureBound[TEXTURE_STAGES], GlStateMirror& gl)
{
    // Draws in a row mostly share their states: the last program is kept
    // without a search while the key stays the same.
    std::string key = Key(state, declaration, textureBound);
    // The key is moved into m_key last, because both the search and Build still need it. After
    // this m_current is not null, even for a program that failed to build.
    if (!m_current || key != m_key) {
        auto found = m_programs.find(key);
        m_current = found != m_programs.end() ? found->second : Build(key, gl);
        m_key = std::move(key);
    }
    if (!m_current->program)
        return false;
    gl.UseProgram(m_current->program);
    LoadUniforms(*m_current, state);
    return true;
}

} // namespace kv::gfx9
