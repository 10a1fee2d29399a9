/*
 * A Sprite under another name: it declares nothing of its own.
 */
#pragma once
#include "platform/display/Sprite.h"

namespace plat {

class MovieClip : public Sprite {};

}  // namespace plat
