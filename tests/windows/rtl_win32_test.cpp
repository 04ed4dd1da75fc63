// The run-time part on its Windows files, against the system itself: the
// code page and its double-byte characters, paths, folder listings, file
// status and stamps, the stream, the command line and the loader above them.
#include "image/CorvaleColors.h"
#include "image/CorvaleWzCgCl.h"
#include "rtl/code_page.h"
#include "rtl/file_changes.h"
#include "rtl/file_path.h"
#include "rtl/file_system.h"
#include "rtl/folder_listing.h"
#include "rtl/regular_file_stream.h"
#include "rtl/sys_utils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "pair_writer.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(Win32CodePage, IsTheAnsiCodePage) {
    const UINT acp = GetACP();
    // The run names the code page its locale gives, so that a run meant
    // for 932 cannot pass in 1252.
    if (const char* expected = std::getenv("VAVAVA_EXPECT_ACP")) {
        ASSERT_EQ(std::to_string(acp), expected);
    }
    const host::CodePage expected = acp == CP_UTF8 ? host::CodePage::Utf8
                                    : acp == 932   ? host::CodePage::Cp932
                                                   : host::CodePage::SingleByte;
    if (acp == CP_UTF8 || acp == 932 || !IsDBCSLeadByteEx(acp, 0x81))
        EXPECT_EQ(host::SystemCodePage(), expected);
    else
        EXPECT_EQ(host::SystemCodePage(), host::CodePage::Dbcs);
    EXPECT_EQ(host::DisplayCharset(), acp == CP_UTF8 ? "UTF-8" : "CP" + std::to_string(acp));
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(host::IsSystemLeadByte(static_cast<unsigned char>(b)),
                  IsDBCSLeadByteEx(acp, static_cast<BYTE>(b)) != FALSE)
            << b;
}

TEST(Win32CodePage, TheCp932TableIsTheSystemsLeadBytes) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(host::IsCp932LeadByte(static_cast<unsigned char>(b)),
                  IsDBCSLeadByteEx(932, static_cast<BYTE>(b)) != FALSE)
            << b;
}

TEST(Win32CodePage, DecodesThroughTheSystemAndMarksWhatIsNoCharacter) {
    struct Case {
        const char* bytes;
        const char* charset;
        const char* text;
    };
    const Case cases[] = {
        {"\x83\x5C\x83\x74\x83\x67", "CP932", "\u30BD\u30D5\u30C8"}, // a 0x5C trail byte
        {"\x95\x5C\x8E\xA6", "SHIFT_JIS", "\u8868\u793A"},
        {"a\x81", "CP932", "a\uFFFD"},      // a lead byte cut short
        {"\x81\x20x", "CP932", "\uFFFD x"}, // a lead byte with no second byte
        {"a\xFF"
         "b",
         "UTF-8",
         "a\uFFFD"
         "b"}, // not UTF-8
        {"\xE9t\xE9", "CP1252", "\u00E9t\u00E9"},
        {"plain", "CP932", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::DecodeToUtf8(c.bytes, c.charset), c.text) << c.bytes << " in " << c.charset;
}

TEST(Win32CodePage, EncodesOnlyWhatTheCodePageHolds) {
    EXPECT_EQ(host::EncodeFromUtf8("\u30BD\u30D5\u30C8", "CP932"),
              std::optional<std::string>("\x83\x5C\x83\x74\x83\x67"));
    // No near letter in its place: a name the code page cannot hold is not
    // another name.
    EXPECT_EQ(host::EncodeFromUtf8("\u00E9", "CP932"), std::nullopt);
    EXPECT_EQ(host::EncodeFromUtf8("\u30BD", "CP1252"), std::nullopt);
    EXPECT_EQ(host::EncodeFromUtf8("a\xFF", "CP1252"), std::nullopt); // not UTF-8
    EXPECT_EQ(host::EncodeFromUtf8("x", "NO-SUCH-CHARSET"), std::nullopt);
}

TEST(Win32Paths, BackslashSlashAndColonSeparate) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(host::IsPathDelimiter(static_cast<unsigned char>(b)),
                  b == '\\' || b == '/' || b == ':')
            << b;
    EXPECT_EQ(host::FolderPart("C:\\pictures/a.cg"), "C:\\pictures/");
    EXPECT_EQ(host::NamePart("C:a.cg"), "a.cg");
    // The 0x5C of U+30BD is a trail byte, not a delimiter.
    EXPECT_EQ(host::NamePart("d\\\x83\x5C.cg", host::CodePage::Cp932), "\x83\x5C.cg");
    EXPECT_EQ(host::ChangeFileExt("d.x\\\x83\x5C", ".cl", host::CodePage::Cp932),
              "d.x\\\x83\x5C.cl");
}

