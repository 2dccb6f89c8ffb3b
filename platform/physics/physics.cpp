// Placeholder until the Bullet backend lands.
#include "platform/physics/physics.h"
