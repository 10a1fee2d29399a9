// The asset manifest reader over a fuzzed manifest file. Only the library is read, never the
// files its entries name.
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
        for (const plat::String& id : library->list()) library->entry(id);
        library->preloadIds();
    } catch (const plat::Error&) {
        // A refusal the reader raises on purpose.
    }
}

}  // namespace q2fuzz
