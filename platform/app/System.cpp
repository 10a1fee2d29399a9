#include "platform/app/System.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/app/Application.h"

namespace plat {
namespace System {

namespace {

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
        out += static_cast<char16_t>(upper && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        upper = false;
    }
    return out;
}

std::optional<int32_t> readInt(const std::string& text) {
    if (text.empty()) return std::nullopt;
    size_t pos = 0;
    try {
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const long long v = hex ? std::stoll(text.substr(2), &pos, 16) : std::stoll(text, &pos, 10);
        if (pos != (hex ? text.size() - 2 : text.size())) return std::nullopt;
        if (hex && v <= 0xFFFFFFFFLL) return static_cast<int32_t>(static_cast<uint32_t>(v));
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return static_cast<int32_t>(v);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<bool> readBool(const std::string& text, bool hasValue) {
    if (!hasValue || text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

void applyOption(Record& window, const std::string& arg) {
    const std::string body = arg.substr(9);  // after "--window-"
    const size_t eq = body.find('=');
    const bool hasValue = eq != std::string::npos;
    const String name = camelCase(body.substr(0, eq));
    const std::string value = hasValue ? body.substr(eq + 1) : std::string();

    Record* target = nullptr;
    if (window.has(name)) {
        target = &window;
    } else if (auto context = window.get(u"context").asRecord(); context && context->has(name)) {
        target = context.get();
    }
    if (!target) {
        std::cerr << "window option " << arg << ": no such window attribute; ignored\n";
        return;
    }
    const Dynamic current = target->get(name);
    auto wrongType = [&](const char* expected) {
        std::cerr << "window option " << arg << ": expected " << expected << "; ignored\n";
    };
    if (current.isBool()) {
        if (auto b = readBool(value, hasValue)) target->set(name, *b);
        else wrongType("true or false");
    } else if (current.isNumber()) {
        if (auto i = readInt(value)) target->set(name, static_cast<int>(*i));
        else wrongType("an integer");
    } else if (current.isString()) {
        target->set(name, fromUtf8(value));
    } else if (current.isNull()) {
        if (auto i = readInt(value)) target->set(name, static_cast<int>(*i));
        else if (hasValue && (value == "true" || value == "false")) target->set(name, value == "true");
        else target->set(name, fromUtf8(value));
    } else {
        wrongType("a simple value, not a record");
    }
}

}  // namespace

String applicationDirectory() {
    static const String dir = [] {
        String d;
        if (char* base = SDL_GetBasePath()) {
            d = fromUtf8(base);
            SDL_free(base);
        }
        if (d.empty()) d = u"./";
        if (d.back() != u'/' && d.back() != u'\\') d += u'/';
        return d;
    }();
    return dir;
}

void setCommandLine(int argc, char** argv) {
    commandLine().assign(argv, argv + argc);
}

void parseArguments(Record& windowAttributes, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (arg.rfind("--window-", 0) == 0 && arg.size() > 9) applyOption(windowAttributes, arg);
    }
}

void parseArguments(Record& windowAttributes) {
    std::vector<char*> argv;
    for (auto& a : commandLine()) argv.push_back(a.data());
    parseArguments(windowAttributes, static_cast<int>(argv.size()), argv.data());
}

namespace {
std::map<String, EntryPoint>& entryPoints() {
    static std::map<String, EntryPoint> table;
    return table;
}
}  // namespace

void registerEntryPoint(const String& name, EntryPoint entry) { entryPoints()[name] = entry; }

EntryPoint entryPoint(const String& name) {
    auto it = entryPoints().find(name);
    return it == entryPoints().end() ? nullptr : it->second;
}

void exit(int code) {
    if (Application* app = Application::current()) app->notifyExit(code);
    std::fflush(stdout);
    std::fflush(stderr);
    SDL_Quit();
    std::exit(code);
}

}  // namespace System
}  // namespace plat
