// The scene reaching up into the services object that makes it: the folder
// circle of engine/ the include check refuses.
#include "engine/scene/sky.h"
#include "engine/services/services.h"
