// The manifest the build makes from data/, and the data placed beside the executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {
// nlohmann::json::parse throws on a missing or malformed file, so a build without the manifest
// fails the test through that exception rather than through a later check.
nlohmann::json builtManifest() {
    std::ifstream in(fs::path(Q2_BINARY_DIR) / "manifest/default.json");
    return nlohmann::json::parse(in);
}
}  // namespace

// Its fonts and their classes are the start-up's, checked in tests/startup/.
TEST(BuiltManifest, ListsEveryDataFile) {
    const auto doc = builtManifest();
    std::map<std::string, nlohmann::json> byId;
    // Each entry must carry id, path and type, and its path must name a regular file relative to
    // the build folder; an entry with a repeated id replaces the earlier one in byId.
    for (const auto& e : doc["assets"]) {
        ASSERT_TRUE(e.contains("id") && e.contains("path") && e.contains("type")) << e.dump();
        byId[e["id"]] = e;
        EXPECT_TRUE(fs::is_regular_file(fs::path(Q2_BINARY_DIR) / e["path"].get<std::string>()))
            << e["path"] << " is not beside the executable";
    }
    const fs::path data = fs::path(Q2_SOURCE_DIR) / "data";
    if (fs::exists(data)) {
        // Every regular file under the source data/ folder, except names starting with a dot,
        // needs an entry whose id is "data/" plus its path below data/ with forward slashes, e.g.
        // data/img/x.png.
        for (const auto& f : fs::recursive_directory_iterator(data)) {
            if (!f.is_regular_file() || f.path().filename().string()[0] == '.') continue;
            const std::string id = "data/" + fs::relative(f.path(), data).generic_string();
            EXPECT_TRUE(byId.count(id)) << id << " is missing from the manifest";
        }
    }
    // Only these endings are checked, and the lookup is case-sensitive, so "a.PNG" or an id with
    // any other ending passes whatever its type.
    const std::map<std::string, std::string> types = {
        {".png", "IMAGE"}, {".jpg", "IMAGE"}, {".xml", "TEXT"}, {".dat", "TEXT"}, {".ttf", "FONT"}};
    for (const auto& [id, e] : byId) {
        auto it = types.find(fs::path(id).extension().string());
        if (it != types.end()) {
            EXPECT_EQ(e["type"], it->second) << id;
        }
    }
}
