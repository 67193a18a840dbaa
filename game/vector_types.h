#pragma once
// Stand-in for the engine library's vector and quaternion until the math
// types are in place: only the fields and the one rotation the board needs.

#include <cmath>

struct CVector3 {
    float x = 0, y = 0, z = 0;
};

struct CQuaternion {
    float x = 0, y = 0, z = 0, w = 1;

    // Turns this rotation by the given degrees about the X axis.
    CQuaternion& RotateX(float degrees)
    {
        const float half = degrees * 0.5f * 3.14159265358979f / 180.0f;
        const float s = std::sin(half), c = std::cos(half);
        const CQuaternion q = *this;
        x = q.w * s + q.x * c;
        y = q.y * c + q.z * s;
        z = q.z * c - q.y * s;
        w = q.w * c - q.x * s;
        return *this;
    }
};
