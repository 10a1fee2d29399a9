#pragma once
#include "platform/ui/ScrollBar.h"

namespace plat {

// A vertical scroll bar, 16 x 100 until sized; the value grows downwards.
class VScrollBar : public ScrollBar {
  public:
    VScrollBar(double value = 0, double minimum = 0, double maximum = 1)
        : ScrollBar(true, value, minimum, maximum) {}
};

}  // namespace plat
