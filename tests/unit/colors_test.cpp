/*
 * Checks that a colour record and the palette object made from it agree, after construction as a
 * grey ramp and after reading 15-bit words from a stream. Expected entries are worked out here
 * from the same words; entries the stream does not reach must be black. The streams range from
 * plain strings to a buffer that trickles, throws or works unbuffered, and the state and position
 * left behind are checked along with the colours. The fixture's balance of GDI objects shows
 * whether palettes were released.
 */
#include "image/CorvaleColors.h"

#include "pair_writer.h"
#include "rtl/sys_utils.h"
#include "test_support.h"

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>

namespace {

using ColorsTest = test::GdiBalanceTest;

// The channels are int so that they print as numbers, where a byte would print as a character.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Sits in the same namespace as Rgb, where GoogleTest finds it, so a mismatch is shown as colours
// and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

// Leaves out peFlags, which ExpectColors checks by itself.
Rgb EntryOf(const PALETTEENTRY& e) { return {e.peRed, e.peGreen, e.peBlue}; }

// The array starts zeroed, so if the call copies fewer entries the failure is reported here and
// the later comparisons still read defined values.
std::array<PALETTEENTRY, 256> ObjectEntries(HPALETTE palette) {
    std::array<PALETTEENTRY, 256> entries{};
    EXPECT_EQ(GetPaletteEntries(palette, 0, 256, entries.data()), 256u);
    return entries;
}

// Entries and flags of the record, and the palette object made from it.
void ExpectColors(const CorvaleColors& colors, const std::array<Rgb, 256>& expected,
                  const std::string& name) {
    const auto object = ObjectEntries(colors.hPalette);
    for (int i = 0; i < 256; ++i) {
        // ASSERT leaves this helper at the first wrong entry, which keeps a bad palette to one
        // message, but the calling test carries on.
        ASSERT_EQ(EntryOf(colors.palPalEntry[i]), expected[i]) << name << ", entry " << i;
        ASSERT_EQ(colors.palPalEntry[i].peFlags, 0) << name << ", entry " << i;
        ASSERT_EQ(EntryOf(object[i]), expected[i]) << name << ", palette object entry " << i;
    }
}

// Bytes come out high one first, so 0x03E0 becomes 03 E0. Building the string from a range keeps
// zero bytes, where a C string would end.
std::string Words(std::initializer_list<unsigned> words) {
    const std::vector<unsigned char> bytes = pairfile::ColourBytes(std::vector<unsigned>(words));
    return {bytes.begin(), bytes.end()};
}

TEST_F(ColorsTest, ConstructionBuildsAGreyRamp) {
    for (bool ascending : {true, false}) {
        CorvaleColors colors(ascending);
        EXPECT_EQ(colors.palVersion, 0x300);
        EXPECT_EQ(colors.palNumEntries, 256);
        std::array<Rgb, 256> ramp;
        for (int i = 0; i < 256; ++i) {
            // Descending, entry 0 is 255 and entry 255 is 0.
            const int g = ascending ? i : 255 - i;
            ramp[i] = {g, g, g};
        }
        ExpectColors(colors, ramp, ascending ? "ascending" : "descending");
        // The colours of the previous round are gone by now, so the count is one above the start
        // in both rounds.
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1);
    }
}

