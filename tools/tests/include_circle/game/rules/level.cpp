// The rules reaching up into the play update through an include in angle
// brackets: the check reads those of the project's own headers too.
#include <game/play/update.h>
