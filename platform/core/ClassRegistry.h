#pragma once
// Classes by name: filled before main runs, consulted by the asset library for manifest
// entries that carry a "className". A factory returns its object wrapped in std::any
// (for fonts, a std::shared_ptr<plat::Font>).
#include <any>
#include <functional>
#include <optional>

#include "platform/core/String.h"

namespace plat {

class ClassRegistry {
  public:
    using Factory = std::function<std::any()>;
    static void add(const String& name, Factory factory);
    static bool has(const String& name);
    // A new object of the named class, or nothing when the name is unknown.
    static std::optional<std::any> create(const String& name);
};

}  // namespace plat
