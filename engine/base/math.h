#pragma once
// The engine's value types for 3D work: plain records of 32-bit floats,
// copied by value. Angles are in degrees. Matrices are row-major for row
// vectors: a point is multiplied on the left and the translation sits in
// elements 12 to 14.

#include <cstdint>

namespace kv {

// Half a degree and one degree in radians, as single-precision constants.
constexpr float HALF_DEGREE = 0.008726646f;
constexpr float ONE_DEGREE = 0.017453292f;

struct CVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CVector3() = default;
    constexpr CVector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    // Scales this vector to unit length and copies it to out; a vector of
    // length exactly 0 becomes (1, 0, 0).
    void Normalize(CVector3& out);
    float Length() const;
};
static_assert(sizeof(CVector3) == 12);

constexpr CVector3 operator+(const CVector3& a, const CVector3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr CVector3 operator-(const CVector3& a, const CVector3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr CVector3 operator*(const CVector3& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
constexpr bool operator==(const CVector3& a, const CVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
constexpr float Dot(const CVector3& a, const CVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr CVector3 Cross(const CVector3& a, const CVector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Normalize on a copy.
CVector3 Normalized(CVector3 v);

class CMatrix4;

struct CQuaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr CQuaternion() = default;
    constexpr CQuaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    // The rotation part of the matrix.
    explicit CQuaternion(const CMatrix4& matrix);

    void SetIdentity() { *this = CQuaternion(); }
    // out = this × other (Hamilton product, this on the left); returns out.
    CQuaternion& Multiply(CQuaternion& out, const CQuaternion& other) const;
    // this = this × rotation about the axis.
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);
    // this = rotation about X × this.
    void PreRotateX(float degrees);
    float LengthSquared() const { return x * x + y * y + z * z + w * w; }
    // q × (v, 0) × conjugate(q): the vector turned by a unit quaternion.
    CVector3 Rotate(const CVector3& v) const;
};
static_assert(sizeof(CQuaternion) == 16);

class CMatrix4 {
public:
    float m[16];

    explicit CMatrix4(bool identity = true);
    explicit CMatrix4(const CQuaternion& rotation);

    CMatrix4& SetZero();
    CMatrix4& SetIdentity();
    float* ElementAt(uint32_t row, uint32_t column) { return &m[row * 4 + column]; }
    float GetElement(uint32_t row, uint32_t column) const { return m[row * 4 + column]; }
    // The first three elements of the row; the fourth keeps its value.
    void SetRow(uint32_t row, float a, float b, float c);
    void Copy(const CMatrix4& source);
    void SetTranslation(const CVector3& translation);
    CVector3 GetTranslation() const { return {m[12], m[13], m[14]}; }
    // Scaling applied before the matrix: rows 0 to 2 times s.x, s.y, s.z.
    void ScaleRows(const CVector3& s);
    // p × M with translation; the fourth column is ignored.
    CVector3 TransformPoint(const CVector3& p) const;
    // out = b × a: transforms by b first, then by a. out may be a or b.
    static void Multiply(CMatrix4& out, const CMatrix4& a, const CMatrix4& b);
    // The inverse of an affine matrix; the identity for a singular block.
    static void AffineInverse(CMatrix4& out, const CMatrix4& source);
    // World matrix of an object at position whose Z axis points at target.
    CMatrix4& SetObjectLookAt(const CVector3& position, const CVector3& target, const CVector3& up);
    CMatrix4& SetObjectFacing(const CVector3& position, const CVector3& direction, const CVector3& up);
    // Left-handed perspective projection.
    CMatrix4& SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane);
};
static_assert(sizeof(CMatrix4) == 64);

// Left-handed view matrix.
CMatrix4& MatrixLookAt(CMatrix4& matrix, const CVector3& eye, const CVector3& target, const CVector3& up);

// Used for the 2D rotation of text.
class CMatrix3 {
public:
    float m[9];

    explicit CMatrix3(bool identity = true);

    CMatrix3& SetZero();
    CMatrix3& SetIdentity();
    float GetElement(uint32_t row, uint32_t column) const { return m[row * 3 + column]; }
    // this = Rz × this; nothing for exactly 0.
    void RotateZ(float degrees);
    // v × M; components below 1e-8 in magnitude become 0.
    CVector3 TransformVector(const CVector3& v) const;
};
static_assert(sizeof(CMatrix3) == 36);

struct COrientedBox {
    CVector3 centre;
    float halfExtents[3] = {0.0f, 0.0f, 0.0f};
    CVector3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

    COrientedBox() = default;
    COrientedBox(const CVector3& minCorner, const CVector3& maxCorner);

    // Whether the point's offset from the centre, projected on each axis, is
    // not longer than that axis's half extent.
    bool ContainsPoint(const CVector3& p) const;
    // Rotates and moves the centre (it is not scaled), rotates the axes and
    // scales the half extents.
    void Transform(const CQuaternion& orientation, const CVector3& position, const CVector3& scaling);
};
static_assert(sizeof(COrientedBox) == 60);

// Each channel becomes c × 255 + 0.5 truncated, held to 0 to 255 first (NaN
// gives 0).
void ColorToBytes(const float rgb[3], uint8_t& r, uint8_t& g, uint8_t& b);
uint8_t ColorChannelToByte(float c);
// The alpha byte of the 2D drawing: alpha × 255 truncated toward zero; a
// result above 255 or below 0 gives 255 (an unsigned comparison of the
// 32-bit result, which the 2D batch's colours rely on), and so does NaN.
uint8_t AlphaToByte(float alpha);

} // namespace kv
