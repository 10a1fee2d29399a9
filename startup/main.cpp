// The process entry: the class registry first, then the start-up. Whatever escapes goes to
// the fatal-error report.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/app/Application.h"
#include "platform/app/System.h"
#include "platform/core/Error.h"
#include "startup/ApplicationMain.h"
#include "startup/FontAssets.h"

// Ask hybrid-graphics drivers for the discrete GPU.
extern "C" {
__attribute__((visibility("default"), used)) uint32_t NvOptimusEnablement = 1;
__attribute__((visibility("default"), used)) uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

// The window icon's PNG, compiled in by the build.
extern const unsigned char q2IconPng[];
extern const std::size_t q2IconPngSize;

int main(int argc, char** argv) {
    try {
        registerClasses();
        plat::System::setCommandLine(argc, argv);
        ApplicationMain::iconPng.assign(reinterpret_cast<const char*>(q2IconPng), q2IconPngSize);
        ApplicationMain::main();
    } catch (const plat::Error& e) {
        plat::reportFatalError(e.message());
    } catch (const std::exception& e) {
        plat::reportFatalError(plat::fromUtf8(e.what()));
    } catch (...) {
        plat::reportFatalError(u"null");
    }
    return 0;
}
