// Placeholder until the tween engine lands.
#include "platform/tween/tween.h"
