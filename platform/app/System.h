#pragma once
// Process-level services: the executable's folder, the command line and its window options,
// and the exit.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Dynamic.h"

namespace plat {

namespace System {

// The folder of the executable (executableFolder()), ending with the system's separator ("/"
// on POSIX, "\" on Windows); "./" where the system cannot tell.
String applicationDirectory();

// Keeps the process's arguments (UTF-8, the program first) for parseArguments(Record&): main
// gives commandLine::arguments(argc, argv).
void setCommandLine(std::vector<std::string> arguments);
void setCommandLine(int argc, char** argv);

// Applies every "--window-<attribute>=<value>" option to the window attribute record: the
// attribute is a field of the record, else of its "context" record, named as the field is
// ("alwaysOnTop") or in dashed form ("always-on-top"). The value is read as the field's type
// (Bool: true/false/1/0, or nothing after the name for true; Int: decimal or 0x hex;
// String: as given; a null field takes an Int, a Bool or else the text). Sizes, positions,
// the frame rate, the background colour, antialiasing and the colour depth take only the
// values they can mean (a width from 1 to 16384, say; a position may also be "none"). An
// unknown attribute, a value of the wrong type or one outside its range is named on stderr
// and left out, and so is an argument that is no option at all (no leading "-"); other
// options are left to whoever reads them.
// A width and height that make more than maxWindowPixels are named on stderr too, and become
// the largest size of the same proportions that holds.
void parseArguments(Record& windowAttributes, int argc, char** argv);

// The most pixels a window may start with: the window's surface holds 4 bytes a pixel, and
// 2^26 pixels make 256 MiB of it: twice 8K (7680 x 4320), 8192 x 8192, and the largest window
// that still starts at once and shows its first page in a few seconds.
constexpr int64_t maxWindowPixels = int64_t(1) << 26;
// The same with the command line given to setCommandLine.
void parseArguments(Record& windowAttributes);

// The table of entry points: a host may start the application under its name with a
// configuration record.
using EntryPoint = void (*)(const RecordPtr& config);
void registerEntryPoint(const String& name, EntryPoint entry);
EntryPoint entryPoint(const String& name);  // null when none is registered

// Dispatches the application's exit event with the code, then ends the process with it.
[[noreturn]] void exit(int code);

}  // namespace System

}  // namespace plat
