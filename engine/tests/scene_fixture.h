#pragma once
// What the scene tests share: a leak check against the memory manager,
// rotations built from angles, and a stand-in for the services object's
// mesh cache.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/memory.h"
#include "engine/base/math.h"
#include "engine/scene/scene_services.h"
#include "kv/IDrawcore.h"

namespace kv::testing {

class SceneTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(kv::core::StaticMemory().GetLiveBlocks(), m_liveBlocks); }

private:
    int32_t m_liveBlocks = kv::core::StaticMemory().GetLiveBlocks();
};

// Rotation by degrees about a unit axis (right-handed about the axis, as the
// quaternion product turns a vector).
inline CQuaternion AxisAngle(const CVector3& axis, float degrees)
{
    const double half = degrees * M_PI / 360.0;
    const float s = float(std::sin(half));
    return {axis.x * s, axis.y * s, axis.z * s, float(std::cos(half))};
}

inline void ExpectNear(const CVector3& actual, const CVector3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

class CFakeMesh final : public IMesh {
public:
    int32_t AddRef() override { return int32_t(++refCount); }
    int32_t Release() override { return int32_t(--refCount); }
    COrientedBox* GetBox(COrientedBox* out) override
    {
        *out = box;
        return out;
    }
    int32_t Render(IDrawcore* /*kernel*/, IShader* shader) override
    {
        shaders.push_back(shader);
        return 1;
    }

    uint32_t refCount = 1;
    COrientedBox box{{-1.0f, -2.0f, -3.0f}, {1.0f, 2.0f, 3.0f}};
    std::vector<IShader*> shaders;
};

// Serves one mesh under one name; counts what it is asked.
class CFakeServices final : public ISceneServices {
public:
    uint32_t AddRef() override { return ++refCount; }
    uint32_t Release() override { return --refCount; }
    IMesh* GetMesh(const char* name) override
    {
        requests.emplace_back(name);
        if (meshName != name)
            return nullptr;
        mesh.AddRef();
        return &mesh;
    }
    IImage* GetTexture(const char*) override { return nullptr; }
    IShader* LoadShaderFile(const char*) override { return nullptr; }

    uint32_t refCount = 1;
    std::string meshName = "Keeper";
    CFakeMesh mesh;
    std::vector<std::string> requests;
};

} // namespace kv::testing
