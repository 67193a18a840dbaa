#pragma once
// Two headers of one folder that include each other by their bare names.
#include "state.h"
