/*
 * A display object container whose buttonMode flag starts false.
 */
#pragma once
#include "platform/display/DisplayObjectContainer.h"

namespace plat {

class Sprite : public DisplayObjectContainer {
  public:
    bool buttonMode = false;
};

}  // namespace plat
