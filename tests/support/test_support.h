// Small helpers shared by the tests: a scratch folder, file writers, a
// standard-error capture and the GDI object balance.
#pragma once

#include "win/gdi.h"
#include "win/gdi_host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pair_writer.h"
#include "rtl/ansi_string.h"
#include "temp_dir.h"

inline void PrintTo(const AnsiString& s, std::ostream* os) { *os << '"' << s.str() << '"'; }

namespace test {

inline std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    pairfile::WriteBytes(path, bytes);
}

// A pair of our own: pixel (x, y) is index_at(x, y), stored right to left;
// colour n is the 15-bit word words[n].
template <class IndexAt>
void WritePair(const std::string& base, IndexAt index_at, const std::vector<unsigned>& words) {
    pairfile::WritePair(base, index_at, words);
}

// 0xFFRRGGBB of a 15-bit colour word, as the viewer must show it.
inline std::uint32_t RgbOfWord(unsigned w) { return 0xFF000000u | pairfile::ShownRgb(w); }

// Replaces std::cerr's buffer for its lifetime.
class CerrCapture {
public:
    CerrCapture() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CerrCapture() { std::cerr.rdbuf(old_); }
    std::string str() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* old_;
};

// Fails the test when the live GDI object count differs at the end from what
// it was at the start.
class GdiBalanceTest : public ::testing::Test {
protected:
    void SetUp() override { gdi_before_ = host::LiveGdiObjects(); }
    void TearDown() override {
        host::SetCreatePaletteFails(false);
        EXPECT_EQ(host::LiveGdiObjects(), gdi_before_) << "a GDI object leaked or was freed twice";
    }
    int gdi_before_ = 0;
};

} // namespace test
