/*
 * Tests plat::System, mainly how parseArguments writes --window- options into a window attribute
 * record and reports bad ones on stderr. Each option is read by the type its field already holds.
 * Each case builds a fresh record with attributes() and runs its options through parse(), which
 * captures stderr, so a case checks both the record and the message. Later tests cover the stored
 * command line, the application directory, entry points looked up by name, and the exit listeners
 * that System::exit runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/app/System.h"

using plat::Dynamic;
using plat::Record;

namespace {

// Builds the record a window starts from. The value each field holds decides how its option is
// read: an int takes a number, a bool takes true, false, 0, 1 or no value, text takes the rest of
// the argument, and a null field takes either an integer or text.
plat::RecordPtr attributes() {
    auto window = Record::make({{u"alwaysOnTop", false},
                                {u"frameRate", 30},
                                {u"fullscreen", false},
                                {u"height", 800},
                                {u"resizable", true},
                                {u"title", u"Quenda2"},
                                {u"width", 1200},
                                {u"x", nullptr},
                                {u"element", nullptr},
                                {u"parameters", Record::make()}});
    // Context is a record nested in the window record. Options such as --window-vsync reach its
    // fields by their own names, while --window-context itself is refused.
    window->set(u"context",
                Record::make({{u"background", 0xFFFFFF}, {u"vsync", false}, {u"type", nullptr}}));
    return window;
}

// Parses the options; returns what went to stderr.
std::string parse(Record& r, std::vector<std::string> args) {
    // parseArguments reads argv as a C main would, so slot 0 holds a program name and only what
    // follows counts as options.
    args.insert(args.begin(), "Quenda2");
    // The char pointers point into the strings of args, which live until parseArguments returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    plat::System::parseArguments(r, static_cast<int>(argv.size()), argv.data());
    return ::testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(WindowOptions, OverrideAttributesByTheirType) {
    struct Case {
        std::string arg;
        const char16_t* field;
        bool inContext;
        Dynamic expected;
    };
    // Hex numbers are accepted: 0x320 is 800, the same as the default, so only the empty stderr
    // shows it was taken. A bare bool option reads as true, and the UTF-8 bytes of the title must
    // become the char16_t text expected.
    const Case cases[] = {
        {"--window-width=600", u"width", false, 600},
        {"--window-height=0x320", u"height", false, 800},
        {"--window-fullscreen", u"fullscreen", false, true},
        {"--window-resizable=false", u"resizable", false, false},
        {"--window-resizable=0", u"resizable", false, false},
        {"--window-alwaysOnTop=true", u"alwaysOnTop", false, true},
        {"--window-always-on-top=1", u"alwaysOnTop", false, true},
        {"--window-frame-rate=60", u"frameRate", false, 60},
        {"--window-title=Hello =) \xE3\x81\x82", u"title", false, u"Hello =) \u3042"},
        {"--window-x=-20", u"x", false, -20},              // null field: an integer
        {"--window-x=none", u"x", false, nullptr},         // a position may be none: centred
        {"--window-width=16384", u"width", false, 16384},  // the largest SDL makes
        {"--window-height=1", u"height", false, 1},
        {"--window-frame-rate=1000", u"frameRate", false, 1000},
        {"--window-background=0xFFFFFF", u"background", true, 0xFFFFFF},
        {"--window-element=canvas", u"element", false, u"canvas"},  // null field: the text
        {"--window-vsync=true", u"vsync", true, true},              // a field of the context
        {"--window-background=0x000000", u"background", true, 0},
        {"--window-type=opengl", u"type", true, u"opengl"},
    };
    for (const Case& c : cases) {
        auto r = attributes();
        const std::string err = parse(*r, {c.arg});
        // Fields of the context record are looked up in that nested record, not in the outer one.
        const Record& target = c.inContext ? *r->get(u"context").asRecord() : *r;
        EXPECT_EQ(target.get(c.field), c.expected)
            << c.arg << " -> " << plat::toUtf8(target.get(c.field).toString());
        // A valid option writes nothing to stderr.
        EXPECT_EQ(err, "") << c.arg;
    }
}

TEST(WindowOptions, BadOptionsAreNamedAndLeaveTheRecordAlone) {
    // Each is refused: letters or a unit where a number goes, an empty value, a missing value for
    // a field that is not a bool, a number beyond int range, a word that is not a bool, a record
    // field, and a name the record does not have.
    const std::string bad[] = {
        "--window-width=abc", "--window-width=12px",        "--window-width=",
        "--window-width",     "--window-width=99999999999", "--window-fullscreen=maybe",
        "--window-context=1", "--window-parameters=x",      "--window-colour=red",
    };
    for (const std::string& arg : bad) {
        auto r = attributes();
        const auto before = r->get(u"context").asRecord()->fields();
        // The valid option after the bad one shows that parsing goes on past an error.
        const std::string err = parse(*r, {arg, "--window-height=600"});
        EXPECT_NE(err.find(arg), std::string::npos) << "the message names the option: " << err;
        // A bad option gives exactly one line on stderr.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(r->get(u"width"), Dynamic(1200)) << arg;
        EXPECT_EQ(r->get(u"fullscreen"), Dynamic(false)) << arg;
        EXPECT_TRUE(r->get(u"context").isRecord()) << arg;
        EXPECT_EQ(r->get(u"height"), Dynamic(600)) << "later options still apply after " << arg;
    }
}

// Sides within their range that make a window of more than maxWindowPixels: named in one
// line, and the window starts at the largest size of the same proportions that holds.
TEST(WindowOptions, AWindowOfTooManyPixelsStartsAtTheLargestThatHolds) {
    // The expected sizes below keep the proportions of the request. 16384 x 9216 is 150994944
    // pixels, so both sides scale by about 2/3 to 10922 x 6144, which is 67104768 and fits. 8193 x
    // 8192 goes just over and starts at 8192 x 8191.
    ASSERT_EQ(plat::System::maxWindowPixels, 67108864);
    struct Case {
        std::vector<std::string> args;
        int w, h;
        bool said;
    } cases[] = {
        {{"--window-width=16384", "--window-height=16384"}, 8192, 8192, true},
        {{"--window-width=16384", "--window-height=2"}, 16384, 2, false},
        {{"--window-width=7680", "--window-height=4320"}, 7680, 4320, false},  // 8K fits
        {{"--window-width=7200", "--window-height=4800"}, 7200, 4800, false},
        {{"--window-width=8192", "--window-height=8192"}, 8192, 8192, false},  // 2^26 exactly
        {{"--window-width=8193", "--window-height=8192"}, 8192, 8191, true},
        {{"--window-width=16384", "--window-height=9216"}, 10922, 6144, true},
        {{"--window-height=16384", "--window-width=16384", "--window-width=600"},
         600,
         16384,
         false},  // the last option counts
    };
    for (const Case& c : cases) {
        auto r = attributes();
        const std::string err = parse(*r, c.args);
        // Failure messages name only the first two options of a case.
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(r->get(u"width"), Dynamic(c.w)) << what;
        EXPECT_EQ(r->get(u"height"), Dynamic(c.h)) << what;
        // Whatever was asked, the size the record ends with stays within the limit.
        EXPECT_LE(int64_t(c.w) * c.h, plat::System::maxWindowPixels);
        if (!c.said) {
            EXPECT_EQ(err, "") << what;
            continue;
        }
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // The one line names the limit and the size the window starts at, in the form "starts at W
        // x H".
        EXPECT_NE(err.find("67108864"), std::string::npos) << err;
        EXPECT_NE(err.find("starts at " + std::to_string(c.w) + " x " + std::to_string(c.h)),
                  std::string::npos)
            << err;
    }
}

// Options of another kind are left to whoever reads them; a bare word is nobody's option and
// is named, as an unknown option is, one line each; what the line quotes cannot act on the
// terminal.
TEST(WindowOptions, OtherOptionsAreLeftAloneAndBareWordsNamed) {
    auto r = attributes();
    // Options without the --window- prefix, and the prefix with no name after it, are not window
    // options and write nothing.
    EXPECT_EQ(parse(*r, {"--width=5", "-window-width=5", "--window-"}), "");
    // An empty string, a string of control characters and a 300-character word are each named in a
    // single line.
    const std::string bare[] = {"hello", "window-width=5", "", "\x1b]0;title\x07\x1b[2J",
                                std::string(300, 'w')};
    for (const std::string& arg : bare) {
        const std::string err = parse(*r, {arg, "--window-height=600"});
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("argument \"" + plat::nameForMessage(arg) + "\": not a window option"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        // The 300-character word must come out shortened in the message, keeping the line under
        // 300 bytes.
        EXPECT_LT(err.size(), 300u) << err;
        EXPECT_EQ(r->get(u"height"), Dynamic(600)) << "the options after it still apply";
    }
    // An unknown window option is quoted with '?' in place of its escape byte.
    const std::string err = parse(*r, {"--window-\x1b[2J=1"});
    EXPECT_NE(err.find("window option --window-?[2J=1: no such window attribute"),
              std::string::npos)
        << err;
    // None of these arguments changed width.
    EXPECT_EQ(r->get(u"width"), Dynamic(1200));
}

TEST(WindowOptions, TheStoredCommandLineIsUsed) {
    std::vector<std::string> args = {"Quenda2", "--window-width=640", "--window-hidden=true"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Stores argc and argv for the later parseArguments call that takes no arguments, so args and
    // argv must outlive that call.
    plat::System::setCommandLine(static_cast<int>(argv.size()), argv.data());
    auto r = attributes();
    plat::System::parseArguments(*r);
    EXPECT_EQ(r->get(u"width"), Dynamic(640));
    // --window-hidden names no field of this record, and parsing must not add one.
    EXPECT_FALSE(r->has(u"hidden")) << "no such attribute in this record";
    // Clears the stored command line so later tests do not parse it.
    plat::System::setCommandLine(0, nullptr);
}

TEST(System, ApplicationDirectoryIsTheExecutablesFolderWithASeparator) {
    const std::string dir = plat::toUtf8(plat::System::applicationDirectory());
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), std::filesystem::path::preferred_separator);
    // The tests run in the build folder too: only a full path tells the two apart.
    const std::filesystem::path path(std::u8string(dir.begin(), dir.end()));
    EXPECT_TRUE(path.is_absolute()) << dir;
    // With the trailing separator, parent_path() drops only that separator, so this compares the
    // folder itself with Q2_BINARY_DIR from the build.
    EXPECT_TRUE(std::filesystem::equivalent(path.parent_path(), Q2_BINARY_DIR)) << dir;
}

TEST(System, EntryPointsAreFoundByName) {
    // An unregistered name gives nullptr.
    EXPECT_EQ(plat::System::entryPoint(u"Nothing"), nullptr);
    // The unary + turns the captureless lambda into a plain function pointer, so the registered
    // value and the one looked up can be compared.
    auto entry = +[](const plat::RecordPtr&) {};
    plat::System::registerEntryPoint(u"Test", entry);
    EXPECT_EQ(plat::System::entryPoint(u"Test"), entry);
}

// EXPECT_EXIT runs the block in a child process. The listener's line on stderr shows it ran with
// code 3, and the process must then exit with that code.
TEST(SystemDeathTest, ExitRunsTheExitListenersWithTheCode) {
    EXPECT_EXIT(
        {
            plat::Application app;
            app.onExit.push_back([](int code) { fprintf(stderr, "exit listener %d\n", code); });
            plat::System::exit(3);
        },
        ::testing::ExitedWithCode(3), "exit listener 3");
}
