#pragma once
// One temporary folder per process for the entries that need files, removed at exit.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace q2fuzz {

inline const std::filesystem::path& tempFolder() {
    struct Folder {
        std::filesystem::path path;
        Folder() {
            // A folder of a random name that did not exist before: making it is the test,
            // so another process cannot have put it (or a link) there first.
            std::random_device random;
            const auto base = std::filesystem::temp_directory_path();
            for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
                const auto name =
                    base / ("q2-fuzz-" + std::to_string(random()) + "-" + std::to_string(random()));
                std::error_code ec;
                if (std::filesystem::create_directory(name, ec)) path = name;
            }
            if (path.empty()) std::abort();
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Folder folder;
    return folder.path;
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace q2fuzz
