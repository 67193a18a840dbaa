// Members of the math types that belong to the library's interface though
// the game calls none of them: vector and matrix arithmetic, rotations of
// every axis and the 3 x 4 rotation block.

#include <cmath>

#include "engine/base/math.h"

namespace kv {
namespace {

// Adds, scales, turns, transposes and inverts the matrices in place or into an output argument.
// Every rotation here starts from an axis number and an angle in degrees: the axis picks a pair
// and a sine sign from one constant table, and a mixer then combines two columns (rotation on the
// right) or two rows (rotation on the left) of the raw float array. Row count and width are
// parameters, so one pair of helpers serves the 4 x 4, 3 x 4 and 3 x 3 layouts. The in-place sums
// and products call the static forms with this object as both input and output, which those forms
// must tolerate.
struct SCosSin {
    float c, s;
};

SCosSin Turn(float degrees)
{
    // No float is exactly a quarter turn in radians, so 90 degrees gives a cosine close to 0 but
    // not 0, and repeated turns gather rounding error.
    const float angle = degrees * ONE_DEGREE;
    return {std::cos(angle), std::sin(angle)};
}

// Columns a and b of every row of a row-major matrix of the given row
// count and width, mixed as (a, b) x [[c, s], [-s, c]]: the product with a
// rotation on the right.
void MixColumns(float* m, uint32_t rows, uint32_t width, uint32_t a, uint32_t b, float c, float s)
{
    for (uint32_t row = 0; row < rows; ++row) {
        float& first = m[row * width + a];
        float& second = m[row * width + b];
        // Both old values are saved because first and second refer into the matrix: the second
        // formula would otherwise read the new first. With c = 0 and s = 1 the pair (1, 0) becomes
        // (0, 1).
        const float oldFirst = first, oldSecond = second;
        first = oldFirst * c - oldSecond * s;
        second = oldFirst * s + oldSecond * c;
    }
}

// Rows a and b, all width elements, mixed as [[c, s], [-s, c]] x (a, b):
// the product with a rotation on the left.
void MixRows(float* m, uint32_t width, uint32_t a, uint32_t b, float c, float s)
{
    // The whole width is mixed, so in a 3 x 4 block the fourth column changes along with the
    // rotation part.
    for (uint32_t column = 0; column < width; ++column) {
        float& first = m[a * width + column];
        float& second = m[b * width + column];
        const float oldFirst = first, oldSecond = second;
        first = c * oldFirst + s * oldSecond;
        second = c * oldSecond - s * oldFirst;
    }
}

// The pair of columns (or rows) a rotation about each axis mixes, and the
// sign of its sine in the pattern above.
struct SAxisPair {
    uint32_t a, b;
    float sign;
};
// Indexed by axis: 0 for X, 1 for Y, 2 for Z. A turn about Y carries Z towards X, against the
// order of the pair (0, 2), hence its negative sine. At 90 degrees s is -1, and the row (0, 0, 1)
// becomes (1, 0, 0).
constexpr SAxisPair AXIS_PAIRS[3] = {{1, 2, 1.0f}, {0, 2, -1.0f}, {0, 1, 1.0f}};

// m = m x rotation; nothing for exactly 0.
void TurnColumns(float* m, uint32_t rows, uint32_t width, int axis, float degrees)
{
    // An exact test, so a zero angle leaves the elements bit for bit as they were; 360 degrees
    // still goes through the mixing and its rounding.
    if (degrees == 0.0f)
        return;
    const SCosSin t = Turn(degrees);
    const SAxisPair& pair = AXIS_PAIRS[axis];
    MixColumns(m, rows, width, pair.a, pair.b, t.c, pair.sign * t.s);
}

// m = rotation x m; nothing for exactly 0.
void TurnRows(float* m, uint32_t width, int axis, float degrees)
{
    if (degrees == 0.0f)
        return;
    const SCosSin t = Turn(degrees);
    const SAxisPair& pair = AXIS_PAIRS[axis];
    MixRows(m, width, pair.a, pair.b, t.c, pair.sign * t.s);
}

void NormalizeThree(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Avoids dividing by zero; the vector is also left alone when its components are so small that
    // their squares underflow to 0.
    if (length == 0.0f)
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= length;
}

} // namespace

void CVector3::Add(CVector3& out, const CVector3& other) const
{
    out = *this + other;
}

void CVector3::Subtract(CVector3& out, const CVector3& other) const
{
    out = *this - other;
}

void CVector3::Cross(CVector3& out, const CVector3& other) const
{
    // The kv:: prefix is needed: inside the class the plain name finds this member, not the free
    // function.
    out = kv::Cross(*this, other);
}

float CosRadians(float angle)
{
    return std::cos(angle);
}
float SinRadians(float angle)
{
    return std::sin(angle);
}
float CosDegrees(float degrees)
{
    return std::cos(degrees * ONE_DEGREE);
}
float SinDegrees(float degrees)
{
    return std::sin(degrees * ONE_DEGREE);
}

void CMatrix4::NormalizeRow(uint32_t row)
{
    // A row number out of range is ignored. Row 3 is accepted and scales the translation itself to
    // length 1.
    if (row < 4)
        NormalizeThree(&m[row * 4]);
}

void CMatrix4::NormalizeRows()
{
    for (uint32_t row = 0; row < 3; ++row)
        NormalizeRow(row);
}

void CMatrix4::AddTranslation(const CVector3& v)
{
    m[12] += v.x;
    m[13] += v.y;
    m[14] += v.z;
}

// Adds v times rows 0 to 2 to row 3, the same as a translation multiplied on the left. If row 0 is
// (0, 2, 0), v = (3, 0, 0) moves the translation by (0, 6, 0). The loop writes only row 3 and
// reads only the rows above it, so no copy is needed.
void CMatrix4::TranslateLocal(const CVector3& v)
{
    for (uint32_t column = 0; column < 4; ++column)
        m[12 + column] += v.x * m[column] + v.y * m[4 + column] + v.z * m[8 + column];
}

// With row vectors a rotation about X is [[1, 0, 0], [0, c, s], [0, -s, c]];
// on the right it mixes the two other columns of every row.
void CMatrix4::RotateX(float degrees)
{
    // All four rows are passed, so the translation is turned about the origin as well.
    TurnColumns(m, 4, 4, 0, degrees);
}

void CMatrix4::RotateY(float degrees)
{
    TurnColumns(m, 4, 4, 1, degrees);
}

void CMatrix4::RotateZ(float degrees)
{
    TurnColumns(m, 4, 4, 2, degrees);
}

void CMatrix4::RotateXYZ(float x, float y, float z)
{
    RotateX(x);
    RotateY(y);
    RotateZ(z);
}

void CMatrix4::Scale(const CVector3& s, bool includeTranslation)
{
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)
        return;
    // Scaling by column acts after the matrix, unlike ScaleRows. With s.x = 2, an m[12] of 5 stays
    // 5 by default and becomes 10 with includeTranslation.
    const uint32_t rows = includeTranslation ? 4 : 3;
    for (uint32_t row = 0; row < rows; ++row) {
        m[row * 4] *= s.x;
        m[row * 4 + 1] *= s.y;
        m[row * 4 + 2] *= s.z;
    }
}

