// The process entry: the class registry first, then the start-up. Whatever escapes goes to
// the fatal-error report.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/app/Application.h"
#include "platform/app/CommandLine.h"
#include "platform/app/System.h"
#include "platform/core/Error.h"
#include "platform/core/Timeline.h"
#include "startup/ApplicationMain.h"
#include "startup/FontAssets.h"

// Ask hybrid-graphics drivers for the discrete GPU. The drivers look the two words up among
// the executable's exports on Windows, and among its dynamic symbols elsewhere.
#if defined(_WIN32)
#define Q2_EXPORTED __declspec(dllexport)
#else
#define Q2_EXPORTED __attribute__((visibility("default"), used))
#endif
extern "C" {
Q2_EXPORTED uint32_t NvOptimusEnablement = 1;
Q2_EXPORTED uint32_t AmdPowerXpressRequestHighPerformance = 1;
}

// The window icon's PNG, compiled in by the build.
extern const unsigned char q2IconPng[];
extern const std::size_t q2IconPngSize;

int main(int argc, char** argv) {
    plat::timeline::mark("main");
#if defined(__GLIBC__)
    // Bitmaps are large and come and go with every layout pass. A fixed threshold keeps
    // them in their own mappings, returned to the system when freed; glibc's sliding
    // threshold would otherwise move them onto the heap, which keeps what is freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    try {
        registerClasses();
        plat::System::setCommandLine(plat::commandLine::arguments(argc, argv));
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
