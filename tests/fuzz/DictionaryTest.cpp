// The script harness's dictionary (fuzz/dict/script.dict) is a copy of the game's tags, as
// libFuzzer reads it: a tag the game adds or renames must reach it, or the fuzzer stops
// trying it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "screen/EventScript.h"

TEST(ScriptDictionary, HoldsEveryTagOfTheGame) {
    std::ifstream in(std::filesystem::path(Q2_SOURCE_DIR) / "fuzz/dict/script.dict");
    ASSERT_TRUE(in);
    std::set<std::string> words;
    for (std::string line; std::getline(in, line);) {
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            words.insert(line.substr(1, line.size() - 2));
    }
    for (const plat::StringView tag : eventscript::kTags)
        EXPECT_TRUE(words.count(plat::toUtf8(tag)))
            << plat::toUtf8(tag) << " is missing from fuzz/dict/script.dict";
}
