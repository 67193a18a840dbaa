/*
 * Draws a scene with plain OpenGL calls in a hidden window. Open creates the window, the context
 * and all that stays constant between frames: two programs, their uniforms, the textures, a buffer
 * per mesh and one stream buffer with a slot per batch. Frame then draws the opaque lit meshes
 * with depth testing and paints the batches over them in list order, uploading their vertices
 * first. The state keeps a pointer to the scene and lists parallel to the scene's, so the scene
 * must outlive the peer and keep its lists unchanged. Frame needs an Open that returned true, with
 * that context still current on the calling thread.
 */
#include "platform/gfx9/bench/plain_gl_peer.h"

// Has to come before glext.h, which declares the newer GL functions only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kv::gfx9::bench {
namespace {

// Lights each vertex in the space of aPosition, as there is no world matrix. Beyond uRange the
// light adds nothing; within it the attenuation divides, so (0, 1, 0) at distance 2 gives 1/2. A
// vertex exactly at the light takes a fixed direction to avoid dividing by zero. The matrices give
// depth from 0 to w, and the last step stretches it to GL's -w to w: 0 becomes -w and w stays w.
const char* const LIT_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProjection;
uniform vec3 uLightPosition, uLightDiffuse, uAttenuation, uAmbient;
uniform float uRange;
out vec3 vColor;
out vec2 vUv;
void main() {
  vec3 d = uLightPosition - aPosition;
  float dist = length(d);
  vec3 l = dist > 0.0 ? d / dist : vec3(0.0, 0.0, 1.0);
  float scale = dist > uRange ? 0.0 : 1.0 / (uAttenuation.x + uAttenuation.y * dist + uAttenuation.z * dist * dist);
  vColor = clamp(uAmbient + 0.5 * uLightDiffuse * max(dot(aNormal, l), 0.0) * scale, 0.0, 1.0);
  vUv = aUv;
  vec4 clip = uViewProjection * vec4(aPosition, 1.0);
  clip.z = 2.0 * clip.z - clip.w;
  gl_Position = clip;
}
)";

// No code sets uTexture, so it keeps GL's initial value 0, the texture unit that the plain
// glBindTexture calls use. Lighting leaves the texture's alpha alone.
const char* const LIT_FRAGMENT = R"(#version 330 core
in vec3 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vec4(vColor, 1.0); }
)";

// Positions arrive already projected, so w is 1 and only depth is converted from 0..1 to -1..1;
// 0.5 becomes 0.
const char* const FLAT_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
out vec4 vColor;
out vec2 vUv;
void main() {
  vColor = aColor;
  vUv = aUv;
  gl_Position = vec4(aPosition.xy, 2.0 * aPosition.z - 1.0, 1.0);
}
)";

const char* const FLAT_FRAGMENT = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTexture;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Returns 0 on failure. Compile status is not read separately, because a shader that did not
// compile makes the link fail.
GLuint Program(const char* vertexText, const char* fragmentText)
{
    GLuint program = glCreateProgram();
    for (auto [kind, text] : {std::pair{GL_VERTEX_SHADER, vertexText}, std::pair{GL_FRAGMENT_SHADER, fragmentText}}) {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        // An attached shader is only marked here; GL frees it when the program is deleted.
        glDeleteShader(shader);
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::fprintf(stderr, "plain GL peer: program does not link\n");
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Row-major product a times b; with row vectors a is applied first. The product must not overlap
// an input, since entries are written while both are still being read.
void Multiply(const float* a, const float* b, float* product)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            product[row * 4 + column] = sum;
        }
}

// One byte of a 0xAARRGGBB colour as 0 to 1. Shift 16 is red, 8 green, 0 blue and 24 alpha, so
// 0xFF800000 at 16 gives 128/255, about 0.5.
float Channel(uint32_t argb, int shift) { return float((argb >> shift) & 0xFF) / 255.0f; }

} // namespace

