// Every input kept under fuzz/regressions/<harness>/ (each once crashed, hung or ran out of
// memory in a harness) and every seed under fuzz/seeds/<harness>/ goes through the entry the
// harness uses. Passing means returning: no crash, no escaping exception, no sanitizer report,
// within the test's timeout.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/entries/Entries.h"

namespace fs = std::filesystem;

namespace {

struct Kept {
    std::string harness;
    fs::path file;
};

void PrintTo(const Kept& kept, std::ostream* os) { *os << kept.file.string(); }

std::vector<Kept> keptUnder(const char* folder) {
    std::vector<Kept> out;
    const fs::path root = fs::path(Q2_SOURCE_DIR) / "fuzz" / folder;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(root, ec)) {
        if (!dir.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(dir.path())) {
            if (file.is_regular_file())
                out.push_back({dir.path().filename().string(), file.path()});
        }
    }
    std::sort(out.begin(), out.end(), [](const Kept& a, const Kept& b) { return a.file < b.file; });
    return out;
}

// fuzz/regressions/open.txt: "harness/file reason" for each input whose fix is still to
// come from elsewhere.
std::map<std::string, std::string> openFaults() {
    std::map<std::string, std::string> out;
    std::ifstream in(fs::path(Q2_SOURCE_DIR) / "fuzz" / "regressions" / "open.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string file, reason;
        words >> file;
        std::getline(words >> std::ws, reason);
        out[file] = reason;
    }
    return out;
}

std::string testName(const ::testing::TestParamInfo<Kept>& info) {
    std::string name = info.param.harness + "_" + info.param.file.filename().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class Replay : public ::testing::TestWithParam<Kept> {};

}  // namespace

TEST_P(Replay, ReturnsFromItsHarness) {
    const Kept& kept = GetParam();
    const auto open = openFaults();
    if (auto it = open.find(kept.harness + "/" + kept.file.filename().string()); it != open.end()) {
        GTEST_SKIP() << "open: " << it->second;
    }
    const q2fuzz::Entry entry = q2fuzz::entryNamed(kept.harness);
    ASSERT_NE(entry, nullptr) << "no harness named " << kept.harness;
    std::ifstream in(kept.file, std::ios::binary);
    ASSERT_TRUE(in) << kept.file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Regressions, Replay, ::testing::ValuesIn(keptUnder("regressions")),
                         testName);
INSTANTIATE_TEST_SUITE_P(Seeds, Replay, ::testing::ValuesIn(keptUnder("seeds")), testName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Replay);
