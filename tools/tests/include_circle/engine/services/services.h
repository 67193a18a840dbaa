#pragma once
// The services object, above the scene: it makes the sky.
#include "engine/scene/sky.h"