class Win32Files : public ::testing::Test {
protected:
    test::TempDir dir{"vavava-win32-"};
    // Joined as bytes: a path object would read a name in the ANSI code
    // page as another encoding.
    std::string at(const std::string& name) const { return dir.path().string() + "\\" + name; }
};

TEST_F(Win32Files, AListingHasEveryNameWithItsKind) {
    pairfile::WriteBytes(at("a.cg"), {1, 2, 3});
    pairfile::WriteBytes(at("B.CL"), {});
    fs::create_directory(at("sub"));
    for (const std::string& folder :
         {dir.path().string(), dir.path().string() + "\\", dir.path().string() + "/"}) {
        host::FolderReader reader(folder);
        ASSERT_TRUE(reader.IsOpen()) << folder;
        std::map<std::string, host::EntryKind> seen;
        std::string_view name;
        host::EntryKind kind;
        while (reader.Next(name, kind))
            seen.emplace(name, kind);
        EXPECT_EQ(reader.Failed(), 0);
        EXPECT_EQ(seen, (std::map<std::string, host::EntryKind>{{"B.CL", host::EntryKind::Regular},
                                                                {"a.cg", host::EntryKind::Regular},
                                                                {"sub", host::EntryKind::Folder}}))
            << folder;
    }
    const auto listing = host::FolderListing::Read(dir.path().string());
    ASSERT_TRUE(listing);
    EXPECT_TRUE(listing->Contains("a.cg"));
    EXPECT_EQ(listing->ExtensionCaseVariant("B.cl"), std::optional<std::string>("B.CL"));
}

