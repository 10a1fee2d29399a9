/*
 * Sets XCOMPOSEFILE to /dev/null when it is unset or empty; a non-empty value is kept.
 */
#include "platform/app/InputMethod.h"

#include <cstdlib>

namespace plat {
namespace inputMethod {

void skipComposeTable() {
    const char* given = std::getenv("XCOMPOSEFILE");
    if (!given || !*given) setenv("XCOMPOSEFILE", "/dev/null", 1);
}

}  // namespace inputMethod
}  // namespace plat
