#pragma once
// Test asset libraries: files written under one temporary folder per test process and
// registered as the library "default", with the stage font in it.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetLibrary.h"
#include "platform/assets/Assets.h"
#include "platform/core/Error.h"
#include "platform/display/BitmapData.h"
#include "platform/text/Font.h"
#include "support/ETC.h"

namespace testsupport {

namespace fs = std::filesystem;

// The text of the plat::Error that f raises, or "(no error)".
inline std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const plat::Error& e) {
        return plat::toUtf8(e.message());
    }
    return "(no error)";
}

// The system's copy of the stage font, and the id the game reads it under.
inline constexpr const char* kSystemFont = Q2_FONT_MINCHO;
inline constexpr const char16_t* kFontId = velmo::etc::ETC::kStageFontId;
inline constexpr const char16_t* kFontName = u"BIZ UDPMincho";

// The process's own temporary folder, removed when the process ends.
inline const fs::path& tempRoot() {
    struct Root {
        fs::path path;
        Root() {
            path = fs::temp_directory_path() / ("q2-support-test-" + std::to_string(::getpid()));
            fs::create_directories(path);
        }
        ~Root() {
            std::error_code ec;
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
            fs::remove_all(path, ec);
        }
    };
    static Root root;
    return root.path;
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    if (!path.parent_path().empty()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Builds a library; install() makes it the "default" one.
class Library {
  public:
    Library() : folder_("lib" + std::to_string(counter()++)) {
        const fs::path font = tempRoot() / plat::toUtf8(kFontId);
        if (!fs::exists(font)) {
            fs::create_directories(font.parent_path());
            // A copy where the system makes no links for everyone (Windows).
            std::error_code ec;
            fs::create_symlink(kSystemFont, font, ec);
            if (ec) fs::copy_file(kSystemFont, font);
        }
        entries_.push_back({kFontId, kFontId, plat::AssetType::FONT, u"", false});
    }

    Library& text(const std::string& id, const std::string& content) {
        return file(id, content, plat::AssetType::TEXT);
    }

    Library& picture(const std::string& id, const plat::BitmapData& data) {
        return file(id, data.encodePng(), plat::AssetType::IMAGE);
    }

    Library& file(const std::string& id, const std::string& bytes, plat::AssetType type) {
        const std::string path = folder_ + "/" + id;
        writeFile(tempRoot() / path, bytes);
        entries_.push_back({plat::fromUtf8(id), plat::fromUtf8(path), type, u"", false});
        return *this;
    }

    // Registers the library under "default" and the stage font under its name.
    void install() {
        plat::Assets::unloadAll();
        plat::Assets::registerLibrary(u"default",
                                      std::make_shared<plat::AssetLibrary>(
                                          entries_, plat::fromUtf8(tempRoot().string() + "/")));
        plat::Font::registerFont(std::make_shared<plat::Font>(
            kFontName, plat::fromUtf8(tempRoot().string()) + u"/" + kFontId));
    }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }

    std::string folder_;
    std::vector<plat::AssetLibrary::Entry> entries_;
};

// A library holding only the stage font.
inline void installFontOnly() { Library().install(); }

inline std::shared_ptr<plat::BitmapData> solid(int w, int h, uint32_t argb) {
    return std::make_shared<plat::BitmapData>(w, h, true, argb);
}

}  // namespace testsupport