struct PlainGlPeer::SState {
    const SPeerScene* scene = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint litProgram = 0, flatProgram = 0;
    GLint viewProjection = -1;
    std::vector<GLuint> textures;
    std::vector<GLuint> meshBuffers, meshArrays;
    GLuint streamBuffer = 0, streamArray = 0;
    // The byte where each batch starts in the stream buffer, by batch index.
    std::vector<uint32_t> batchOffsets;

    // Also cleans up after an Open that failed halfway: GL names exist only with a context, and GL
    // ignores deleting name 0. The objects go before the context and the context before its
    // window. The last call pairs with the successful SDL_InitSubSystem that precedes every
    // SState.
    ~SState()
    {
        if (context) {
            glDeleteProgram(litProgram);
            glDeleteProgram(flatProgram);
            glDeleteTextures(GLsizei(textures.size()), textures.data());
            glDeleteBuffers(GLsizei(meshBuffers.size()), meshBuffers.data());
            glDeleteVertexArrays(GLsizei(meshArrays.size()), meshArrays.data());
            glDeleteBuffers(1, &streamBuffer);
            glDeleteVertexArrays(1, &streamArray);
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// Defaulted here, where SState is complete, because unique_ptr needs the full type to delete it.
PlainGlPeer::PlainGlPeer() = default;
PlainGlPeer::~PlainGlPeer() = default;

bool PlainGlPeer::Open(const SPeerScene& scene)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    m_state = std::make_unique<SState>();
    SState& s = *m_state;
    s.scene = &scene;
    // SDL picks the window's pixel format from these attributes, so they must be set before the
    // window is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    s.window = SDL_CreateWindow("plain GL peer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(scene.width),
                                int(scene.height), SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    s.context = s.window ? SDL_GL_CreateContext(s.window) : nullptr;
    if (!s.context)
        return false;
    // Swaps do not wait for the display's refresh, which would otherwise set the frame time.
    SDL_GL_SetSwapInterval(0);

    s.litProgram = Program(LIT_VERTEX, LIT_FRAGMENT);
    s.flatProgram = Program(FLAT_VERTEX, FLAT_FRAGMENT);
    if (!s.litProgram || !s.flatProgram)
        return false;
    // glUniform calls write to the program in use, so it must be bound before the values below are
    // set.
    glUseProgram(s.litProgram);
    float viewProjection[16];
    Multiply(scene.view, scene.projection, viewProjection);
    s.viewProjection = glGetUniformLocation(s.litProgram, "uViewProjection");
    // No transpose is needed: a row-major matrix for row vectors has the same memory layout as
    // GL's column-major matrix for column vectors.
    glUniformMatrix4fv(s.viewProjection, 1, GL_FALSE, viewProjection);
    glUniform3fv(glGetUniformLocation(s.litProgram, "uLightPosition"), 1, scene.lightPosition);
    glUniform3fv(glGetUniformLocation(s.litProgram, "uLightDiffuse"), 1, scene.lightDiffuse);
    glUniform3fv(glGetUniformLocation(s.litProgram, "uAttenuation"), 1, scene.lightAttenuation);
    glUniform3f(glGetUniformLocation(s.litProgram, "uAmbient"), Channel(scene.ambient, 16),
                Channel(scene.ambient, 8), Channel(scene.ambient, 0));
    glUniform1f(glGetUniformLocation(s.litProgram, "uRange"), scene.lightRange);

    for (const SPeerTexture& texture : scene.textures) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (texture.dxt1)
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GLsizei(texture.width),
                                   GLsizei(texture.height), 0, GLsizei(texture.bytes.size()), texture.bytes.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(texture.width), GLsizei(texture.height), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, texture.bytes.data());
        // Only level 0 is uploaded. GL's default minifying filter expects mipmaps and would treat
        // the texture as incomplete, so neither filter here names them.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        GLint filter = texture.linear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        s.textures.push_back(name);
    }

