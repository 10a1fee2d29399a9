/*
 * Keeps the process's arguments, turns "--window-" options into fields of the window attribute
 * record, holds the table of named entry points, and ends the process. parseArguments() walks each
 * argument after the program and hands every window option to applyOption(). applyOption() finds
 * the field in the record or in its context record, reads the value by the field's present type,
 * checks the ranges in kBounds, and then either writes the value back or names the problem on
 * stderr. After all the options, limitArea() shrinks a window whose area is too large. The
 * argument list and the entry point table are function-local statics, made on first use.
 */
#include "platform/app/System.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/core/ExecutableFolder.h"

namespace plat {
namespace System {

namespace {

// A function-local static, so the list exists whenever setCommandLine or parseArguments first
// runs.
std::vector<std::string>& commandLine() {
    static std::vector<std::string> args;
    return args;
}

// "always-on-top" -> "alwaysOnTop"; a name without dashes stays as it is.
String camelCase(const std::string& name) {
    String out;
    bool upper = false;
    for (char c : name) {
        if (c == '-') {
            upper = true;
            continue;
        }
        // Only a lowercase ASCII letter right after a dash is raised, and each byte becomes one
        // char16_t as it is.
        out += static_cast<char16_t>(upper && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        upper = false;
    }
    return out;
}

std::optional<int32_t> readInt(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t pos = 0;
    try {
        // Hex needs at least one digit after the prefix. "0x" alone goes to base 10, where stoll
        // stops at the x and the length check below refuses it.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const long long v = hex ? std::stoll(text.substr(2), &pos, 16) : std::stoll(text, &pos, 10);
        // Trailing text refuses the whole value: for "12px", stoll stops at position 2 of 4.
        if (pos != (hex ? text.size() - 2 : text.size())) return std::nullopt;
        // Hex up to 0xFFFFFFFF is taken as 32 bits and may come out negative, so 0xFFFFFFFF gives
        // -1. Decimal must fit int32 as it stands.
        if (hex && v <= 0xFFFFFFFFLL) return static_cast<int32_t>(static_cast<uint32_t>(v));
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(v);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<bool> readBool(const std::string& text, bool hasValue) {
    // An option with no "=" is true, so "--window-fullscreen" sets the flag.
    // "--window-fullscreen=" has an empty value, which is neither true nor false and is refused.
    if (!hasValue || text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// The integers an attribute can mean; a value outside is named and left out, as a value of
// the wrong type is. SDL refuses a window side above 16384 pixels, X11 keeps a window's
// position in 16 bits (a larger one wraps round), and the loop's clock counts milliseconds,
// so it paces at most 1000 frames a second.
struct Bounds {
    const char16_t* name;
    int32_t min;
    int32_t max;
    bool none;             // "none" is a value too: no position, so centred
    const char* expected;  // for the message
};
// Looked up by the camel-case name. The background's top is 24 bits, with no alpha.
constexpr Bounds kBounds[] = {
    {u"width", 1, 16384, false, "a width from 1 to 16384 pixels"},
    {u"height", 1, 16384, false, "a height from 1 to 16384 pixels"},
    {u"x", -32768, 32767, true, "a position from -32768 to 32767 pixels, or none"},
    {u"y", -32768, 32767, true, "a position from -32768 to 32767 pixels, or none"},
    {u"frameRate", 1, 1000, false, "a frame rate from 1 to 1000"},
    {u"background", 0, 0xFFFFFF, false, "a colour from 0x000000 to 0xFFFFFF"},
    {u"antialiasing", 0, INT32_MAX, false, "0 or more"},
    {u"colorDepth", 1, 32, false, "a depth from 1 to 32 bits"},
};

const Bounds* boundsOf(const String& name) {
    for (const Bounds& b : kBounds)
        if (name == b.name) return &b;
    return nullptr;
}

void applyOption(Record& window, const std::string& arg) {
    // parseArguments passes only arguments longer than "--window-", so body is never empty.
    const std::string body = arg.substr(9);  // after "--window-"
    const size_t eq = body.find('=');
    const bool hasValue = eq != std::string::npos;
    // With no "=", eq is npos and substr takes the whole body as the name.
    const String name = camelCase(body.substr(0, eq));
    const std::string value = hasValue ? body.substr(eq + 1) : std::string();

    Record* target = nullptr;
    // The top-level record wins when both it and context have the name. Context is searched only
    // when it holds a record.
    if (window.has(name)) {
        target = &window;
    } else if (auto context = window.get(u"context").asRecord(); context && context->has(name)) {
        target = context.get();
    }
    if (!target) {
        std::cerr << "window option " << nameForMessage(arg)
                  << ": no such window attribute; ignored\n";
        return;
    }
    const Dynamic current = target->get(name);
    auto wrongType = [&](const char* expected) {
        std::cerr << "window option " << nameForMessage(arg) << ": expected " << expected
                  << "; ignored\n";
    };
    // A bounded name takes this branch only while its field holds a number or null; a bounded
    // field holding a bool goes on to the Bool branch. For example, "--window-width=20000" reads
    // 20000, which is above 16384, and is refused. "--window-x=none" stores null.
    if (const Bounds* bounds = boundsOf(name); bounds && (current.isNumber() || current.isNull())) {
        const auto i = readInt(value);
        if (bounds->none && value == "none")
            target->set(name, nullptr);
        else if (i && *i >= bounds->min && *i <= bounds->max)
            target->set(name, static_cast<int>(*i));
        else
            wrongType(bounds->expected);
    } else if (current.isBool()) {
        if (auto b = readBool(value, hasValue))
            target->set(name, *b);
        else
            wrongType("true or false");
    } else if (current.isNumber()) {
        if (auto i = readInt(value))
            target->set(name, static_cast<int>(*i));
        else
            wrongType("an integer");
    } else if (current.isString()) {
        // A String field takes any text, the empty one too.
        target->set(name, fromUtf8(value));
    } else if (current.isNull()) {
        // A null field guesses the type: "5" becomes an Int, "true" a Bool, and anything else a
        // String. With no "=", readInt fails on the empty value and hasValue is false, so the
        // field becomes an empty String.
        if (auto i = readInt(value))
            target->set(name, static_cast<int>(*i));
        else if (hasValue && (value == "true" || value == "false"))
            target->set(name, value == "true");
        else
            target->set(name, fromUtf8(value));
    } else {
        wrongType("a simple value, not a record");
    }
}

// A window larger than maxWindowPixels starts at the largest size of its proportions that
// holds, said in one line. Each side only shrinks, so it stays within its own range.
void limitArea(Record& window) {
    const Dynamic width = window.get(u"width"), height = window.get(u"height");
    if (!width.isNumber() || !height.isNumber()) return;
    const int64_t w = width.asInt(), h = height.asInt();
    // Sides that are not numbers or not positive are left as they are. The product of two int
    // sides fits in 64 bits.
    if (w <= 0 || h <= 0 || w * h <= maxWindowPixels) return;
    // k scales both sides alike: 10000 x 10000 is 10^8 pixels, and k = sqrt(67108864 / 10^8),
    // about 0.8192, so each side becomes about 8192.
    const double k = std::sqrt(static_cast<double>(maxWindowPixels) / static_cast<double>(w * h));
    int64_t fw = std::max<int64_t>(1, static_cast<int64_t>(w * k));
    // Truncation keeps each side at or below its share. The loop then takes a pixel off the longer
    // side until rounding leaves the area within the limit.
    int64_t fh = std::max<int64_t>(1, static_cast<int64_t>(h * k));
    while (fw * fh > maxWindowPixels) (fw >= fh ? fw : fh) -= 1;
    std::cerr << "window options: a window of " << w << " x " << h << " pixels is more than the "
              << maxWindowPixels << " a window may have; it starts at " << fw << " x " << fh
              << "\n";
    window.set(u"width", static_cast<int>(fw));
    window.set(u"height", static_cast<int>(fh));
}

}  // namespace

String applicationDirectory() {
    // Worked out once, on the first call. A separator is added only when the folder lacks one, so
    // a file name can be appended directly.
    static const String dir = [] {
        String d = fromUtf8(executableFolder());
        if (d.empty()) d = u"./";
        if (d.back() != u'/' && d.back() != u'\\') d += u'/';
        return d;
    }();
    return dir;
}

void setCommandLine(std::vector<std::string> arguments) { commandLine() = std::move(arguments); }

void setCommandLine(int argc, char** argv) { commandLine().assign(argv, argv + argc); }

void parseArguments(Record& windowAttributes, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // rfind at 0 tests the prefix. The size check leaves out a bare "--window-", which starts
        // with "-" and so passes unremarked.
        if (arg.rfind("--window-", 0) == 0 && arg.size() > 9) {
            applyOption(windowAttributes, arg);
        } else if (arg.empty() || arg[0] != '-') {
            // Options of another kind may be a host's or a tool's; a bare word is no one's.
            std::cerr << "argument \"" << nameForMessage(arg)
                      << "\": not a window option (--window-<name>=<value>); ignored\n";
        }
    }
    // This runs even when no option was given, so a default record that is too large is limited
    // too.
    limitArea(windowAttributes);
}

void parseArguments(Record& windowAttributes) {
    std::vector<char*> argv;
    // The pointers point into the stored strings, which live as long as the static list.
    // parseArguments only copies from them.
    for (auto& a : commandLine()) argv.push_back(a.data());
    parseArguments(windowAttributes, static_cast<int>(argv.size()), argv.data());
}

namespace {
std::map<String, EntryPoint>& entryPoints() {
    static std::map<String, EntryPoint> table;
    return table;
}
}  // namespace

// A second registration under the same name replaces the first.
void registerEntryPoint(const String& name, EntryPoint entry) { entryPoints()[name] = entry; }

EntryPoint entryPoint(const String& name) {
    auto it = entryPoints().find(name);
    return it == entryPoints().end() ? nullptr : it->second;
}

void exit(int code) {
    // Listeners hear the code before the streams are flushed and SDL is shut down.
    if (Application* app = Application::current()) app->notifyExit(code);
    std::fflush(stdout);
    std::fflush(stderr);
    SDL_Quit();
    std::exit(code);
}

}  // namespace System
}  // namespace plat
