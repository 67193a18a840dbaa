// The rules reaching up into the play update through a path relative to
// this file: the check reads includes the way the compiler finds them.
#include "../play/update.h"
