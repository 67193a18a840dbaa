#pragma once
// The play update, above the rules.
#include "game/rules/rule.h"