void CMatrix4::SetColumn(uint32_t column, const CVector3& v)
{
    m[column] = v.x;
    m[column + 4] = v.y;
    m[column + 8] = v.z;
}

void CMatrix4::AddInPlace(const CMatrix4& other)
{
    Add(*this, *this, other);
}

void CMatrix4::SubtractInPlace(const CMatrix4& other)
{
    Subtract(*this, *this, other);
}

// Works element by element, so out may be a or b. The fourth column takes part: two matrices with
// 1 in m[15] give 2 there.
void CMatrix4::Add(CMatrix4& out, const CMatrix4& a, const CMatrix4& b)
{
    for (int i = 0; i < 16; ++i)
        out.m[i] = a.m[i] + b.m[i];
}

void CMatrix4::Subtract(CMatrix4& out, const CMatrix4& a, const CMatrix4& b)
{
    for (int i = 0; i < 16; ++i)
        out.m[i] = a.m[i] - b.m[i];
}

CMatrix4 CMatrix4::Translation(const CVector3& v)
{
    CMatrix4 result;
    result.SetTranslation(v);
    return result;
}

CMatrix4 CMatrix4::Scaling(const CVector3& v)
{
    CMatrix4 result;
    result.m[0] = v.x;
    result.m[5] = v.y;
    result.m[10] = v.z;
    return result;
}

void CMatrix4::Transpose(CMatrix4& out) const
{
    // Built apart so that out may be this matrix; writing directly would overwrite element 4 with
    // element 1 before it was read.
    CMatrix4 result(false);
    for (uint32_t row = 0; row < 4; ++row)
        for (uint32_t column = 0; column < 4; ++column)
            result.m[column * 4 + row] = m[row * 4 + column];
    out = result;
}

void CMatrix4::MultiplyInPlace(const CMatrix4& other)
{
    // Multiply computes its third argument times its second, so other goes first to obtain this x
    // other; swapping them reverses the order of the transforms.
    Multiply(*this, other, *this);
}

void CMatrix34::SetIdentity()
{
    for (float& element : m)
        element = 0.0f;
    // The diagonal of a block four floats wide: each step is one row plus one column, 5 elements.
    m[0] = m[5] = m[10] = 1.0f;
}

void CMatrix34::RotateX(float degrees)
{
    TurnRows(m, 4, 0, degrees);
}

void CMatrix34::RotateY(float degrees)
{
    TurnRows(m, 4, 1, degrees);
}

