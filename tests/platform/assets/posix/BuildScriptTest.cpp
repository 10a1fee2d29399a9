// The build's data script (cmake/GameData.cmake) over names of its own. It runs on the machine
// that builds, for the Windows build too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/picture/Pictures.h"

namespace fs = std::filesystem;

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
