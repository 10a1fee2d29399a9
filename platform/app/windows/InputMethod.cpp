#include "platform/app/InputMethod.h"

namespace plat {
namespace inputMethod {

// Windows' input method has no table to read at start-up.
void skipComposeTable() {}

}  // namespace inputMethod
}  // namespace plat