void CMatrix34::RotateZ(float degrees)
{
    TurnRows(m, 4, 2, degrees);
}

// Each call multiplies on the left, so the result is Rz x Ry x Rx x the old block.
void CMatrix34::RotateXYZ(float x, float y, float z)
{
    RotateX(x);
    RotateY(y);
    RotateZ(z);
}

void CMatrix3::NormalizeRow(uint32_t row)
{
    if (row < 3)
        NormalizeThree(&m[row * 3]);
}

void CMatrix3::FromQuaternion(const CQuaternion& q)
{
    const float lengthSquared = q.LengthSquared();
    // Dividing by the squared length removes the need for a unit quaternion: doubling q makes the
    // products four times larger and s four times smaller. For the zero quaternion s = 0 leaves
    // just the ones on the diagonal.
    const float s = lengthSquared == 0.0f ? 0.0f : 2.0f / lengthSquared;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float rows[9] = {1 - s * (y * y + z * z), s * (x * y - z * w),     s * (x * z + y * w),
                           s * (x * y + z * w),     1 - s * (x * x + z * z), s * (y * z - x * w),
                           s * (x * z - y * w),     s * (y * z + x * w),     1 - s * (x * x + y * y)};
    for (int i = 0; i < 9; ++i)
        m[i] = rows[i];
}

void CMatrix3::RotateX(float degrees)
{
    TurnRows(m, 3, 0, degrees);
}

void CMatrix3::RotateY(float degrees)
{
    TurnRows(m, 3, 1, degrees);
}

void CMatrix3::RotateXYZ(float x, float y, float z)
{
    RotateX(x);
    RotateY(y);
    RotateZ(z);
}

void CMatrix3::PostRotateX(float degrees)
{
    TurnColumns(m, 3, 3, 0, degrees);
}

void CMatrix3::PostRotateY(float degrees)
{
    TurnColumns(m, 3, 3, 1, degrees);
}

void CMatrix3::PostRotateZ(float degrees)
{
    TurnColumns(m, 3, 3, 2, degrees);
}

// Each call multiplies on the right, giving this x Rx x Ry x Rz, so a row vector meets the X turn
// first.
void CMatrix3::PostRotateXYZ(float x, float y, float z)
{
    PostRotateX(x);
    PostRotateY(y);
    PostRotateZ(z);
}

// The row must be below 3; unlike NormalizeRow, this does not check it.
void CMatrix3::SetRow(uint32_t row, const CVector3& v)
{
    m[row * 3] = v.x;
    m[row * 3 + 1] = v.y;
    m[row * 3 + 2] = v.z;
}

void CMatrix3::SetColumn(uint32_t column, const CVector3& v)
{
    m[column] = v.x;
    m[column + 3] = v.y;
    m[column + 6] = v.z;
}

void CMatrix3::AddInPlace(const CMatrix3& other)
{
    Add(*this, *this, other);
}

void CMatrix3::SubtractInPlace(const CMatrix3& other)
{
    Subtract(*this, *this, other);
}

void CMatrix3::Add(CMatrix3& out, const CMatrix3& a, const CMatrix3& b)
{
    for (int i = 0; i < 9; ++i)
        out.m[i] = a.m[i] + b.m[i];
}

void CMatrix3::Subtract(CMatrix3& out, const CMatrix3& a, const CMatrix3& b)
{
    for (int i = 0; i < 9; ++i)
        out.m[i] = a.m[i] - b.m[i];
}

void CMatrix3::Multiply(CMatrix3& out, const CMatrix3& a, const CMatrix3& b)
{
    // Collected separately because each sum needs a whole row of b and column of a, which out may
    // share.
    CMatrix3 product(false);
    for (uint32_t i = 0; i < 3; ++i)
        for (uint32_t j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < 3; ++k)
                sum += b.m[i * 3 + k] * a.m[k * 3 + j];
            product.m[i * 3 + j] = sum;
        }
    out = product;
}

void CMatrix3::MultiplyInPlace(const CMatrix3& other)
{
    Multiply(*this, other, *this);
}

void CMatrix3::Transpose(CMatrix3& out) const
{
    CMatrix3 result(false);
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column)
            result.m[column * 3 + row] = m[row * 3 + column];
    out = result;
}

void CMatrix3::Inverse(CMatrix3& out, const CMatrix3& source)
{
    // The 3 x 3 block of the affine inverse, without a translation.
    CMatrix4 wide;
    // Only the block is filled; wide keeps the rest of the identity, so its translation is zero
    // and has no part in the result. The source is fully copied before out is written, so they may
    // be the same matrix.
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column)
            wide.m[row * 4 + column] = source.m[row * 3 + column];
    CMatrix4 inverse(false);
    CMatrix4::AffineInverse(inverse, wide);
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 3; ++column)
            out.m[row * 3 + column] = inverse.m[row * 4 + column];
}

} // namespace kv
