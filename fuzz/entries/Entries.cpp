/*
 * Maps a harness name to its entry function by comparing it against each known name in turn.
 */
#include "fuzz/entries/Entries.h"

namespace q2fuzz {

Entry entryNamed(std::string_view name) {
    if (name == "script") return script;
    if (name == "layout") return layout;
    if (name == "color") return color;
    if (name == "manifest") return manifest;
    if (name == "picture") return picture;
    // Any other name, including an empty one, yields null, which must not be called.
    return nullptr;
}

}  // namespace q2fuzz
