#pragma once

namespace plat {

enum class BlendMode { NORMAL };

// When a bitmap's translation is rounded to whole pixels: AUTO does it when the bitmap is
// neither rotated nor scaled (or scaled by a whole number), so bitmaps stay crisp.
enum class PixelSnapping { NEVER, AUTO, ALWAYS };

}  // namespace plat
