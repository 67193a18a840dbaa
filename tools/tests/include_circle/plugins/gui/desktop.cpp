// The GUI module reaching into the render module, which comes before it in
// the build: no module includes another, whatever their order.
#include "plugins/render/kernel.h"
