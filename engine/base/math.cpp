#include "engine/base/math.h"

#include <cmath>

namespace kv {

float CVector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void CVector3::Normalize(CVector3& out)
{
    const float length = Length();
    if (length == 0.0f) {
        *this = {1.0f, 0.0f, 0.0f};
    } else {
        const float scale = 1.0f / length;
        x *= scale;
        y *= scale;
        z *= scale;
    }
    out = *this;
}

CVector3 Normalized(CVector3 v)
{
    CVector3 out;
    v.Normalize(out);
    return out;
}

CQuaternion::CQuaternion(const CMatrix4& matrix)
{
    static constexpr uint32_t next[3] = {1, 2, 0};
    const auto at = [&matrix](uint32_t row, uint32_t column) { return matrix.GetElement(row, column); };
    const float trace = at(0, 0) + at(1, 1) + at(2, 2);
    if (trace >= 0.0f) {
        float s = std::sqrt(trace + 1.0f);
        w = 0.5f * s;
        s = 0.5f / s;
        x = (at(1, 2) - at(2, 1)) * s;
        y = (at(2, 0) - at(0, 2)) * s;
        z = (at(0, 1) - at(1, 0)) * s;
        return;
    }
    uint32_t i = at(1, 1) > at(0, 0) ? 1 : 0;
    if (at(2, 2) > at(i, i))
        i = 2;
    const uint32_t j = next[i];
    const uint32_t k = next[j];
    float* vector[3] = {&x, &y, &z};
    float s = std::sqrt(at(i, i) - (at(j, j) + at(k, k)) + 1.0f);
    *vector[i] = 0.5f * s;
    s = s == 0.0f ? 0.0f : 0.5f / s;
    *vector[j] = (at(i, j) + at(j, i)) * s;
    *vector[k] = (at(i, k) + at(k, i)) * s;
    w = (at(j, k) - at(k, j)) * s;
}

CQuaternion& CQuaternion::Multiply(CQuaternion& out, const CQuaternion& o) const
{
    const CQuaternion product(w * o.x + x * o.w + y * o.z - z * o.y,
                              w * o.y - x * o.z + y * o.w + z * o.x,
                              w * o.z + x * o.y - y * o.x + z * o.w,
                              w * o.w - x * o.x - y * o.y - z * o.z);
    out = product;
    return out;
}

namespace {

CQuaternion AxisRotation(uint32_t axis, float degrees)
{
    const float half = degrees * HALF_DEGREE;
    CQuaternion r(0.0f, 0.0f, 0.0f, std::cos(half));
    float* vector[3] = {&r.x, &r.y, &r.z};
    *vector[axis] = std::sin(half);
    return r;
}

} // namespace

void CQuaternion::RotateX(float degrees)
{
    Multiply(*this, AxisRotation(0, degrees));
}

void CQuaternion::RotateY(float degrees)
{
    Multiply(*this, AxisRotation(1, degrees));
}

void CQuaternion::RotateZ(float degrees)
{
    Multiply(*this, AxisRotation(2, degrees));
}

void CQuaternion::PreRotateX(float degrees)
{
    AxisRotation(0, degrees).Multiply(*this, *this);
}

CVector3 CQuaternion::Rotate(const CVector3& v) const
{
    // The conjugate stands in for the inverse, so the quaternion must be of
    // unit length.
    CQuaternion turned;
    Multiply(turned, CQuaternion(v.x, v.y, v.z, 0.0f));
    turned.Multiply(turned, CQuaternion(-x, -y, -z, w));
    return {turned.x, turned.y, turned.z};
}

CMatrix4::CMatrix4(bool identity)
{
    if (identity)
        SetIdentity();
    else
        SetZero();
}

CMatrix4::CMatrix4(const CQuaternion& q)
{
    const float n = q.LengthSquared();
    const float s = n == 0.0f ? 0.0f : 2.0f / n;
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float rows[16] = {
        1.0f - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y), 0.0f,
        s * (x * y - w * z), 1.0f - s * (x * x + z * z), s * (y * z + w * x), 0.0f,
        s * (x * z + w * y), s * (y * z - w * x), 1.0f - s * (x * x + y * y), 0.0f,
        0.0f, 0.0f, 0.0f, 1.0f,
    };
    for (uint32_t i = 0; i < 16; ++i)
        m[i] = rows[i];
}

