// What cgcl writes and reads besides pairs: standard output that fails or
// goes away, names with control bytes in what a terminal shows, and PNGs
// whose chunks import has no use for.
#include "cgcl_support.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/inotify.h>

namespace {

namespace fs = std::filesystem;
using test::RunCgcl;

constexpr int kW = 176, kH = 80;

const std::vector<unsigned> kWords = {0x001F, 0x03E0, 0x7C00};

int Index(int x, int y) { return (x / 8 + y / 4) % 3; }

// cgcl with standard output set up by stdout_action (a file action on fd 1)
// and SIGPIPE at its default, as a shell starts it; stderr is captured.
test::Outcome RunWithStdout(const std::vector<std::string>& args, const std::string& scratch,
                            const std::function<void(posix_spawn_file_actions_t&)>& stdout_action,
                            const std::function<void()>& while_running = {}) {
    std::vector<std::string> all = {CGCL_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = test::Argv(all);
    const std::string err = scratch + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    stdout_action(actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    test::Outcome outcome;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc == 0) {
        if (while_running)
            while_running();
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    outcome.err = test::Slurp(err);
    unlink(err.c_str());
    return outcome;
}

class OutputTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return dir / name; }
    test::TempDir dir;
};

TEST_F(OutputTest, OutputThatCannotBeWrittenFailsAndSaysWhy) {
    test::WritePair(at("p"), Index, kWords);
    // Enough lines to fill stdio's buffer many times over, so that writes
    // fail before the end as well as at it.
    std::vector<std::string> many = {"info", "--json"};
    for (int i = 0; i < 2000; ++i)
        many.push_back(at("p.cg"));
    const auto to_full = [](posix_spawn_file_actions_t& a) {
        posix_spawn_file_actions_addopen(&a, 1, "/dev/full", O_WRONLY, 0);
    };
    const auto closed = [](posix_spawn_file_actions_t& a) {
        posix_spawn_file_actions_addclose(&a, 1);
    };
    const std::string full = "cgcl: standard output: No space left on device\n";
    const std::string bad_fd = "cgcl: standard output: Bad file descriptor\n";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::function<void(posix_spawn_file_actions_t&)> out;
        int status;
        std::string err;
    } cases[] = {
        {"info", {"info", at("p.cg")}, to_full, 1, full},
        {"info --json", {"info", "--json", at("p.cl")}, to_full, 1, full},
        {"info --json, 2000 lines", many, to_full, 1, full},
        {"--help", {"--help"}, to_full, 1, full},
        {"--version", {"--version"}, to_full, 1, full},
        {"info --help", {"info", "--help"}, to_full, 1, full},
        // A usage error stays one, whatever else went wrong.
        {"usage error", {"info"}, to_full, 2, "cgcl: no PATH given (see 'cgcl info --help')\n"},
        // A command that writes nothing there needs no standard output.
        {"export, nothing written", {"export", "-o", at("out"), at("p.cg")}, to_full, 0, ""},
        {"export, stdout closed", {"export", "-o", at("out2"), at("p.cg")}, closed, 0, ""},
        {"--version, stdout closed", {"--version"}, closed, 1, bad_fd},
    };
    for (const auto& c : cases) {
        const test::Outcome o = RunWithStdout(c.args, dir.path(), c.out);
        EXPECT_EQ(o.status, c.status) << c.name << ": " << o.err;
        EXPECT_EQ(o.err, c.err) << c.name;
    }
}

// Once its report is lost, info reads no more pairs: no pair after the
// first failed write is even opened.
TEST_F(OutputTest, InfoStopsAtTheFirstFailedWrite) {
    test::WritePair(at("p"), Index, kWords);
    fs::create_directory(at("late"));
    test::WritePair(at("late/q"), Index, kWords);
    std::vector<std::string> args = {"info"};
    for (int i = 0; i < 2000; ++i) // many times stdio's buffer
        args.push_back(at("p.cg"));
    args.push_back(at("late/q.cg"));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, at("late").c_str(), IN_OPEN), 0);
    const test::Outcome o = RunWithStdout(args, dir.path(), [](posix_spawn_file_actions_t& a) {
        posix_spawn_file_actions_addopen(&a, 1, "/dev/full", O_WRONLY, 0);
    });
    alignas(inotify_event) char events[4096];
    const ssize_t n = read(watch, events, sizeof events);
    close(watch);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "cgcl: standard output: No space left on device\n");
    EXPECT_LT(n, 0) << "a pair after the failure was opened";
}

