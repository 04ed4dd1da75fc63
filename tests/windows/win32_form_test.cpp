// The Win32 backend with real windows and the real main form, under Wine:
// drops with the shell's own DROPFILES handles, exceptions
// that leave a handler, and the idle calls and file watch while a modal
// loop of the system's runs. Message boxes are found on this thread by
// their class and closed by the test.
#include "app/fmwzcgcl.h"
#include "rtl/sys_utils.h"
#include "vcl/forms.h"
#include "win32/win32_toolkit.h"

#include <windows.h>

#include <shlobj.h> // DROPFILES

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pair_writer.h"
#include "temp_dir.h"

namespace {

// What each tick of the test's timer does, until it returns true.
std::function<bool()> g_step;
UINT_PTR g_timer = 0;

void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD) {
    if (g_step && g_step()) {
        g_step = nullptr;
        KillTimer(nullptr, g_timer);
        PostQuitMessage(0);
    }
}

// The message box of this thread, if one is up, and its text.
BOOL CALLBACK FindBox(HWND window, LPARAM found) {
    char name[16] = "";
    if (GetClassNameA(window, name, sizeof name) != 0 && std::strcmp(name, "#32770") == 0 &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

HWND MessageBoxUp() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string TextOf(HWND box) {
    // The message of a message box is its static control 0xFFFF.
    char text[256] = "";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    return text;
}

class Win32Form : public ::testing::Test {
protected:
    void SetUp() override {
        host::InitApplication(host::CreateWin32Toolkit());
        Application->Title = "vavaVA";
        Application->Initialize();
    }
    void TearDown() override {
        g_step = nullptr;
        Form1 = nullptr;
        host::DoneApplication();
    }
    // Runs the message loop with step called every 20 ms until it returns
    // true, or for at most limit milliseconds.
    bool RunUntil(std::function<bool()> step, ULONGLONG limit = 5000) {
        const ULONGLONG end = GetTickCount64() + limit;
        bool done = false;
        g_step = [&, step] {
            done = step();
            return done || GetTickCount64() > end;
        };
        g_timer = SetTimer(nullptr, 0, 20, Step);
        host::CurrentToolkit().RunMessageLoop();
        return done;
    }
    std::string at(const std::string& name) const { return dir.path().string() + "\\" + name; }
    void StartViewer() {
        char* argv[] = {program};
        host::SetCommandLine(argv);
        Application->CreateForm(Form1);
    }

    test::TempDir dir{"vavava-form-"};
    char program[7] = "vavava";
};

// A DROPFILES block as the shell makes one, its names in the ANSI code page
// or in UTF-16.
HDROP ShellDrop(const std::vector<std::string>& names, bool wide) {
    std::vector<unsigned char> list;
    for (const std::string& name : names) {
        if (wide) {
            const int n = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
            std::wstring w(static_cast<std::size_t>(n), L'\0');
            MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, w.data(), n);
            const auto* bytes = reinterpret_cast<const unsigned char*>(w.c_str());
            list.insert(list.end(), bytes, bytes + (w.size()) * sizeof(wchar_t));
        } else {
            list.insert(list.end(), name.begin(), name.end());
            list.push_back(0);
        }
    }
    list.insert(list.end(), wide ? 2 : 1, 0);
    const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = wide ? TRUE : FALSE;
    std::memcpy(reinterpret_cast<unsigned char*>(drop) + sizeof(DROPFILES), list.data(),
                list.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

TEST_F(Win32Form, TheWindowTakesTheShellsDropsAndTheFormFreesThem) {
    const unsigned words[256] = {0x7FFF};
    pairfile::WritePair(
        at("third"), [](int, int) { return 0; }, words);
    pairfile::WritePair(
        at("fourth"), [](int, int) { return 0; }, words);
    pairfile::WriteBytes(at("short.cg"), {1, 2});
    pairfile::WriteBytes(at("short.cl"), {1, 2});
    StartViewer();
    const HWND window = Form1->Handle();
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0)
        << "DragAcceptFiles on the real window";
    for (const bool wide : {false, true}) {
        Form1->SetCaption("vavaVA");
        // The first that forms a pair, the third of four, is shown.
        const HDROP drop =
            ShellDrop({at("missing.cg"), at("short.cg"), at("third.cl"), at("fourth.cg")}, wide);
        ASSERT_TRUE(PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0));
        EXPECT_TRUE(RunUntil([&] { return Form1->Caption().str() != "vavaVA"; })) << wide;
        EXPECT_EQ(Form1->Caption().str(), "vavaVA - " + at("third.cl")) << wide;
        EXPECT_EQ(GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE))
            << "DragFinish freed the handle, wide " << wide;
    }
}