CMatrix4& CMatrix4::SetZero()
{
    for (float& element : m)
        element = 0.0f;
    return *this;
}

CMatrix4& CMatrix4::SetIdentity()
{
    SetZero();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return *this;
}

void CMatrix4::SetRow(uint32_t row, float a, float b, float c)
{
    m[row * 4] = a;
    m[row * 4 + 1] = b;
    m[row * 4 + 2] = c;
}

void CMatrix4::Copy(const CMatrix4& source)
{
    *this = source;
}

void CMatrix4::SetTranslation(const CVector3& t)
{
    SetRow(3, t.x, t.y, t.z);
}

void CMatrix4::ScaleRows(const CVector3& s)
{
    if (s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)
        return;
    const float factors[3] = {s.x, s.y, s.z};
    for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t column = 0; column < 4; ++column)
            m[row * 4 + column] *= factors[row];
}

CVector3 CMatrix4::TransformPoint(const CVector3& p) const
{
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12],
            p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

void CMatrix4::Multiply(CMatrix4& out, const CMatrix4& a, const CMatrix4& b)
{
    CMatrix4 product(false);
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < 4; ++k)
                sum += b.GetElement(i, k) * a.GetElement(k, j);
            product.m[i * 4 + j] = sum;
        }
    out = product;
}

void CMatrix4::AffineInverse(CMatrix4& out, const CMatrix4& source)
{
    const auto at = [&source](uint32_t row, uint32_t column) { return source.GetElement(row, column); };
    // The determinant's six products are summed by sign, so that the size of
    // the cancellation shows how close to singular the block is.
    const float products[6] = {
        at(0, 0) * at(1, 1) * at(2, 2), at(0, 1) * at(1, 2) * at(2, 0),
        at(0, 2) * at(1, 0) * at(2, 1), -at(0, 2) * at(1, 1) * at(2, 0),
        -at(0, 1) * at(1, 0) * at(2, 2), -at(0, 0) * at(1, 2) * at(2, 1),
    };
    float positive = 0.0f;
    float negative = 0.0f;
    for (float product : products) {
        if (product >= 0.0f)
            positive += product;
        else
            negative += product;
    }
    const float determinant = positive + negative;
    if (determinant == 0.0f || std::fabs(determinant / (positive - negative)) < 1e-15f) {
        out.SetIdentity();
        return;
    }

    const float inverse = 1.0f / determinant;
    CMatrix4 result(true);
    result.m[0] = (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) * inverse;
    result.m[1] = -(at(0, 1) * at(2, 2) - at(0, 2) * at(2, 1)) * inverse;
    result.m[2] = (at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1)) * inverse;
    result.m[4] = -(at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) * inverse;
    result.m[5] = (at(0, 0) * at(2, 2) - at(0, 2) * at(2, 0)) * inverse;
    result.m[6] = -(at(0, 0) * at(1, 2) - at(0, 2) * at(1, 0)) * inverse;
    result.m[8] = (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0)) * inverse;
    result.m[9] = -(at(0, 0) * at(2, 1) - at(0, 1) * at(2, 0)) * inverse;
    result.m[10] = (at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)) * inverse;
    const CVector3 translation = source.GetTranslation();
    for (uint32_t column = 0; column < 3; ++column)
        result.m[12 + column] = -(translation.x * result.m[column] + translation.y * result.m[4 + column] +
                                  translation.z * result.m[8 + column]);
    out = result;
}

namespace {

// The three unit axes of an object looking along d.
void LookAxes(const CVector3& d, const CVector3& up, CVector3& x, CVector3& y)
{
    x = Normalized(Cross(up, d));
    y = Normalized(Cross(d, x));
}

} // namespace