TEST_F(Win32Files, AnEmptyFolderListsNothingAndAMissingOneDoesNotOpen) {
    fs::create_directory(at("empty"));
    host::FolderReader empty(at("empty"));
    ASSERT_TRUE(empty.IsOpen());
    std::string_view name;
    host::EntryKind kind;
    EXPECT_FALSE(empty.Next(name, kind));
    EXPECT_EQ(empty.Failed(), 0);

    errno = 0;
    host::FolderReader missing(at("missing"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(errno, ENOENT);
    pairfile::WriteBytes(at("file"), {1});
    EXPECT_FALSE(host::FolderReader(at("file")).IsOpen());
}

TEST_F(Win32Files, StatusTellsFilesFromFoldersAndMissingNames) {
    pairfile::WriteBytes(at("file"), std::vector<unsigned char>(14080, 7));
    fs::create_directory(at("sub"));
    const host::FileStatus file = host::StatusOf(at("file"));
    EXPECT_EQ(file.kind, host::FileStatus::Kind::Regular);
    EXPECT_EQ(file.size, 14080u);
    EXPECT_EQ(host::StatusOf(at("sub")).kind, host::FileStatus::Kind::Other);
    EXPECT_EQ(host::StatusOf(at("missing")).kind, host::FileStatus::Kind::Missing);
    EXPECT_EQ(host::StatusOf(at("missing\\deeper")).kind, host::FileStatus::Kind::Missing);
    EXPECT_TRUE(host::NameExists(at("sub")));
    EXPECT_FALSE(host::NameExists(at("missing")));
    EXPECT_EQ(host::WhyNotReadable(at("file")), "");
    EXPECT_NE(host::WhyNotReadable(at("missing")), "");
}

TEST_F(Win32Files, AFolderStampIsTheFoldersOwnWhateverItsName) {
    fs::create_directory(at("one"));
    fs::create_directory(at("two"));
    const auto one = host::StampOf(at("one"));
    ASSERT_TRUE(one);
    EXPECT_EQ(host::StampOf(at("one") + "\\"), one);
    EXPECT_EQ(host::StampOf(dir.path().string() + "/two/../one"), one);
    const auto two = host::StampOf(at("two"));
    ASSERT_TRUE(two);
    EXPECT_NE(two->identity, one->identity);
    EXPECT_FALSE(host::StampOf(at("missing")));
    // On the clock FileClockNow reads, give or take a few seconds.
    EXPECT_LT(std::abs(one->modified - host::FileClockNow()), std::int64_t{60} * 1000000000);
}

TEST_F(Win32Files, AFileStampIsItsIdentitySizeAndTimeOfWriting) {
    pairfile::WriteBytes(at("file"), std::vector<unsigned char>(40, 1));
    pairfile::WriteBytes(at("other"), std::vector<unsigned char>(40, 1));
    fs::create_directory(at("sub"));
    const auto file = host::FileStampOf(at("file"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size, 40u);
    EXPECT_LT(std::abs(file->modified - host::FileClockNow()), std::int64_t{60} * 1000000000);
    EXPECT_EQ(host::FileStampOf(dir.path().string() + "/sub/../file"), file);
    EXPECT_NE(host::FileStampOf(at("other"))->identity, file->identity);
    EXPECT_FALSE(host::FileStampOf(at("missing")));
    // Written again, longer, with its old time given back.
    pairfile::WriteBytes(at("file"), std::vector<unsigned char>(41, 1));
    std::filesystem::last_write_time(at("file"), std::filesystem::file_time_type::clock::now() -
                                                     std::chrono::hours(1));
    const auto again = host::FileStampOf(at("file"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->identity, file->identity);
    EXPECT_EQ(again->size, 41u);
    EXPECT_NE(again->modified, file->modified);
}

TEST_F(Win32Files, TheStreamReadsRegularFilesOnlyWithTheSizeOfWhatItOpened) {
    std::vector<unsigned char> bytes(40000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    pairfile::WriteBytes(at("file"), bytes);
    host::RegularFileStream in(at("file").c_str(), 100);
    ASSERT_TRUE(in.is_open());
    EXPECT_EQ(in.size(), bytes.size());
    std::vector<unsigned char> read(bytes.size() + 1);
    in.read(reinterpret_cast<char*>(read.data()), 10);
    in.read(reinterpret_cast<char*>(read.data()) + 10,
            static_cast<std::streamsize>(read.size() - 10));
    EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(bytes.size() - 10));
    read.pop_back();
    EXPECT_EQ(read, bytes);
    in.close();
    // Removed while open elsewhere: others may, as on other systems.
    {
        host::RegularFileStream open(at("file").c_str());
        ASSERT_TRUE(open.is_open());
        std::error_code ec;
        fs::rename(at("file"), at("renamed"), ec);
        EXPECT_FALSE(ec) << ec.message();
    }

    fs::create_directory(at("sub"));
    for (const std::string& path :
         {at("sub"), at("missing"), std::string("NUL"), std::string("")}) {
        host::RegularFileStream none(path.c_str());
        EXPECT_FALSE(none.is_open()) << path;
        EXPECT_TRUE(none.fail()) << path;
    }
}

// Whether the watch's event is set within a while, and then what it tells.
bool Woken(host::FileChanges& changes, DWORD wait_ms) {
    if (WaitForSingleObject(changes.Event(), wait_ms) != WAIT_OBJECT_0)
        return false;
    // The system may tell of one write in more than one report.
    bool changed = false;
    do
        changed = changes.TakeChanges() || changed;
    while (WaitForSingleObject(changes.Event(), 200) == WAIT_OBJECT_0);
    return changed;
}

TEST_F(Win32Files, TheWatchTellsOfWatchedNamesOnly) {
    pairfile::WriteBytes(at("a.cg"), {1});
    pairfile::WriteBytes(at("other"), {1});
    host::FileChanges changes;
    ASSERT_NE(changes.Event(), nullptr);
    EXPECT_EQ(changes.Descriptor(), -1);
    changes.Watch({at("a.cg"), at("a.cl")});
    EXPECT_EQ(changes.Trouble(), "");
    EXPECT_FALSE(changes.TakeChanges());

    pairfile::WriteBytes(at("other"), {2, 3});
    EXPECT_FALSE(Woken(changes, 1000)) << "a write to another file of the folder";
    pairfile::WriteBytes(at("a.cg"), {2, 3});
    EXPECT_TRUE(Woken(changes, 5000)) << "a write to a watched file";
    // Names are compared as Windows compares them, case aside.
    pairfile::WriteBytes(at("A.CL"), {1});
    EXPECT_TRUE(Woken(changes, 5000)) << "a watched file made";
    fs::rename(at("other"), at("a.cg"));
    EXPECT_TRUE(Woken(changes, 5000)) << "a watched file replaced by a rename";
}

// A pair whose folder is not there yet, or goes and comes back, is waited
// for in the nearest folder that is, and watched again once it is there.
TEST_F(Win32Files, TheWatchWaitsForAFolderThatIsNotThere) {
    host::FileChanges changes;
    const std::string later = at("later");
    const std::string sub = later + "\\sub";
    changes.Watch({sub + "\\a.cg"});
    EXPECT_EQ(changes.Trouble(), "");
    pairfile::WriteBytes(at("other"), {1});
    EXPECT_FALSE(Woken(changes, 500)) << "a file beside the folder awaited";
    ASSERT_TRUE(CreateDirectoryA(later.c_str(), nullptr));
    EXPECT_TRUE(Woken(changes, 5000)) << "the first folder on the way came";
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_TRUE(Woken(changes, 5000)) << "the folder came";
    pairfile::WriteBytes(sub + "\\other", {1});
    EXPECT_FALSE(Woken(changes, 500)) << "another file of the folder";
    pairfile::WriteBytes(sub + "\\a.cg", {1});
    EXPECT_TRUE(Woken(changes, 5000)) << "the file in the folder that came";

    // The pair's folder renamed away and back.
    fs::rename(sub, later + "\\away");
    EXPECT_TRUE(Woken(changes, 5000)) << "the folder went";
    pairfile::WriteBytes(later + "\\away\\a.cg", {2});
    EXPECT_FALSE(Woken(changes, 500)) << "the file where the folder went";
    fs::rename(later + "\\away", sub);
    EXPECT_TRUE(Woken(changes, 5000)) << "the folder came back";
    pairfile::WriteBytes(sub + "\\a.cg", {3});
    EXPECT_TRUE(Woken(changes, 5000)) << "the file in the folder that came back";
    EXPECT_EQ(changes.Trouble(), "");
}

// The palette objects the colours and the bitmaps make are the system's:
// each is a live palette object while it is held, and none is after.
TEST_F(Win32Files, PalettesAreRealGdiObjectsFreedOnce) {
    const unsigned words[256] = {0x001F, 0x03E0};
    pairfile::WritePair(
        at("pic"), [](int x, int) { return x % 2; }, words);
    HPALETTE colours = nullptr;
    HPALETTE replaced = nullptr;
    HPALETTE bitmap = nullptr;
    {
        CorvaleColors ramp(true);
        replaced = ramp.hPalette;
        EXPECT_EQ(GetObjectType(replaced), static_cast<DWORD>(OBJ_PAL));
        std::istringstream in(std::string("\x7C\x00", 2), std::ios::binary);
        in >> ramp;
        colours = ramp.hPalette;
        EXPECT_EQ(GetObjectType(colours), static_cast<DWORD>(OBJ_PAL));
        EXPECT_NE(GetObjectType(replaced), static_cast<DWORD>(OBJ_PAL)) << "the old one is freed";
        PALETTEENTRY first{};
        ASSERT_EQ(GetPaletteEntries(colours, 0, 1, &first), 1u);
        EXPECT_EQ(first.peBlue, 248);
        EXPECT_EQ(first.peRed, 0);

        const CorvaleWzCgCl pair{AnsiString(at("pic.cg"))};
        ASSERT_TRUE(pair.IsValid()) << pair.WhyNotValid();
        bitmap = pair.GetBitmap()->Palette();
        EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_PAL));
        EXPECT_EQ(GetObjectType(pair.GetPalette()), static_cast<DWORD>(OBJ_PAL));
        PALETTEENTRY second{};
        ASSERT_EQ(GetPaletteEntries(bitmap, 1, 1, &second), 1u);
        EXPECT_EQ(second.peGreen, 248);
    }
    for (HPALETTE gone : {colours, bitmap})
        EXPECT_NE(GetObjectType(gone), static_cast<DWORD>(OBJ_PAL));
}

// After a read that told only of other files the folder rests before it is
// read again; whatever happens to a watched file meanwhile is still told.
TEST_F(Win32Files, TheWatchTellsWhatHappensWhileItRests) {
    struct Case {
        const char* what;
        void (*change)(const std::string& watched, const std::string& scratch);
    };
    const Case cases[] = {
        {"a watched file written",
         [](const std::string& watched, const std::string&) {
             pairfile::WriteBytes(watched, {4, 5});
         }},
        {"a watched file replaced by a rename",
         [](const std::string& watched, const std::string& scratch) {
             pairfile::WriteBytes(scratch, {6});
             fs::rename(scratch, watched);
         }},
        {"a watched file removed",
         [](const std::string& watched, const std::string&) { fs::remove(watched); }},
    };
    for (const Case& c : cases) {
        pairfile::WriteBytes(at("a.cg"), {1});
        pairfile::WriteBytes(at("other"), {1});
        host::FileChanges changes;
        changes.Watch({at("a.cg")});
        ASSERT_EQ(changes.Trouble(), "") << c.what;
        pairfile::WriteBytes(at("other"), {2, 3});
        ASSERT_EQ(WaitForSingleObject(changes.Event(), 5000), WAIT_OBJECT_0) << c.what;
        // Told of the other file only: the folder rests now.
        EXPECT_FALSE(changes.TakeChanges()) << c.what;
        c.change(at("a.cg"), at("new"));
        EXPECT_TRUE(Woken(changes, 5000)) << c.what;
    }
}

TEST(Win32CommandLine, ParamStrIsThisProcesssCommandLine) {
    host::TakeSystemCommandLine();
    EXPECT_EQ(ParamCount(), static_cast<int>(host::SplitCommandLine(GetCommandLineA()).size()) - 1);
    EXPECT_NE(ParamStr(0).str().find("windows_unit_tests"), std::string::npos) << ParamStr(0).str();
}

TEST_F(Win32Files, TheLoaderOpensAPairAndNothingThatIsNotOne) {
    const unsigned words[256] = {0x7FFF, 0x001F};
    pairfile::WritePair(
        at("pic"), [](int x, int y) { return (x + y) % 2; }, words);
    EXPECT_TRUE(CorvaleWzCgCl(AnsiString(at("pic.cg"))).IsValid());
    EXPECT_TRUE(CorvaleWzCgCl(AnsiString(at("pic.cl"))).IsValid());
    EXPECT_TRUE(CorvaleWzCgCl(AnsiString(dir.path().string() + "/pic.cg")).IsValid());
    EXPECT_FALSE(CorvaleWzCgCl(AnsiString(at("none.cg"))).IsValid());
    // Folders by the pair's names are not its files.
    fs::create_directory(at("dirs.cg"));
    fs::create_directory(at("dirs.cl"));
    EXPECT_FALSE(CorvaleWzCgCl(AnsiString(at("dirs.cg"))).IsValid());
    // Longer than the ANSI file API takes: missing, never another file.
    const std::string deep = at(std::string(MAX_PATH, 'x') + "\\pic.cg");
    EXPECT_FALSE(CorvaleWzCgCl(AnsiString(deep)).IsValid());
    // What the common dialog hands back for a name the code page cannot hold.
    EXPECT_FALSE(CorvaleWzCgCl(AnsiString(at("p?c.cg"))).IsValid());
}

// Files whose names the ANSI code page cannot hold: what the ANSI calls and
// the common dialog give for them (the name with '?' in place, or a
// best-fit look-alike) opens neither them nor the look-alike's files in
// their place, whatever the code page.
TEST_F(Win32Files, NamesTheCodePageCannotHoldOpenNothingElse) {
    const unsigned others[256] = {0x7C00};
    // U+0100 and U+0101 are in neither code page 1252 nor 932.
    for (const wchar_t* wide : {L"pic\u0100", L"\u0101"}) {
        const std::string folder = at("");
        std::wstring base(folder.size(), L'\0');
        base.resize(static_cast<std::size_t>(
            MultiByteToWideChar(CP_ACP, 0, folder.data(), static_cast<int>(folder.size()),
                                base.data(), static_cast<int>(base.size()))));
        base += wide;
        for (const wchar_t* ext : {L".cg", L".cl"}) {
            const HANDLE file = CreateFileW((base + ext).c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, 0, nullptr);
            // Wine under a Japanese locale keeps names on the Linux side in
            // a form that cannot hold these at all: nothing there to open.
            if (file == INVALID_HANDLE_VALUE && GetACP() == 932)
                GTEST_SKIP() << "the system cannot make such a name here";
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
            CloseHandle(file);
        }
        char ansi[MAX_PATH] = "";
        BOOL lost = FALSE;
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, ansi, sizeof ansi, "?", &lost);
        ASSERT_TRUE(lost) << "the code page holds the name";
        char fitted[MAX_PATH] = "";
        WideCharToMultiByte(CP_ACP, 0, wide, -1, fitted, sizeof fitted, nullptr, nullptr);
        // A pair of its own by a look-alike name: the best fit where the
        // code page has one, else the name with '_' for what it cannot hold.
        std::string look(fitted);
        std::replace(look.begin(), look.end(), '?', '_');
        pairfile::WritePair(
            at(look), [](int, int) { return 0; }, others);
        for (const std::string& name : {std::string(ansi) + ".cg", std::string(ansi) + ".cl"}) {
            const CorvaleWzCgCl pair{AnsiString(at(name))};
            EXPECT_FALSE(pair.IsValid()) << name;
            EXPECT_EQ(host::StatusOf(at(name)).kind, host::FileStatus::Kind::Missing) << name;
            EXPECT_FALSE(host::RegularFileStream(at(name).c_str()).is_open()) << name;
        }
        // The look-alike opens as itself, with its own colours.
        const CorvaleWzCgCl alike{AnsiString(at(look + ".cg"))};
        ASSERT_TRUE(alike.IsValid()) << look;
        PALETTEENTRY first{};
        ASSERT_EQ(GetPaletteEntries(alike.GetPalette(), 0, 1, &first), 1u);
        EXPECT_EQ(first.peBlue, 248) << look;
    }
}

TEST_F(Win32Files, InCodePage932APairInFoldersWithA5CTrailByteLoads) {
    if (GetACP() != 932)
        GTEST_SKIP() << "the run in code page 932 tries this";
    const unsigned words[256] = {0x7FFF};
    // "ソフト\表示": both folder names have a second byte 0x5C.
    const std::string soft = at("\x83\x5C\x83\x74\x83\x67");
    const std::string shown = soft + "\\\x95\x5C\x8E\xA6";
    ASSERT_TRUE(CreateDirectoryA(soft.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(shown.c_str(), nullptr));
    const std::string base = shown + "\\\x95\x5C";
    pairfile::WritePair(
        base, [](int, int) { return 0; }, words);
    EXPECT_EQ(host::FolderToOpen(base + ".cg"), shown);
    EXPECT_EQ(host::StatusOf(base + ".cl").kind, host::FileStatus::Kind::Regular);
    const CorvaleWzCgCl pair{AnsiString(base + ".cg")};
    EXPECT_TRUE(pair.IsValid()) << pair.WhyNotValid();
    EXPECT_EQ(pair.ColourFileName().str(), base + ".cl");
    EXPECT_EQ(host::ShownName(host::NamePart(soft)), "\u30BD\u30D5\u30C8");
}

} // namespace