// cgcl info ... | head -1: the rest of the output has nowhere to go, and that
// is no error worth a message.
TEST_F(OutputTest, APipeClosedEarlyEndsItQuietly) {
    test::WritePair(at("p"), Index, kWords);
    // Far more than a pipe holds, so that cgcl is still writing at the close.
    std::vector<std::string> args = {"info"};
    for (int i = 0; i < 5000; ++i)
        args.push_back(at("p.cg"));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    std::string first;
    const test::Outcome o = RunWithStdout(
        args, dir.path(),
        [&](posix_spawn_file_actions_t& a) { posix_spawn_file_actions_adddup2(&a, fds[1], 1); },
        [&] {
            close(fds[1]);
            char buffer[256];
            for (ssize_t n; first.find('\n') == std::string::npos &&
                            (n = read(fds[0], buffer, sizeof buffer)) > 0;)
                first.append(buffer, static_cast<std::size_t>(n));
            close(fds[0]);
        });
    EXPECT_EQ(first.substr(0, first.find('\n')), at("p.cg") + ": valid; 3 colours");
    EXPECT_EQ(o.status, 128 + SIGPIPE);
    EXPECT_EQ(o.err, "");
}

// A name's bytes as a terminal gets them: escaped in messages and in info's
// lines, as JSON escapes in --json, and the file itself found all the same.
TEST_F(OutputTest, ControlBytesInNamesAreEscapedForTheTerminal) {
    const struct {
        std::string raw, shown, json;
    } cases[] = {
        {"\n", "\\n", "\\u000a"},
        {"\t", "\\t", "\\u0009"},
        {"\r", "\\r", "\\u000d"},
        {"\a", "\\a", "\\u0007"},
        {"\b", "\\b", "\\u0008"},
        {"\f", "\\f", "\\u000c"},
        {"\v", "\\v", "\\u000b"},
        {"\\", "\\\\", "\\\\"},
        {"\x01", "\\001", "\\u0001"},
        {"\x1b[31m", "\\033[31m", "\\u001b[31m"},
        {"\x1f", "\\037", "\\u001f"},
        {"\x7f", "\\177", "\x7f"},
        {"\xc2\x80", "\\302\\200", "\xc2\x80"},
        {"\xc2\x9b", "\\302\\233", "\xc2\x9b"},
        {"\xc2\x9f", "\\302\\237", "\xc2\x9f"},
        // Printable, and left alone: no-break space, é, a CJK character.
        {"\xc2\xa0\xc3\xa9\xe6\x97\xa5", "\xc2\xa0\xc3\xa9\xe6\x97\xa5",
         "\xc2\xa0\xc3\xa9\xe6\x97\xa5"},
    };
    for (const auto& c : cases) {
        const std::string raw = "a" + c.raw + "b", shown = "a" + c.shown + "b";
        test::WritePair(at(raw), Index, kWords);
        const test::Outcome info = RunCgcl({"info", at(raw) + ".cg"}, dir.path());
        EXPECT_EQ(info.status, 0) << shown;
        EXPECT_EQ(info.out, at(shown) + ".cg: valid; 3 colours\n");

        const test::Outcome json = RunCgcl({"info", "--json", at(raw) + ".cl"}, dir.path());
        EXPECT_EQ(json.out.substr(0, json.out.find(",\"valid\"")),
                  "{\"path\":\"" + at("a" + c.json + "b") + ".cl\"")
            << shown;

        // Complain's whole line, whatever part of it the name is in.
        const test::Outcome missing =
            RunCgcl({"import", "-o", at("none"), at(raw) + ".png"}, dir.path());
        EXPECT_EQ(missing.err, "cgcl: " + at(shown) + ".png: No such file or directory\n");
        const test::Outcome unknown = RunCgcl({raw}, dir.path());
        EXPECT_EQ(unknown.err, "cgcl: unknown command '" + shown + "' (see 'cgcl --help')\n");
    }
}

// One chunk as libspng's encoder writes it, taken from a 1 x 1 PNG: text of
// `size` bytes, compressed for zTXt.
std::vector<unsigned char> TextChunk(int type, std::size_t size) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = ihdr.height = 1;
    ihdr.bit_depth = 8;
    spng_set_ihdr(ctx, &ihdr);
    std::string text(size, 'a');
    spng_text chunk{};
    std::strcpy(chunk.keyword, "Comment");
    chunk.type = type;
    chunk.length = text.size();
    chunk.text = text.data();
    spng_set_text(ctx, &chunk, 1);
    unsigned char pixel = 0;
    int rc = spng_encode_image(ctx, &pixel, 1, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    void* buffer = rc == 0 ? spng_get_png_buffer(ctx, &length, &rc) : nullptr;
    spng_ctx_free(ctx);
    if (buffer == nullptr)
        throw std::runtime_error(std::string("making a text chunk: ") + spng_strerror(rc));
    const std::vector<unsigned char> png(static_cast<unsigned char*>(buffer),
                                         static_cast<unsigned char*>(buffer) + length);
    std::free(buffer);
    // Signature and IHDR, then the text chunk.
    const std::size_t begin = 8 + 25;
    const std::size_t data = std::size_t{png[begin]} << 24 | std::size_t{png[begin + 1]} << 16 |
                             std::size_t{png[begin + 2]} << 8 | png[begin + 3];
    return {png.begin() + begin, png.begin() + static_cast<std::ptrdiff_t>(begin + 12 + data)};
}