TEST_F(ColorsTest, ReadColorsFromFilesOfEveryLength) {
    constexpr Rgb black{0, 0, 0};
    // A channel has 5 bits and is shown times 8, so its full value 31 gives 248, not 255.
    constexpr Rgb red{248, 0, 0}, green{0, 248, 0}, blue{0, 0, 248}, white{248, 248, 248};
    // Red is in the low five bits, then green, then blue. The top bit has no effect: 0x8000 is
    // black, and 0x7FFF and 0xFFFF are both white.
    const std::string six = Words({0x001F, 0x03E0, 0x7C00, 0x8000, 0x7FFF, 0xFFFF});
    const std::array<Rgb, 6> six_colors{red, green, blue, black, white, white};

    // 256 distinct words; the bytes after them are never read.
    std::string full = six;
    std::vector<Rgb> full_colors(six_colors.begin(), six_colors.end());
    for (unsigned n = 6; n < 256; ++n) {
        const unsigned v = n & 0x1F; // the same 5 bits in all three channels
        // For n = 33, v is 1 and the odd n sets the top bit: the word is 0x8421 and the entry (8,
        // 8, 8).
        full += Words({v | v << 5 | v << 10 | (n & 1) << 15});
        full_colors.push_back({int(v) * 8, int(v) * 8, int(v) * 8});
    }

    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Rgb> leading; // entries the file defines; the rest are black
        std::streamoff bytes_read;
    };
    // In the 3-byte case the odd last byte is consumed but makes no entry. In the 1000-byte case
    // reading stops after 256 words, and the other 488 bytes stay in the stream.
    const Case cases[] = {
        {"empty", "", {}, 0},
        {"2 bytes", Words({0x001F}), {red}, 2},
        {"3 bytes", Words({0x03E0}) + "\x7C", {green}, 3},
        {"12 bytes", six, {six_colors.begin(), six_colors.end()}, 12},
        {"512 bytes", full, full_colors, 512},
        {"1000 bytes", full + std::string(488, '\x1F'), full_colors, 512},
    };
    for (const Case& c : cases) {
        // The descending ramp begins at 255, so an entry that reading failed to blacken stands
        // out.
        CorvaleColors colors(false);
        std::istringstream s(c.bytes, std::ios::binary);
        std::istream& returned = (s >> colors);
        EXPECT_EQ(&returned, &s) << c.name;
        // A short file runs into its end on the way, yet the stream must be usable afterwards;
        // tellg below would give -1 on a stream left failed.
        EXPECT_TRUE(s.good()) << c.name << ": the stream did not come back good";
        EXPECT_EQ(s.tellg(), c.bytes_read) << c.name;
        std::array<Rgb, 256> expected{};
        std::copy(c.leading.begin(), c.leading.end(), expected.begin());
        ExpectColors(colors, expected, c.name);
        // Reading swaps the constructor's palette object for a new one and must not add a second.
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1) << c.name;
    }
}

TEST_F(ColorsTest, ReadColorsStopsOnAFailedStreamWithoutClearingIt) {
    CorvaleColors colors(false);
    std::istringstream s(Words({0x001F, 0x001F}), std::ios::binary);
    s.setstate(std::ios::failbit);
    s >> colors;
    // Not at its end, only failed: the state is left as the caller made it.
    EXPECT_TRUE(s.fail());
    EXPECT_FALSE(s.eof());
    // The stream held red and the ramp had 255 here; black shows that nothing was read and that
    // the entries were cleared all the same.
    EXPECT_EQ(EntryOf(colors.palPalEntry[0]), (Rgb{0, 0, 0}));
}

// A type of its own tells the buffer's exception, passed on by the stream, from the ios::failure a
// stream throws itself.
struct ReadError : std::runtime_error {
    ReadError() : std::runtime_error("read error") {}
};

// Hands out its bytes a few at a time, as a pipe does, or one by one with no
// buffer at all (chunk 0); and it can fail where it would go on, as a disk
// with a bad sector does.
class TrickleBuffer : public std::streambuf {
public:
    // fail_at counts the bytes handed out before the failure: with 5, bytes 0 to 4 arrive and
    // asking for the next one throws.
    TrickleBuffer(std::string bytes, std::size_t chunk, std::optional<std::size_t> fail_at)
        : bytes_(std::move(bytes)), chunk_(chunk), fail_at_(fail_at) {}