TEST_F(Win32Form, AnExceptionFromAHandlerIsShownAndTheLoopGoesOn) {
    bool after = false;
    const auto thrower = host::CreateIdleCall([] { throw Exception("The picture is broken"); });
    const auto later = host::CreateIdleCall([&] { after = true; });
    thrower->Request();
    std::string shown;
    EXPECT_TRUE(RunUntil([&] {
        if (const HWND box = MessageBoxUp(); box != nullptr) {
            char title[64] = "";
            GetWindowTextA(box, title, sizeof title);
            shown = std::string(title) + ": " + TextOf(box);
            SendMessageW(box, WM_COMMAND, IDOK, 0);
            later->Request();
        }
        return after;
    }));
    // As ShowException words it: with a full stop, under the title.
    EXPECT_EQ(shown, "vavaVA: The picture is broken.");
}

TEST_F(Win32Form, AnExceptionOfAnotherKindEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            const auto thrower =
                host::CreateIdleCall([] { throw std::runtime_error("not an Exception"); });
            thrower->Request();
            RunUntil([] { return false; }, 3000);
        },
        "");
}

// The system's modal loops, each of which dispatches what comes and knows
// nothing of the toolkit: the idle calls and a watched file's change must
// still be served.
TEST_F(Win32Form, IdleCallsAndTheWatchRunWhileASystemModalLoopRuns) {
    StartViewer();
    const HWND window = Form1->Handle();
    pairfile::WriteBytes(at("w.cg"), {1});
    struct Loop {
        const char* name;
        std::function<void(std::function<bool()>)> run; // runs until done() is true
    };
    const Loop loops[] = {
        {"a message box",
         [](const std::function<bool()>& done) {
             // Closed from a timer that its own loop dispatches.
             const ULONGLONG end = GetTickCount64() + 5000;
             g_step = [done, end] {
                 if (!done() && GetTickCount64() < end)
                     return false;
                 if (const HWND box = MessageBoxUp())
                     SendMessageW(box, WM_COMMAND, IDOK, 0);
                 return true;
             };
             g_timer = SetTimer(nullptr, 0, 20, Step);
             host::CurrentToolkit().ShowErrorBox("vavaVA", "wait");
             MSG quit;
             PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
         }},
        {"moving or sizing the window",
         [window](const std::function<bool()>& done) {
             SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
             const ULONGLONG end = GetTickCount64() + 5000;
             const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
             MSG message;
             while (!done() && GetTickCount64() < end && GetMessageW(&message, nullptr, 0, 0) > 0)
                 DispatchMessageW(&message);
             KillTimer(nullptr, timer);
             SendMessageW(window, WM_EXITSIZEMOVE, 0, 0);
         }},
    };
    for (const Loop& loop : loops) {
        bool idle = false;
        bool told = false;
        const auto call = host::CreateIdleCall([&] { idle = true; });
        const auto watch = host::CreateFileWatch([&] { told = true; });
        watch->Watch({at("w.cg")});
        RunUntil([&] {
            // From a handler of our loop, as a menu command or a drag
            // begins one: what is asked for now is the modal loop's to serve.
            call->Request();
            pairfile::WriteBytes(at("w.cg"), {2, 3});
            loop.run([&] { return idle && told; });
            return true;
        });
        EXPECT_TRUE(idle) << loop.name << ": the idle call";
        EXPECT_TRUE(told) << loop.name << ": the watch";
    }
}

// The form window of a process, once it has one.
struct WindowOfProcess {
    DWORD process;
    HWND found = nullptr;
};

BOOL CALLBACK FindFormOf(HWND window, LPARAM search) {
    auto* s = reinterpret_cast<WindowOfProcess*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[32] = "";
    if (owner == s->process && GetClassNameA(window, name, sizeof name) != 0 &&
        std::strcmp(name, "vavaVA.Form") == 0) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// The unit tests are a console program and keep the destruction lines; the
// viewer's windowed entry is not, and writes none, closed as a user closes it.
TEST(Win32Console, OnlyConsoleProgramsWriteTheDestructionLines) {
    EXPECT_TRUE(IsConsole);
    test::TempDir dir{"vavava-gui-"};
    const std::string base = dir.path().string() + "\\pic";
    const unsigned words[256] = {0x7FFF};
    pairfile::WritePair(
        base, [](int, int) { return 1; }, words);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const std::string said = dir.path().string() + "\\said.txt";
    const HANDLE out = CreateFileA(said.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    // The build tree's Linux path, as Wine's drive Z: shows it.
    std::string command = "\"Z:" VAVAVA_VIEWER "\" \"" + base + ".cg\"";
    PROCESS_INFORMATION viewer{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &viewer))
        << command;
    CloseHandle(out);
    WindowOfProcess search{viewer.dwProcessId};
    for (int i = 0; i < 200 && search.found == nullptr; ++i) {
        Sleep(50);
        EnumWindows(FindFormOf, reinterpret_cast<LPARAM>(&search));
    }
    EXPECT_NE(search.found, nullptr) << "the viewer's window";
    if (search.found != nullptr)
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(viewer.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(viewer.hProcess, 9);
    DWORD status = 9;
    GetExitCodeProcess(viewer.hProcess, &status);
    CloseHandle(viewer.hProcess);
    CloseHandle(viewer.hThread);
    EXPECT_EQ(status, 0u);
    std::ifstream in(said, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "");
}

} // namespace