    for (const SPeerMesh& mesh : scene.meshes) {
        GLuint array = 0, buffer = 0;
        glGenVertexArrays(1, &array);
        glBindVertexArray(array);
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.bytes), mesh.vertices, GL_STATIC_DRAW);
        // Each pointer call records the buffer bound at that moment in the bound vertex array, so
        // both are bound first. The 32 bytes are position at 0, normal at 12 and texture
        // coordinates at 24.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<const void*>(24));
        for (GLuint slot : {0u, 1u, 2u})
            glEnableVertexAttribArray(slot);
        s.meshArrays.push_back(array);
        s.meshBuffers.push_back(buffer);
    }

    // Batches lie end to end: sizes of 144 and 288 bytes start at 0 and 144 and need 432 in all.
    uint32_t streamBytes = 0;
    for (const SPeerBatch& batch : scene.batches) {
        s.batchOffsets.push_back(streamBytes);
        streamBytes += batch.bytes;
    }
    glGenVertexArrays(1, &s.streamArray);
    glBindVertexArray(s.streamArray);
    glGenBuffers(1, &s.streamBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, s.streamBuffer);
    // Reserves room that Frame fills, at least one 24-byte vertex even when the scene has no
    // batches.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(std::max(streamBytes, 24u)), nullptr, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
    // GL_BGRA as the size reorders the little-endian bytes of 0xAARRGGBB (B, G, R, A) into red,
    // green, blue, alpha; GL requires normalised bytes with it.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 24, reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(16));
    for (GLuint slot : {0u, 1u, 2u})
        glEnableVertexAttribArray(slot);

    glFrontFace(GL_CW);
    glDepthFunc(GL_LEQUAL);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, GLsizei(scene.width), GLsizei(scene.height));
    glClearColor(Channel(scene.clearColor, 16), Channel(scene.clearColor, 8), Channel(scene.clearColor, 0),
                 Channel(scene.clearColor, 24));
    // GL keeps an error until it is read, so this one check also catches a failure in the earlier
    // setup, such as a texture format the driver refuses.
    return glGetError() == GL_NO_ERROR;
}

void PlainGlPeer::Frame()
{
    SState& s = *m_state;
    const SPeerScene& scene = *s.scene;
    // glClear obeys the depth mask, which the batches of the previous frame left off; without this
    // the old depth values would survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!scene.meshes.empty()) {
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(s.litProgram);
        // Skips binding a texture twice in a row. It starts at 0 each frame because the batches
        // leave their own texture bound.
        GLuint bound = 0;
        for (size_t i = 0; i < scene.meshes.size(); ++i) {
            GLuint texture = s.textures[scene.meshes[i].texture];
            if (texture != bound)
                glBindTexture(GL_TEXTURE_2D, bound = texture);
            glBindVertexArray(s.meshArrays[i]);
            glDrawArrays(GL_TRIANGLES, 0, GLsizei(scene.meshes[i].bytes / 32));
        }
    }
    if (!scene.batches.empty()) {
        // Batches neither test nor write depth, so list order alone decides which one ends up on
        // top.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glUseProgram(s.flatProgram);
        glBindVertexArray(s.streamArray);
        // The array-buffer binding is not part of the vertex array, and glBufferSubData below
        // writes to whatever is bound there.
        glBindBuffer(GL_ARRAY_BUFFER, s.streamBuffer);
        for (size_t i = 0; i < scene.batches.size(); ++i) {
            const SPeerBatch& batch = scene.batches[i];
            if (batch.blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glBindTexture(GL_TEXTURE_2D, s.textures[batch.texture]);
            // Each batch writes only its own slot, so no upload overwrites vertices an earlier
            // draw of this frame uses. The draw counts in vertices: byte offset 144 is first
            // vertex 6, so batch sizes must be multiples of 24.
            glBufferSubData(GL_ARRAY_BUFFER, GLintptr(s.batchOffsets[i]), GLsizeiptr(batch.bytes), batch.vertices);
            glDrawArrays(GL_TRIANGLES, GLint(s.batchOffsets[i] / 24), GLsizei(batch.bytes / 24));
        }
    }
    SDL_GL_SwapWindow(s.window);
    // Submits any commands still queued, whatever the swap of a hidden window does.
    glFlush();
}

} // namespace kv::gfx9::bench