    // How many bytes the reader has consumed.
    std::size_t Taken() const {
        // With a buffer, given_ counts whole chunks, so what is still unread comes off: 600 given
        // with 88 left is 512 taken. Unbuffered, given_ moves byte by byte and is the answer as it
        // stands.
        return chunk_ == 0 ? given_ : given_ - static_cast<std::size_t>(egptr() - gptr());
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // Tested before the end of the data, so a failure placed exactly at the end throws instead
        // of reporting end of file.
        if (fail_at_ && given_ >= *fail_at_)
            throw ReadError();
        if (given_ >= bytes_.size())
            return traits_type::eof();
        // Only a look at the byte: given_ stays put, and uflow is what consumes it.
        if (chunk_ == 0)
            return traits_type::to_int_type(bytes_[given_]);
        // A chunk never runs past the point of failure: with chunks of 2 and a failure at 5, the
        // reader gets 2, 2 and 1 bytes before the throw.
        const std::size_t end = std::min(bytes_.size(), fail_at_.value_or(bytes_.size()));
        const std::size_t n = std::min(chunk_, end - given_);
        char* start = bytes_.data() + given_;
        // The get area points straight into bytes_, so that string must not change while the
        // buffer is being read.
        setg(start, start, start + n);
        given_ += n;
        return traits_type::to_int_type(*start);
    }
    // The base version steps the get pointer forward after underflow. With no get area there is
    // nothing to step, so given_ is advanced here instead, except at the end, where no byte was
    // taken.
    int_type uflow() override {
        if (chunk_ != 0)
            return std::streambuf::uflow();
        const int_type c = underflow();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++given_;
        return c;
    }

private:
    std::string bytes_;
    std::size_t chunk_;
    std::optional<std::size_t> fail_at_;
    std::size_t given_ = 0;
};

// The reader takes what a byte-wise reader would take and leaves the stream
// in the state such reads leave it in, whatever the stream's buffer does.
TEST_F(ColorsTest, ReadColorsLeavesTheStateByteWiseReadsWould) {
    // 300 words are 600 bytes, more than the 512 the reader may take. Red runs from 1 to 31, so an
    // entry that was read never looks like an unread black one.
    std::string bytes;
    for (unsigned n = 0; n < 300; ++n) // no word is black
        bytes += Words({(n % 31 + 1) | (n % 29) << 5 | (n % 23) << 10 | (n & 1) << 15});
    using std::ios;
    enum Escapes { kNothing, kReadError, kFailure };
    // before and exceptions are set on the stream ahead of the read; after is the state expected
    // once it is over, and escapes says which exception came out of it.
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t chunk;
        std::optional<std::size_t> fail_at;
        ios::iostate before = ios::goodbit;
        ios::iostate exceptions = ios::goodbit;
        ios::iostate after = ios::goodbit;
        std::size_t words = 0; // entries read; the rest are black
        std::size_t taken = 0;
        Escapes escapes = kNothing;
    };
    // An odd count such as 5 gives two words and a spare byte that is still taken. A failure
    // placed at 512 is not met, since no byte beyond is asked for. With badbit in the mask the
    // buffer's own exception comes through; with failbit it is ios::failure, and the end-of-file
    // state then stays uncleared.
    const Case cases[] = {
        {"512 bytes, 7 at a time", 512, 7, {}, {}, {}, {}, 256, 512},
        {"600 bytes, 100 at a time", 600, 100, {}, {}, {}, {}, 256, 512},
        {"101 bytes, 3 at a time", 101, 3, {}, {}, {}, {}, 50, 101},
        {"40 bytes unbuffered", 40, 0, {}, {}, {}, {}, 20, 40},
        {"600 bytes unbuffered", 600, 0, {}, {}, {}, {}, 256, 512},
        {"fails after 5 bytes, 2 at a time", 600, 2, 5, {}, {}, ios::badbit | ios::failbit, 2, 5},
        {"fails after 300 bytes, 64 at a time",
         600,
         64,
         300,
         {},
         {},
         ios::badbit | ios::failbit,
         150,
         300},
        {"fails after 301 bytes unbuffered",
         600,
         0,
         301,
         {},
         {},
         ios::badbit | ios::failbit,
         150,
         301},
        {"fails at once", 600, 64, 0, {}, {}, ios::badbit | ios::failbit, 0, 0},
        {"would fail after 512 bytes", 600, 64, 512, {}, {}, ios::goodbit, 256, 512},
        {"already at its end", 600, 64, {}, ios::eofbit, {}, ios::goodbit, 0, 0},
        {"already bad", 600, 64, {}, ios::badbit, {}, ios::badbit | ios::failbit, 0, 0},
        {"fails after 6 bytes, badbit throws",
         600,
         4,
         6,
         {},
         ios::badbit,
         ios::badbit,
         3,
         6,
         kReadError},
        {"fails after 6 bytes, failbit throws",
         600,
         4,
         6,
         {},
         ios::failbit,
         ios::badbit | ios::failbit,
         3,
         6,
         kFailure},
        {"10 bytes, failbit throws",
         10,
         4,
         {},
         {},
         ios::failbit,
         ios::eofbit | ios::failbit,
         5,
         10,
         kFailure},
    };
    for (const Case& c : cases) {
        CorvaleColors colors(false);
        TrickleBuffer buffer(bytes.substr(0, c.size), c.chunk, c.fail_at);
        std::istream s(&buffer);
        s.setstate(c.before);
        // Set after the state and outside the try: exceptions throws at once if the state already
        // matches the mask, so no case may give both.
        s.exceptions(c.exceptions);
        Escapes escaped = kNothing;
        try {
            s >> colors;
        } catch (const ReadError&) {
            escaped = kReadError;
        } catch (const std::ios::failure&) {
            escaped = kFailure;
        }
        EXPECT_EQ(escaped, c.escapes) << c.name;
        EXPECT_EQ(s.rdstate(), c.after) << c.name;
        // The buffer is asked directly, because tellg reports no position on a failed stream.
        EXPECT_EQ(buffer.Taken(), c.taken) << c.name;
        std::array<Rgb, 256> expected{};
        for (std::size_t i = 0; i < c.words; ++i) {
            // Without the casts a byte from 0x80 up would be negative where char is signed, and
            // spoil the word.
            const unsigned w = static_cast<unsigned char>(bytes[2 * i]) * 256u +
                               static_cast<unsigned char>(bytes[2 * i + 1]);
            expected[i] = {int(w & 0x1F) * 8, int(w >> 5 & 0x1F) * 8, int(w >> 10 & 0x1F) * 8};
        }
        // An exception cuts the read short, so the black remainder and the palette object are
        // compared only when none escaped.
        if (escaped == kNothing) {
            ExpectColors(colors, expected, c.name);
        } else {
            // Left part-way: only the entries read so far are settled.
            for (std::size_t i = 0; i < c.words; ++i)
                ASSERT_EQ(EntryOf(colors.palPalEntry[i]), expected[i]) << c.name << ", entry " << i;
        }
    }
}