TEST_F(OutputTest, ChunksImportDoesNotUseAreSkippedWhateverTheirSize) {
    const std::vector<cgcl::Rgb> palette = {{248, 0, 0}, {0, 248, 0}, {0, 0, 248}, {8, 16, 24}};
    const auto plain = test::MakePng(
        kW, kH, SPNG_COLOR_TYPE_INDEXED, 8, false,
        [](int x, int y, int) { return unsigned(Index(x, y) + (x == y)); }, palette);
    test::WriteFile(at("plain.png"), plain);
    ASSERT_EQ(RunCgcl({"import", at("plain.png")}, dir.path()).status, 0);
    const auto cg = test::ReadFile(at("plain.cg"));
    const auto cl = test::ReadFile(at("plain.cl"));

    // libspng keeps every text chunk it reads, zTXt inflated, and refuses
    // the file past 4 MB or 1000 chunks in all.
    const auto repeated = [](const std::vector<unsigned char>& chunk, int times) {
        std::vector<unsigned char> chunks;
        for (int i = 0; i < times; ++i)
            chunks.insert(chunks.end(), chunk.begin(), chunk.end());
        return chunks;
    };
    const auto text = TextChunk(SPNG_TEXT, 3u << 20);
    const auto text_twice = repeated(text, 2);
    const auto text_pieces = repeated(TextChunk(SPNG_TEXT, 1u << 10), 3 << 10);
    const auto ztxt = TextChunk(SPNG_ZTXT, 20u << 20);
    const std::size_t after_ihdr = 8 + 25, before_iend = plain.size() - 12;
    ASSERT_LT(ztxt.size(), 100u << 10) << "the zTXt should be a small file";
    const struct {
        const char* name;
        const std::vector<unsigned char>& chunks;
        std::size_t at;
    } cases[] = {
        {"3 MB of tEXt", text, after_ihdr},
        {"3 MB of tEXt, twice", text_twice, after_ihdr},
        {"3 MB of tEXt in 1 KB chunks", text_pieces, after_ihdr},
        {"3 MB of tEXt in 1 KB chunks, after IDAT", text_pieces, before_iend},
        {"zTXt of 20 MB inflated", ztxt, after_ihdr},
        {"zTXt of 20 MB inflated, after IDAT", ztxt, before_iend},
    };
    for (const auto& c : cases) {
        std::vector<unsigned char> png = plain;
        png.insert(png.begin() + static_cast<std::ptrdiff_t>(c.at), c.chunks.begin(),
                   c.chunks.end());
        test::TempDir scratch;
        test::WriteFile(scratch / "big.png", png);
        const test::Outcome o = RunCgcl({"import", scratch / "big.png"}, scratch.path());
        EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
        EXPECT_EQ(test::ReadFile(scratch / "big.cg"), cg) << c.name;
        EXPECT_EQ(test::ReadFile(scratch / "big.cl"), cl) << c.name;
    }

    // What the picture needs is still checked, next to what is skipped.
    std::vector<unsigned char> bad_crc = plain;
    bad_crc.insert(bad_crc.begin() + after_ihdr, text.begin(), text.end());
    bad_crc[bad_crc.size() - 13] ^= 1; // the last byte of IDAT's CRC
    std::vector<unsigned char> text_first = plain;
    text_first.insert(text_first.begin() + 8, ztxt.begin(), ztxt.end());
    for (const auto& [name, png] :
         {std::pair{"a bad IDAT CRC", bad_crc}, std::pair{"a zTXt before IHDR", text_first}}) {
        test::TempDir scratch;
        test::WriteFile(scratch / "bad.png", png);
        const test::Outcome o = RunCgcl({"import", scratch / "bad.png"}, scratch.path());
        EXPECT_EQ(o.status, 1) << name;
        EXPECT_NE(o.err.find("not a valid PNG file"), std::string::npos) << name << ": " << o.err;
        EXPECT_FALSE(fs::exists(scratch / "bad.cg")) << name;
    }
}

} // namespace
