#pragma once
// The light record stored in level collections and handed to the render
// kernel. Byte-exact: 92 bytes, little-endian, floats except the type.

#include <cstddef>
#include <cstdint>

enum LightType : uint32_t {
    LIGHT_POINT = 0,
    LIGHT_SPOT = 1,
    LIGHT_DIRECTIONAL = 2,
};

struct SLight {
    uint32_t type;
    float position[3];  // world space
    float direction[3]; // world space
    float diffuse[3];   // r, g, b, each 0 to 1
    float specular[3];
    float ambient[3];
    float range;    // no effect beyond this distance
    float falloff;  // between the inner and the outer cone of a spot
    float attenuation0;
    float attenuation1;
    float attenuation2;
    float theta; // inner cone angle, radians
    float phi;   // outer cone angle, radians
};
static_assert(sizeof(SLight) == 92);
static_assert(offsetof(SLight, theta) == 84 && offsetof(SLight, phi) == 88);
