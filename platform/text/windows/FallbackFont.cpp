/*
 * Resolves the build-defined fallback font path against the executable's folder, after turning
 * forward slashes into backslashes.
 */
#include "platform/text/FallbackFont.h"

#include <algorithm>

#include "platform/core/ExecutableFolder.h"

#ifndef Q2_FALLBACK_FONT
#error "the build names the fallback font file (Q2_FALLBACK_FONT)"
#endif

namespace plat {

std::string fallbackFontFile() {
    std::string below = Q2_FALLBACK_FONT;
    std::replace(below.begin(), below.end(), '/', '\\');
    return executableFolder() + below;
}

}  // namespace plat
