// README.md's table of window options against the attribute record the game builds: every
// option in the table reaches, through the command-line parser, the attribute of its name,
// whose built-in value is the table's default; and every attribute the command line can set
// is in the table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/app/System.h"
#include "startup/ApplicationMain.h"

using plat::Dynamic;
using plat::Record;
using plat::RecordPtr;

namespace {

struct Row {
    std::string option;  // "--window-width"
    std::string value;   // the default as written: "1200", "true", "none", "0xFFFFFF", "Quenda2"
};

// The table's rows: "| `--window-<name>` | `<default>` | ...".
std::vector<Row> readmeRows() {
    std::ifstream in(std::string(Q2_SOURCE_DIR) + "/README.md");
    std::vector<Row> rows;
    const std::string start = "| `--window-";
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(start, 0) != 0) continue;
        const size_t optionEnd = line.find('`', 3);
        const size_t valueStart = line.find("| `", optionEnd);
        if (optionEnd == std::string::npos || valueStart == std::string::npos) continue;
        const size_t valueEnd = line.find('`', valueStart + 3);
        if (valueEnd == std::string::npos) continue;
        rows.push_back({line.substr(3, optionEnd - 3),
                        line.substr(valueStart + 3, valueEnd - valueStart - 3)});
    }
    return rows;
}

// The attributes the command line can set, window then rendering context, by name.
std::map<std::string, Dynamic> settable(const Record& window) {
    std::map<std::string, Dynamic> out;
    for (const auto& [name, value] : window.fields()) {
        if (value.isRecord()) continue;
        out[plat::toUtf8(name)] = value;
    }
    for (const auto& [name, value] : window.get(u"context").asRecord()->fields())
        out[plat::toUtf8(name)] = value;
    return out;
}

std::string written(const Dynamic& v) {
    if (v.isNull()) return "none";
    if (v.isBool()) return v.asBool() ? "true" : "false";
    return plat::toUtf8(v.toString());
}

}  // namespace

TEST(ReadmeOptions, EveryOptionSetsItsAttributeWhoseDefaultIsTheTables) {
    const RecordPtr defaults = ApplicationMain::windowAttributes(nullptr);
    const auto before = settable(*defaults);
    const auto rows = readmeRows();
    ASSERT_FALSE(rows.empty()) << "no options table in README.md";

    std::map<std::string, std::string> covered;  // attribute -> option
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option);
        // Which attribute the option reaches: give it values of each type and look what changed.
        std::string probe;
        for (const char* candidate : {"7", "true", "false"}) {
            const RecordPtr attributes = ApplicationMain::windowAttributes(nullptr);
            std::string arg = row.option + "=" + candidate;
            char* argv[] = {const_cast<char*>("Quenda2"), arg.data()};
            ::testing::internal::CaptureStderr();  // the parser names values of the wrong type
            plat::System::parseArguments(*attributes, 2, argv);
            ::testing::internal::GetCapturedStderr();
            for (const auto& [name, value] : settable(*attributes))
                if (!(value == before.at(name))) probe = name;
            if (!probe.empty()) break;
        }
        ASSERT_FALSE(probe.empty()) << "the option sets no window attribute";
        EXPECT_EQ(covered.count(probe), 0u) << "a second option for " << probe;
        covered[probe] = row.option;
        const Dynamic& value = before.at(probe);
        if (value.isNumber() && row.value.rfind("0x", 0) == 0)
            EXPECT_EQ(value.asInt(), std::stoi(row.value, nullptr, 16)) << probe;
        else
            EXPECT_EQ(row.value, written(value)) << probe;
    }
    for (const auto& [name, value] : before)
        EXPECT_EQ(covered.count(name), 1u)
            << "the attribute " << name << " (default " << written(value)
            << ") is missing from README.md's options table";
}
