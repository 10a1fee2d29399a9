// The build marks the opening's first background for preloading (cmake/GameData.cmake) with
// its own copy of the screen's tag and picture rule, since CMake cannot read C++: for the
// same script line it must mark the picture the screen draws, and none where the screen
// clears the layer. The script runs in a POSIX shell, on the machine that builds (for the
// Windows build too).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "screen/EventScript.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The tag's argument as the text engine hands it on: blanks trimmed.
std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The pictures the data script marks for preloading, for an opening that begins with
// ">img_back>" + written.
std::set<std::string> preloadedPictures(const fs::path& root, const std::string& written) {
    fs::remove_all(root);
    const fs::path data = root / "data";
    write(data / "event/opn.dat",
          plat::toUtf8(eventscript::kImgBack) + written + "\r\nA line of text.\r\n");
    // Every file the name could stand for, so that the manifest lists them all.
    const std::string name = trimmed(written);
    if (!name.empty()) write(data / "img" / name, "picture");
    write(data / "img" / (name + ".jpg"), "picture");
    write(root / "fonts/mincho.ttf", "font");
    write(root / "fonts/pen.ttf", "font");

    const fs::path out = root / "out";
    const fs::path log = root / "cmake.log";
    const std::string command = std::string("'") + Q2_CMAKE_COMMAND + "' -DSOURCE_DATA='" +
                                data.string() + "' -DOUT_DIR='" + out.string() +
                                "' -DFONT_MINCHO='" + (root / "fonts/mincho.ttf").string() +
                                "' -DFONT_PEN='" + (root / "fonts/pen.ttf").string() + "' -P '" +
                                Q2_SOURCE_DIR + "/cmake/GameData.cmake' >'" + log.string() +
                                "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << readFile(log);

    std::set<std::string> marked;
    const auto manifest =
        nlohmann::json::parse(readFile(out / "manifest/default.json"), nullptr, false);
    EXPECT_TRUE(manifest.is_object()) << readFile(log);
    if (!manifest.is_object()) return marked;
    for (const auto& entry : manifest["assets"]) {
        const std::string id = entry.value("id", "");
        if (id.starts_with("data/img/") && entry.value("preload", false)) marked.insert(id);
    }
    return marked;
}

TEST(GameDataPreload, MarksThePictureTheScreenDrawsForTheFirstBackground) {
    const fs::path root =
        fs::path(::testing::TempDir()) / ("q2-preload-rule-" + std::to_string(::getpid()));
    for (const std::string written :
         {"street", " room ", "mio.png", "a.png.old", "a.jpeg", "none", "", " "}) {
        const plat::String name = plat::fromUtf8(trimmed(written));
        std::set<std::string> expected;
        if (!eventscript::clearsLayer(name))
            expected.insert("data/img/" + plat::toUtf8(eventscript::pictureFile(name)));
        EXPECT_EQ(preloadedPictures(root, written), expected) << "\">img_back>" << written << "\"";
    }
    fs::remove_all(root);
}

}  // namespace
