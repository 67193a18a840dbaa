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

    void Clear() { x = y = z = 0.0f; }
    void Set(float ax, float ay, float az) { x = ax, y = ay, z = az; }
    void Copy(const CVector3& other) { *this = other; }
    // out = this + other, out = this - other; out may be this.
    void Add(CVector3& out, const CVector3& other) const;
    void Subtract(CVector3& out, const CVector3& other) const;
    float Dot(const CVector3& other) const { return x * other.x + y * other.y + z * other.z; }
    // out = this x other; out may be this.
    void Cross(CVector3& out, const CVector3& other) const;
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

float CosRadians(float angle);
float SinRadians(float angle);
float CosDegrees(float degrees);
float SinDegrees(float degrees);

// A pair of 32-bit words.
struct SPair32 {
    int32_t first = 0;
    int32_t second = 0;

    void Clear() { first = second = 0; }
    void Copy(const SPair32& other) { *this = other; }
    // The arguments come second first.
    void Set(int32_t secondValue, int32_t firstValue) { second = secondValue, first = firstValue; }
};

// A rectangle of four words, cleared.
struct SRect32 {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Six words, cleared or set.
struct SSixWords {
    int32_t values[6] = {0, 0, 0, 0, 0, 0};

    SSixWords() = default;
    SSixWords(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) : values{a, b, c, d, e, f} {}
};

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

    // The first three elements of a row (or of rows 0 to 2) scaled to length
    // 1; a row of length 0 is left.
    void NormalizeRow(uint32_t row);
    void NormalizeRows();
    void ClearTranslation() { m[12] = m[13] = m[14] = 0.0f; }
    void AddTranslation(const CVector3& v);
    // Moves by v along the matrix's own axes (rows 0 to 2), the fourth column too.
    void TranslateLocal(const CVector3& v);
    // this = this x rotation about the axis; nothing for exactly 0.
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);
    // X, then Y, then Z.
    void RotateXYZ(float x, float y, float z);
    // The first three elements of rows 0 to 2 (and row 3 with includeTranslation)
    // times s.x, s.y, s.z by column; nothing for (1, 1, 1).
    void Scale(const CVector3& s, bool includeTranslation = false);
    CVector3 GetRow(uint32_t row) const { return {m[row * 4], m[row * 4 + 1], m[row * 4 + 2]}; }
    CVector3 GetColumn(uint32_t column) const { return {m[column], m[column + 4], m[column + 8]}; }
    void SetColumn(uint32_t column, const CVector3& v);
    void AddInPlace(const CMatrix4& other);
    void SubtractInPlace(const CMatrix4& other);
    static void Add(CMatrix4& out, const CMatrix4& a, const CMatrix4& b);
    static void Subtract(CMatrix4& out, const CMatrix4& a, const CMatrix4& b);
    static CMatrix4 Translation(const CVector3& v);
    static CMatrix4 Scaling(const CVector3& v);
    void Transpose(CMatrix4& out) const;
    // this = this x other: this transform first, then other.
    void MultiplyInPlace(const CMatrix4& other);
};
static_assert(sizeof(CMatrix4) == 64);

// Three rows of four floats: a rotation block with a fourth column.
class CMatrix34 {
public:
    float m[12];

    CMatrix34() { SetIdentity(); }
    void SetIdentity();
    // this = rotation x this (rows mixed); nothing for exactly 0.
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateZ(float degrees);
    // X, then Y, then Z.
    void RotateXYZ(float x, float y, float z);
};
static_assert(sizeof(CMatrix34) == 48);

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

    void Copy(CMatrix3& out) const { out = *this; }
    void CopyFrom(const CMatrix3& source) { *this = source; }
    // Row to length 1; a row of length 0 is left.
    void NormalizeRow(uint32_t row);
    // The rotation of a quaternion of any length; the zero quaternion gives
    // the identity.
    void FromQuaternion(const CQuaternion& q);
    // this = R x this, as RotateZ; nothing for exactly 0. RotateXYZ: X, Y, then Z.
    void RotateX(float degrees);
    void RotateY(float degrees);
    void RotateXYZ(float x, float y, float z);
    // this = this x R (columns mixed); nothing for exactly 0.
    void PostRotateX(float degrees);
    void PostRotateY(float degrees);
    void PostRotateZ(float degrees);
    void PostRotateXYZ(float x, float y, float z);
    float* ElementAt(uint32_t row, uint32_t column) { return &m[row * 3 + column]; }
    CVector3 GetRow(uint32_t row) const { return {m[row * 3], m[row * 3 + 1], m[row * 3 + 2]}; }
    void SetRow(uint32_t row, const CVector3& v);
    CVector3 GetColumn(uint32_t column) const { return {m[column], m[column + 3], m[column + 6]}; }
    void SetColumn(uint32_t column, const CVector3& v);
    void AddInPlace(const CMatrix3& other);
    void SubtractInPlace(const CMatrix3& other);
    static void Add(CMatrix3& out, const CMatrix3& a, const CMatrix3& b);
    static void Subtract(CMatrix3& out, const CMatrix3& a, const CMatrix3& b);
    // out = b x a: transforms by b first, then by a. out may be a or b.
    static void Multiply(CMatrix3& out, const CMatrix3& a, const CMatrix3& b);
    // this = this x other.
    void MultiplyInPlace(const CMatrix3& other);
    void Transpose(CMatrix3& out) const;
    // The inverse; the identity for a singular matrix.
    static void Inverse(CMatrix3& out, const CMatrix3& source);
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