CMatrix4& CMatrix4::SetObjectLookAt(const CVector3& position, const CVector3& target, const CVector3& up)
{
    const CVector3 d = Normalized(target - position);
    CVector3 x, y;
    LookAxes(d, up, x, y);
    const CVector3 rows[4] = {x, y, d, position};
    for (uint32_t row = 0; row < 4; ++row) {
        SetRow(row, rows[row].x, rows[row].y, rows[row].z);
        m[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
    }
    return *this;
}

CMatrix4& CMatrix4::SetObjectFacing(const CVector3& position, const CVector3& direction, const CVector3& up)
{
    return SetObjectLookAt(position, position + direction, up);
}

CMatrix4& CMatrix4::SetPerspective(float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    SetZero();
    const float half = fieldOfView * ONE_DEGREE * 0.5f;
    const float c = std::cos(half) / std::sin(half);
    m[0] = c / aspect;
    m[5] = c;
    m[10] = farPlane / (farPlane - nearPlane);
    m[11] = 1.0f;
    m[14] = -m[10] * nearPlane;
    return *this;
}

CMatrix4& MatrixLookAt(CMatrix4& matrix, const CVector3& eye, const CVector3& target, const CVector3& up)
{
    const CVector3 z = Normalized(target - eye);
    CVector3 x, y;
    LookAxes(z, up, x, y);
    const CVector3 columns[3] = {x, y, z};
    for (uint32_t column = 0; column < 3; ++column) {
        matrix.m[column] = columns[column].x;
        matrix.m[4 + column] = columns[column].y;
        matrix.m[8 + column] = columns[column].z;
        matrix.m[12 + column] = -Dot(columns[column], eye);
    }
    matrix.m[3] = matrix.m[7] = matrix.m[11] = 0.0f;
    matrix.m[15] = 1.0f;
    return matrix;
}

CMatrix3::CMatrix3(bool identity)
{
    if (identity)
        SetIdentity();
    else
        SetZero();
}

CMatrix3& CMatrix3::SetZero()
{
    for (float& element : m)
        element = 0.0f;
    return *this;
}

CMatrix3& CMatrix3::SetIdentity()
{
    SetZero();
    m[0] = m[4] = m[8] = 1.0f;
    return *this;
}

void CMatrix3::RotateZ(float degrees)
{
    if (degrees == 0.0f)
        return;
    const float angle = degrees * ONE_DEGREE;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (uint32_t column = 0; column < 3; ++column) {
        const float row0 = m[column];
        const float row1 = m[3 + column];
        m[column] = c * row0 + s * row1;
        m[3 + column] = c * row1 - s * row0;
    }
}

CVector3 CMatrix3::TransformVector(const CVector3& v) const
{
    float result[3];
    for (uint32_t j = 0; j < 3; ++j) {
        const float component = v.x * m[j] + v.y * m[3 + j] + v.z * m[6 + j];
        result[j] = std::fabs(component) < 1e-8f ? 0.0f : component;
    }
    return {result[0], result[1], result[2]};
}

COrientedBox::COrientedBox(const CVector3& minCorner, const CVector3& maxCorner)
    : centre((minCorner + maxCorner) * 0.5f),
      halfExtents{(maxCorner.x - minCorner.x) * 0.5f, (maxCorner.y - minCorner.y) * 0.5f,
                  (maxCorner.z - minCorner.z) * 0.5f}
{
}

bool COrientedBox::ContainsPoint(const CVector3& p) const
{
    const CVector3 offset = p - centre;
    for (uint32_t i = 0; i < 3; ++i) {
        // Written so that an unordered comparison (NaN) counts as outside.
        if (!(std::fabs(Dot(offset, axes[i])) <= halfExtents[i]))
            return false;
    }
    return true;
}

void COrientedBox::Transform(const CQuaternion& orientation, const CVector3& position, const CVector3& scaling)
{
    centre = orientation.Rotate(centre) + position;
    for (CVector3& axis : axes)
        axis = orientation.Rotate(axis);
    halfExtents[0] *= scaling.x;
    halfExtents[1] *= scaling.y;
    halfExtents[2] *= scaling.z;
}

uint8_t ColorChannelToByte(float c)
{
    // The float-to-integer conversion of a value outside the byte (or of
    // NaN) is undefined, so the value is held to the byte's range first.
    const float scaled = c * 255.0f + 0.5f;
    if (!(scaled >= 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return uint8_t(scaled);
}

void ColorToBytes(const float rgb[3], uint8_t& r, uint8_t& g, uint8_t& b)
{
    r = ColorChannelToByte(rgb[0]);
    g = ColorChannelToByte(rgb[1]);
    b = ColorChannelToByte(rgb[2]);
}

uint8_t AlphaToByte(float alpha)
{
    if (alpha == 1.0f)
        return 255;
    const float scaled = alpha * 255.0f;
    // Truncation toward zero keeps everything above -1 at 0 or more; the
    // rest, values of 256 and more and NaN wrapped past 255 on Windows.
    if (!(scaled > -1.0f) || scaled >= 256.0f)
        return 255;
    return uint8_t(int32_t(scaled));
}

} // namespace kv
