// The post's profile picture made from its photo: the middle of the picture (where the
// face is framed), scaled down into a small square.
// Does NOT: render anything; a blank photo (no renderer) gives no picture.
#pragma once

#include <memory>

#include "platform/assets/image.h"

// Null when the photo is blank or empty.
[[nodiscard]] std::shared_ptr<eng::Sprite> ProfileFromPhoto(const eng::Image& photo, int size = 160);
