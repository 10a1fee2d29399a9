#pragma once
#include "platform/ui/ScrollBar.h"

namespace plat {

// A horizontal scroll bar, 100 x 16 until sized; the value grows to the right.
class HScrollBar : public ScrollBar {
  public:
    HScrollBar(double value = 0, double minimum = 0, double maximum = 1)
        : ScrollBar(false, value, minimum, maximum) {}
};

}  // namespace plat
