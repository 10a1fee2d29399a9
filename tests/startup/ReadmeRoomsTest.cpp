// README.md's "Where things are" table against the sources: a folder's code and its tests
// include only headers of the folders its line names (and of what those use in turn), the
// libraries and test programs link only those, and the benchmarks and fuzz harnesses take the
// game's tags from screen/EventScript.h instead of writing them out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screen/EventScript.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = Q2_SOURCE_DIR;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct Room {
    std::set<std::string> uses;     // folders named on its line
    std::set<std::string> headers;  // single headers named there (`screen/EventScript.h`)
};

// The table's rows, by folder ("platform/core"): "| `<folder>/` | <owns> | <may use> |".
std::map<std::string, Room> readmeRooms() {
    std::ifstream in(kRoot / "README.md");
    std::string line;
    bool inSection = false;
    std::vector<std::pair<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        if (line.rfind("### ", 0) == 0) inSection = line == "### Where things are";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        const size_t end = line.find('`', 3);
        const size_t last = line.rfind('|', line.size() - 2);
        if (end == std::string::npos || last == std::string::npos) continue;
        std::string folder = line.substr(3, end - 3);
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        rows.emplace_back(folder, line.substr(last + 1, line.size() - last - 2));
    }
    // A folder is named by its last part ("core", "display", "support").
    std::map<std::string, std::string> byName;
    for (const auto& [folder, _] : rows) byName[fs::path(folder).filename().string()] = folder;
    std::map<std::string, Room> rooms;
    const std::regex header("`([a-z_]+/[A-Za-z_/]+\\.h)`");
    for (const auto& [folder, cell] : rows) {
        Room& room = rooms[folder];
        std::istringstream names(cell.substr(0, cell.find(';')));
        std::string item;
        while (std::getline(names, item, ',')) {
            std::istringstream words(item);
            std::string word;
            words >> word;
            if (auto it = byName.find(word); it != byName.end()) room.uses.insert(it->second);
        }
        for (std::sregex_iterator m(cell.begin(), cell.end(), header), e; m != e; ++m)
            room.headers.insert((*m)[1]);
    }
    return rooms;
}

// The folders a room may use: its own, those its line names, and what those use in turn.
std::set<std::string> reach(const std::map<std::string, Room>& rooms, const std::string& folder) {
    std::set<std::string> out{folder};
    std::function<void(const std::string&)> walk = [&](const std::string& f) {
        auto it = rooms.find(f);
        if (it == rooms.end()) return;
        for (const std::string& used : it->second.uses)
            if (out.insert(used).second) walk(used);
    };
    walk(folder);
    return out;
}

// The room a header belongs to: the longest folder of the table it lies in; a test fixture
// (tests/<folder>/...) belongs to the folder it tests.
std::string roomOf(const std::map<std::string, Room>& rooms, std::string header) {
    if (header.rfind("tests/", 0) == 0) header = header.substr(6);
    std::string best;
    for (const auto& [folder, _] : rooms)
        if (header.rfind(folder + "/", 0) == 0 && folder.size() > best.size()) best = folder;
    return best;
}

std::vector<fs::path> sourcesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c"))
            out.push_back(entry.path());
    }
    return out;
}

// The code folders whose includes the table rules, each with its tests.
const char* const kCodeRooms[] = {
    "platform/core",    "platform/geom", "platform/events", "platform/picture",
    "platform/display", "platform/text", "platform/ui",     "platform/assets",
    "platform/app",     "support",       "components",      "screen",
    "startup",          "fuzz",
};

}  // namespace

TEST(ReadmeRooms, EachFolderAndItsTestsIncludeOnlyWhatItsLineAllows) {
    const auto rooms = readmeRooms();
    ASSERT_GE(rooms.size(), 14u) << "the table was not found in README.md";
    const std::regex include("#include \"([^\"]+)\"");
    for (const char* folder : kCodeRooms) {
        ASSERT_TRUE(rooms.count(folder)) << folder << " has no line in the table";
        const std::set<std::string> allowed = reach(rooms, folder);
        std::set<std::string> headers = rooms.at(folder).headers;
        const fs::path tests = fs::path("tests") / folder;
        const auto& testRoom = rooms.at("tests");
        for (const fs::path& dir : {fs::path(folder), tests}) {
            for (const fs::path& file : sourcesIn(kRoot / dir)) {
                const std::string text = readFile(file);
                std::set<std::string> allowedHeaders = headers;
                if (dir == tests)
                    allowedHeaders.insert(testRoom.headers.begin(), testRoom.headers.end());
                for (std::sregex_iterator m(text.begin(), text.end(), include), e; m != e; ++m) {
                    const std::string header = (*m)[1];
                    const std::string room = roomOf(rooms, header);
                    if (room.empty() || allowed.count(room) || allowedHeaders.count(header))
                        continue;
                    ADD_FAILURE() << fs::relative(file, kRoot).string() << " includes " << header
                                  << ", of " << room << ", which " << folder << " may not use";
                }
            }
        }
    }
}

TEST(ReadmeRooms, LibrariesAndTestProgramsLinkOnlyWhatTheirLineAllows) {
    const auto rooms = readmeRooms();
    const std::string cmake = readFile(kRoot / "CMakeLists.txt");
    // q2_library(<name> DIR <folder> DEPS ...) and q2_tests(<name>): test_<name> tests it.
    std::map<std::string, std::string> folderOf;
    std::map<std::string, std::string> depsOf;
    const std::regex library("q2_library\\((\\w+)\\s+DIR\\s+([^\\s)]+)([^)]*)\\)");
    for (std::sregex_iterator m(cmake.begin(), cmake.end(), library), e; m != e; ++m) {
        folderOf[(*m)[1]] = (*m)[2];
        depsOf[(*m)[1]] = (*m)[3];
    }
    ASSERT_TRUE(folderOf.count("platform_picture"));
    const std::regex links("target_link_libraries\\(test_(\\w+)\\s+PRIVATE([^)]*)\\)");
    for (std::sregex_iterator m(cmake.begin(), cmake.end(), links), e; m != e; ++m)
        depsOf["test_" + (*m)[1].str()] = (*m)[2];
    for (const auto& [target, deps] : depsOf) {
        const std::string lib = target.rfind("test_", 0) == 0 ? target.substr(5) : target;
        ASSERT_TRUE(folderOf.count(lib)) << target << " tests no library of the project";
        const std::set<std::string> allowed = reach(rooms, folderOf[lib]);
        std::istringstream words(deps);
        std::string word;
        while (words >> word) {
            if (!folderOf.count(word) || allowed.count(folderOf[word])) continue;
            ADD_FAILURE() << target << " links " << word << ", of " << folderOf[word] << ", which "
                          << folderOf[lib] << " may not use";
        }
    }
}

TEST(ReadmeRooms, BenchmarksAndHarnessesTakeTheTagsFromTheirHeader) {
    std::vector<fs::path> files = sourcesIn(kRoot / "bench");
    for (const fs::path& f : sourcesIn(kRoot / "fuzz" / "entries")) files.push_back(f);
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const std::string text = readFile(file);
        for (plat::StringView tag : eventscript::kTags) {
            const std::string written = "\"" + plat::toUtf8(tag);
            EXPECT_EQ(text.find(written), std::string::npos)
                << fs::relative(file, kRoot).string() << " writes the tag " << written << "\"";
        }
    }
}
