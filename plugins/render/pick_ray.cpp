// The screen-to-world ray, as D3DXVec3Unproject computes it.

#include "plugins/render/drawcore.h"

namespace kv::render {

namespace {

// The general inverse by cofactors; false for a singular matrix.
bool Invert(const float (&m)[16], float (&out)[16])
{
    float inverse[16];
    inverse[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
                 m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inverse[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
                 m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inverse[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
                 m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inverse[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
                  m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inverse[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
                 m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inverse[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
                 m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inverse[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
                 m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inverse[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
                  m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inverse[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
                 m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inverse[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
                 m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inverse[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
                  m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inverse[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
                  m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inverse[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
                 m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inverse[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
                 m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inverse[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
                  m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inverse[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
                  m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    float determinant = m[0] * inverse[0] + m[1] * inverse[4] + m[2] * inverse[8] + m[3] * inverse[12];
    if (determinant == 0.0f)
        return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inverse[i] / determinant;
    return true;
}

// A screen point (pixels, depth 0 to 1) back through the viewport and the
// inverse of view × projection; the world matrix is the identity.
CVector3 Unproject(float x, float y, float z, float width, float height, const float (&inverse)[16])
{
    const float clip[4] = {x * 2.0f / width - 1.0f, 1.0f - y * 2.0f / height, z, 1.0f};
    float result[4];
    for (int column = 0; column < 4; ++column)
        result[column] = clip[0] * inverse[column] + clip[1] * inverse[4 + column] + clip[2] * inverse[8 + column] +
                         clip[3] * inverse[12 + column];
    float w = result[3] != 0.0f ? result[3] : 1.0f;
    return {result[0] / w, result[1] / w, result[2] / w};
}

} // namespace

int32_t Drawcore::PickRay(uint32_t x, uint32_t y, SRay* ray, float originX, float originY, float originZ)
{
    CMatrix4 viewProjection;
    CMatrix4::Multiply(viewProjection, m_states.matrices[TRANSFORM_PROJECTION], m_states.matrices[TRANSFORM_VIEW]);
    float inverse[16];
    // A singular view or projection unprojects through the identity.
    if (!Invert(viewProjection.m, inverse))
        for (int i = 0; i < 16; ++i)
            inverse[i] = i % 5 == 0 ? 1.0f : 0.0f;
    const float width = float(m_width ? m_width : 1), height = float(m_height ? m_height : 1);
    CVector3 nearPoint = Unproject(float(x), float(y), 0.0f, width, height, inverse);
    CVector3 farPoint = Unproject(float(x), float(y), 1.0f, width, height, inverse);
    CVector3 direction = farPoint - nearPoint;
    direction.Normalize(direction);
    ray->origin[0] = originX;
    ray->origin[1] = originY;
    ray->origin[2] = originZ;
    ray->direction[0] = direction.x;
    ray->direction[1] = direction.y;
    ray->direction[2] = direction.z;
    return 1;
}

} // namespace kv::render
