#pragma once
#include "mode.h"