TEST_F(ColorsTest, ReadingAgainReplacesThePaletteObject) {
    CorvaleColors colors(false);
    std::istringstream first(Words({0x001F}), std::ios::binary);
    first >> colors;
    std::istringstream second(Words({0x7C00, 0x03E0}), std::ios::binary);
    second >> colors;
    // The constructor and two reads made three palettes in turn; only the last may still be alive.
    EXPECT_EQ(host::LiveGdiObjects(), gdi_before_ + 1);
    const auto object = ObjectEntries(colors.hPalette);
    EXPECT_EQ(EntryOf(object[0]), (Rgb{0, 0, 248}));
    EXPECT_EQ(EntryOf(object[1]), (Rgb{0, 248, 0}));
}

TEST_F(ColorsTest, FailedPaletteCreationStoresNull) {
    {
        host::SetCreatePaletteFails(true);
        CorvaleColors colors(true);
        EXPECT_EQ(colors.hPalette, nullptr);
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_);
    }
    {
        // Created fine, then the object made after reading fails: the old one
        // is still released, and null is what remains.
        CorvaleColors colors(true);
        host::SetCreatePaletteFails(true);
        std::istringstream s(Words({0x001F}), std::ios::binary);
        s >> colors;
        EXPECT_EQ(colors.hPalette, nullptr);
        // The entries are filled in even when no palette object can be made from them.
        EXPECT_EQ(EntryOf(colors.palPalEntry[0]), (Rgb{248, 0, 0}));
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_);
        host::SetCreatePaletteFails(false);
    }
}

TEST_F(ColorsTest, DestructionWritesItsLineInConsoleProcessesOnly) {
    for (bool console : {true, false}) {
        IsConsole = console;
        // A new capture each round starts empty. The colours are destroyed in a scope of their own
        // below, so their line is written while the capture is still in place.
        test::CerrCapture cerr;
        { CorvaleColors colors(false); }
        // IsConsole is global, so it goes back to true for whatever runs next.
        IsConsole = true;
        EXPECT_EQ(cerr.str(), console ? "CorvaleColors destroyed\n" : "");
    }
}

} // namespace
