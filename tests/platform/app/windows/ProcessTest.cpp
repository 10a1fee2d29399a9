// The process as Windows starts it, seen from a child that runs a copy of this test program:
// its folder and its command line come in UTF-8 from a folder named in Japanese, and Ctrl+C
// and Ctrl+Break in its console come to the loop as SDL's quit event.
#include <SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/CommandLine.h"
#include "platform/app/QuitSignals.h"
#include "platform/app/System.h"
#include "platform/core/ExecutableFolder.h"
#include "platform/core/windows/Utf16.h"

namespace fs = std::filesystem;

namespace {

// Set by a parent for its child: where the child writes what it saw.
constexpr const wchar_t* kOutVariable = L"Q2_CHILD_OUT";
// The exit code of a child whose quit events all came: no system's own code for a process
// ended by the console.
constexpr int kQuitEventsCame = 7;

std::wstring variable(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(n < value.size() ? n : 0);
    return value;
}

fs::path thisProgram() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

fs::path freshFolder(const std::u8string& name) {
    fs::path dir = fs::temp_directory_path() / name;
    dir += L" " + std::to_wstring(GetCurrentProcessId());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A child running one disabled test of `program`, with more arguments after gtest's.
struct Child {
    PROCESS_INFORMATION process{};
    bool started = false;

    Child(const fs::path& program, const std::string& test, const std::wstring& more,
          DWORD flags = 0) {
        std::wstring line = L"\"" + program.wstring() +
                            L"\" --gtest_also_run_disabled_tests --gtest_filter=" +
                            plat::windows::wide(test) + L" " + more;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, flags,
                                 nullptr, nullptr, &startup, &process) != 0;
    }
    ~Child() {
        if (!started) return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 99);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The exit code, or STILL_ACTIVE when it has not ended within the deadline.
    DWORD exitCode(DWORD deadlineMs = 30000) {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process.hProcess, deadlineMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
};

}  // namespace

// The child's side of the test below.
TEST(ChildProcess, DISABLED_WritesItsFolderAndArguments) {
    const std::wstring out = variable(kOutVariable);
    ASSERT_FALSE(out.empty()) << "run by ProcessTest only";
    std::ofstream file(fs::path(out), std::ios::binary);
    file << plat::executableFolder() << '\n'
         << plat::toUtf8(plat::System::applicationDirectory()) << '\n';
    for (const std::string& arg : plat::commandLine::arguments(__argc, __argv)) file << arg << '\n';
}

TEST(Process, FolderAndArgumentsComeInUtf8FromAFolderNamedInJapanese) {
    const fs::path dir = freshFolder(u8"Quenda2 テスト フォルダ");
    const fs::path copy = dir / u8"試験 program.exe";
    fs::copy_file(thisProgram(), copy);
    const fs::path out = dir / "seen.txt";
    SetEnvironmentVariableW(kOutVariable, out.c_str());
    {
        Child child(copy, "ChildProcess.DISABLED_WritesItsFolderAndArguments",
                    L"\"雨の 日\" --window-title=été \"a \\\"quoted\\\" one\"");
        SetEnvironmentVariableW(kOutVariable, nullptr);
        ASSERT_TRUE(child.started) << GetLastError();
        EXPECT_EQ(child.exitCode(), 0u);
    }
    std::vector<std::string> lines;
    {
        std::ifstream in(out, std::ios::binary);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    const std::u8string folder = dir.u8string() + u8"\\";
    const std::string expected(folder.begin(), folder.end());
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1], expected);
    const std::u8string program = copy.u8string();
    EXPECT_EQ(lines[2], std::string(program.begin(), program.end()));
    const std::vector<std::string> last(lines.end() - 3, lines.end());
    EXPECT_EQ(last,
              (std::vector<std::string>{"雨の 日", "--window-title=été", "a \"quoted\" one"}));
    fs::remove_all(dir);
}

// The child's side of the test below, in a console of its own: Ctrl+C and Ctrl+Break, each
// sent to that console, come as SDL's quit event. Ends with kQuitEventsCame when they came,
// with 3 when one did not come in time; without a handler the system ends it at the first
// (with STATUS_CONTROL_C_EXIT, or 0 under Wine). Wine gives the
// child no console, and sends no Ctrl+Break: the child makes a console, and a Ctrl+Break the
// system cannot send is not checked.
TEST(ChildProcess, DISABLED_EndsOnItsQuitEvents) {
    if (GetConsoleCP() == 0) {
        ASSERT_TRUE(AllocConsole()) << GetLastError();
    }
    // SDL's own handler of the C runtime's SIGINT would send the event for Ctrl+C too.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    plat::quitSignals::deliverToLoop();
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        SDL_FlushEvent(SDL_QUIT);
        if (!GenerateConsoleCtrlEvent(event, 0)) {
            ASSERT_NE(event, static_cast<DWORD>(CTRL_C_EVENT)) << GetLastError();
            std::fprintf(stderr, "Ctrl+Break cannot be sent here (%lu): not checked\n",
                         GetLastError());
            continue;
        }
        bool came = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        SDL_Event e;
        while (!came && std::chrono::steady_clock::now() < deadline)
            came = SDL_WaitEventTimeout(&e, 100) && e.type == SDL_QUIT;
        if (!came) std::exit(3);
    }
    std::exit(kQuitEventsCame);
}

TEST(Process, CtrlCAndCtrlBreakComeToTheLoopAsItsQuitEvent) {
    // A console of its own, without a window: the events reach no other process.
    Child child(thisProgram(), "ChildProcess.DISABLED_EndsOnItsQuitEvents", L"", CREATE_NO_WINDOW);
    ASSERT_TRUE(child.started) << GetLastError();
    EXPECT_EQ(child.exitCode(), static_cast<DWORD>(kQuitEventsCame));
}
