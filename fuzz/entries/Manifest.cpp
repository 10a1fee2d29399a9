// The asset manifest reader over a fuzzed manifest file, then the files its first entries name
// looked for and opened as the game opens them (in the harness's own folder, where most are
// missing); nothing is read from them.
#include "fuzz/entries/Entries.h"
#include "fuzz/entries/TempFolder.h"
#include "platform/assets/AssetLibrary.h"
#include "platform/core/Error.h"

namespace q2fuzz {

void manifest(const uint8_t* data, size_t size) {
    const std::filesystem::path file = tempFolder() / "manifest" / "default.json";
    writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    try {
        const auto library = plat::AssetLibrary::fromManifest(plat::fromUtf8(file.string()), u"");
        if (!library) return;
        std::size_t opened = 0;
        for (const plat::String& id : library->list()) {
            library->entry(id);
            if (opened++ < 64) library->openFile(id);
        }
        library->preloadIds();
    } catch (const plat::Error&) {
        // A refusal the reader raises on purpose.
    }
}

}  // namespace q2fuzz
