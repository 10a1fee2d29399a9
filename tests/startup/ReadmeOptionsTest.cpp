// README.md's table of window options against the attribute record the game builds: every
// option in the table reaches, through the command-line parser, the attribute of its name,
// whose built-in value is the table's default; every attribute the command line can set is
// in the table; and the range a row gives ("`1` to `16384`", "`0` or more") is the one the
// parser takes, while a number row without one takes any 32-bit integer.
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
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
    std::string what;    // the rest of the row: what it sets, and the range if it has one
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
                        line.substr(valueStart + 3, valueEnd - valueStart - 3),
                        line.substr(valueEnd + 1)});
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

// Parses one option into a fresh record; returns what went to stderr.
std::string parse(Record& attributes, std::string arg) {
    char* argv[] = {const_cast<char*>("Quenda2"), arg.data()};
    ::testing::internal::CaptureStderr();
    plat::System::parseArguments(attributes, 2, argv);
    return ::testing::internal::GetCapturedStderr();
}

// Whether the option takes the number: silently, and the attribute then holds it.
bool takes(const std::string& option, const std::string& attribute, long long number) {
    const RecordPtr attributes = ApplicationMain::windowAttributes(nullptr);
    const std::string err = parse(*attributes, option + "=" + std::to_string(number));
    const Dynamic now = settable(*attributes).at(attribute);
    return err.empty() && now.isNumber() && now.asInt() == number;
}

struct Range {
    long long min, max;
};

// "`-32768` to `32767`", "`0x000000` to `0xFFFFFF`" or "`0` or more" in a row's text.
std::optional<Range> rangeIn(const std::string& what) {
    const std::string number = "`(-?(?:0x[0-9A-Fa-f]+|[0-9]+))`";
    auto read = [](const std::string& t) { return std::stoll(t, nullptr, 0); };
    std::smatch m;
    if (std::regex_search(what, m, std::regex(number + " to " + number)))
        return Range{read(m[1]), read(m[2])};
    if (std::regex_search(what, m, std::regex(number + " or more")))
        return Range{read(m[1]), INT_MAX};
    return std::nullopt;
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
            parse(*attributes, row.option + "=" + candidate);  // may name a wrong type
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

TEST(ReadmeOptions, EachNumberRowStatesTheRangeTheParserTakes) {
    const auto defaults = settable(*ApplicationMain::windowAttributes(nullptr));
    int ranges = 0;
    for (const Row& row : readmeRows()) {
        SCOPED_TRACE(row.option);
        // The attribute a number reaches, if any.
        const RecordPtr probed = ApplicationMain::windowAttributes(nullptr);
        parse(*probed, row.option + "=7");
        std::string attribute;
        for (const auto& [name, value] : settable(*probed))
            if (!(value == defaults.at(name)) && value.isNumber()) attribute = name;
        const std::optional<Range> range = rangeIn(row.what);
        if (attribute.empty()) {
            EXPECT_FALSE(range) << "a range on a row that takes no number";
            continue;
        }
        if (!range) {
            EXPECT_TRUE(takes(row.option, attribute, INT_MIN) &&
                        takes(row.option, attribute, INT_MAX))
                << "the parser bounds " << attribute << ", but README.md's row states no range";
            continue;
        }
        ++ranges;
        const Dynamic& fallback = defaults.at(attribute);
        if (fallback.isNumber()) {
            EXPECT_GE(fallback.asInt(), range->min) << "the default is outside the row's range";
            EXPECT_LE(fallback.asInt(), range->max) << "the default is outside the row's range";
        }
        EXPECT_TRUE(takes(row.option, attribute, range->min)) << "the lowest value, " << range->min;
        EXPECT_TRUE(takes(row.option, attribute, range->max))
            << "the highest value, " << range->max;
        EXPECT_FALSE(takes(row.option, attribute, range->min - 1))
            << "below the range, " << range->min - 1;
        if (range->max < INT_MAX) {
            EXPECT_FALSE(takes(row.option, attribute, range->max + 1))
                << "above the range, " << range->max + 1;
        }
    }
    EXPECT_GT(ranges, 0) << "no row of README.md's options table states a range";
}
