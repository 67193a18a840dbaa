// The rules reaching up into the play update: the circle the include
// check refuses.
#include "game/play/update.h"
