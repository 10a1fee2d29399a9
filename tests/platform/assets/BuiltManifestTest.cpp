// The manifest the build makes from data/, and the data placed beside the executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/picture/Pictures.h"

namespace fs = std::filesystem;

namespace {
nlohmann::json builtManifest() {
    std::ifstream in(fs::path(Q2_BINARY_DIR) / "manifest/default.json");
    return nlohmann::json::parse(in);
}
}  // namespace

// Its fonts and their classes are the start-up's, checked in tests/startup/.
TEST(BuiltManifest, ListsEveryDataFile) {
    const auto doc = builtManifest();
    std::map<std::string, nlohmann::json> byId;
    for (const auto& e : doc["assets"]) {
        ASSERT_TRUE(e.contains("id") && e.contains("path") && e.contains("type")) << e.dump();
        byId[e["id"]] = e;
        EXPECT_TRUE(fs::is_regular_file(fs::path(Q2_BINARY_DIR) / e["path"].get<std::string>()))
            << e["path"] << " is not beside the executable";
    }
    const fs::path data = fs::path(Q2_SOURCE_DIR) / "data";
    if (fs::exists(data)) {
        for (const auto& f : fs::recursive_directory_iterator(data)) {
            if (!f.is_regular_file() || f.path().filename().string()[0] == '.') continue;
            const std::string id = "data/" + fs::relative(f.path(), data).generic_string();
            EXPECT_TRUE(byId.count(id)) << id << " is missing from the manifest";
        }
    }
    const std::map<std::string, std::string> types = {
        {".png", "IMAGE"}, {".jpg", "IMAGE"}, {".xml", "TEXT"}, {".dat", "TEXT"}, {".ttf", "FONT"}};
    for (const auto& [id, e] : byId) {
        auto it = types.find(fs::path(id).extension().string());
        if (it != types.end()) {
            EXPECT_EQ(e["type"], it->second) << id;
        }
    }
}

// The build marks a file IMAGE by its name's ending (cmake/GameData.cmake); the names it
// marks are the ones the picture formats read, in any case.
TEST(BuiltManifest, ItsPicturesAreTheNamesThePictureFormatsRead) {
    const fs::path dir =
        fs::temp_directory_path() / ("q2-manifest-names-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data/img");
    const char* names[] = {"a.png", "b.PNG", "c.jpg",  "d.jpeg",    "e.JpEg",
                           "f.gif", "g.bmp", "h.webp", "i.png.txt", "j.jpg.dat",
                           "png",   "k_jpg", "l.pngx", "m.jpeg2",   "n.xml"};
    for (const char* name : names) std::ofstream(dir / "data/img" / name) << "x";
    std::ofstream(dir / "font.ttf") << "x";
    const std::string command =
        std::string("\"") + Q2_CMAKE_COMMAND + "\" -DSOURCE_DATA=\"" + (dir / "data").string() +
        "\" -DOUT_DIR=\"" + (dir / "out").string() + "\" -DFONT_MINCHO=\"" +
        (dir / "font.ttf").string() + "\" -DFONT_PEN=\"" + (dir / "font.ttf").string() +
        "\" -P \"" + Q2_SOURCE_DIR + "/cmake/GameData.cmake\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(dir / "out/manifest/default.json");
    const auto doc = nlohmann::json::parse(in);
    std::set<std::string> seen;
    for (const auto& e : doc["assets"]) {
        const std::string id = e["id"];
        if (id.rfind("data/img/", 0) != 0) continue;
        seen.insert(id);
        EXPECT_EQ(e["type"] == "IMAGE", plat::pictures::isPictureName(id))
            << id << " is " << e["type"];
    }
    EXPECT_EQ(seen.size(), std::size(names));
    fs::remove_all(dir);
}
