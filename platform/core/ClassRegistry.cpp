/*
 * Keeps factories by class name in a map built on its first use. add replaces any factory already
 * stored under the name, and create runs the factory afresh on each call, giving nothing for an
 * unknown name.
 */
#include "platform/core/ClassRegistry.h"

#include <map>

namespace plat {

namespace {
std::map<String, ClassRegistry::Factory>& table() {
    static std::map<String, ClassRegistry::Factory> t;
    return t;
}
}  // namespace

void ClassRegistry::add(const String& name, Factory factory) { table()[name] = std::move(factory); }
bool ClassRegistry::has(const String& name) { return table().count(name) != 0; }
std::optional<std::any> ClassRegistry::create(const String& name) {
    auto it = table().find(name);
    if (it == table().end()) return std::nullopt;
    return it->second();
}

}  // namespace plat
