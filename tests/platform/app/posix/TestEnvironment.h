#pragma once
// What the display tests share: environment variables saved and cleared for a test and put
// back after it, and a Unix socket bound where a Wayland compositor would make one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

namespace testenv {

// Saves each named variable and unsets it, but for those named in `kept`; the destructor
// puts every one back as it was.
class SavedVariables {
  public:
    SavedVariables(std::initializer_list<const char*> names,
                   std::initializer_list<const char*> kept = {}) {
        for (const char* name : names) {
            const char* v = std::getenv(name);
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        for (const auto& [name, value] : saved_) {
            bool keep = false;
            for (const char* k : kept) keep = keep || name == k;
            if (!keep) unsetenv(name.c_str());
        }
    }
    ~SavedVariables() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    SavedVariables(const SavedVariables&) = delete;
    SavedVariables& operator=(const SavedVariables&) = delete;

    // The value the variable had before the test.
    std::optional<std::string> before(const std::string& name) const {
        const auto it = saved_.find(name);
        return it == saved_.end() ? std::nullopt : it->second;
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// A Unix socket bound at `path`, not listening; the caller closes the descriptor.
inline int boundSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
    return fd;
}

}  // namespace testenv
