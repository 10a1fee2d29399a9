#pragma once

namespace plat {

// A position or a vector in some coordinate space.
struct Point {
    double x = 0, y = 0;
};

}  // namespace plat
