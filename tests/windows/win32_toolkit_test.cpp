// The Win32 backend's message loop with no window of the form: the file
// watch heard of through the loop's wait and told after the quiet time.
#include "win32/win32_toolkit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pair_writer.h"
#include "temp_dir.h"

namespace {

// Ends the loop of this thread when nothing else has.
void CALLBACK EndLoop(HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); }

class Win32Loop : public ::testing::Test {
protected:
    Win32Loop() { toolkit->Start({"vavaVA", "vavava", "0"}); }
    // Joined as bytes, as the program joins them.
    std::string at(const std::string& name) const { return dir.path().string() + "\\" + name; }
    // Runs the loop for this long, and the times the watch's call came at.
    std::vector<ULONGLONG> run(UINT milliseconds) {
        calls.clear();
        const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, EndLoop);
        toolkit->RunMessageLoop();
        KillTimer(nullptr, timer);
        return calls;
    }

    test::TempDir dir{"vavava-loop-"};
    std::unique_ptr<host::Toolkit> toolkit = host::CreateWin32Toolkit();
    std::vector<ULONGLONG> calls;
};

TEST_F(Win32Loop, TheWatchIsToldOnceAfterTheQuietTime) {
    pairfile::WriteBytes(at("a.cg"), {1});
    pairfile::WriteBytes(at("a.cl"), {1});
    pairfile::WriteBytes(at("other"), {1});
    const std::unique_ptr<host::FileWatch> watch =
        toolkit->CreateFileWatch([this] { calls.push_back(GetTickCount64()); });
    watch->Watch({at("a.cg"), at("a.cl")});
    EXPECT_EQ(watch->Trouble(), "");

    pairfile::WriteBytes(at("other"), {2});
    EXPECT_TRUE(run(600).empty()) << "a write to another file of the folder";

    // A pair replaced file by file is one change.
    const ULONGLONG written = GetTickCount64();
    pairfile::WriteBytes(at("a.cg"), {2, 3});
    pairfile::WriteBytes(at("a.cl"), {2, 3});
    const std::vector<ULONGLONG> told = run(1500);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_GE(told[0] - written, static_cast<ULONGLONG>(host::kFileQuietMilliseconds));
}

TEST_F(Win32Loop, AWatchOnAMissingFolderWaitsForIt) {
    bool told = false;
    const std::unique_ptr<host::FileWatch> watch = toolkit->CreateFileWatch([&] { told = true; });
    watch->Watch({at("missing\\a.cg")});
    EXPECT_EQ(watch->Trouble(), "");
    CreateDirectoryA(at("missing").c_str(), nullptr);
    run(600);
    told = false;
    pairfile::WriteBytes(at("missing\\a.cg"), {1});
    run(600);
    EXPECT_TRUE(told);
}

} // namespace
