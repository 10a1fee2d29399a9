/*
 * Gives the build-defined fallback font path unchanged; a build without Q2_FALLBACK_FONT fails.
 */
#include "platform/text/FallbackFont.h"

#ifndef Q2_FALLBACK_FONT
#error "the build names the fallback font file (Q2_FALLBACK_FONT)"
#endif

namespace plat {

std::string fallbackFontFile() { return Q2_FALLBACK_FONT; }

}  // namespace plat
