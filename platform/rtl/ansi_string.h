// The class library's 8-bit string: bytes in the system code page, never
// re-encoded. Paths travel as AnsiString from end to end.
#pragma once

#include <string>
#include <string_view>

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* s) : s_(s != nullptr ? s : "") {}
    AnsiString(std::string s) : s_(std::move(s)) {}
    explicit AnsiString(std::string_view s) : s_(s) {}

    const char* c_str() const { return s_.c_str(); }
    // Writable bytes, for calls that fill a buffer of a length set beforehand.
    char* data() { return s_.data(); }
    int Length() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    // Grows with zero bytes or cuts, as the class library's SetLength does.
    void SetLength(int length) { s_.resize(length > 0 ? static_cast<std::size_t>(length) : 0); }

    const std::string& str() const { return s_; }
    std::string_view view() const { return s_; }

    AnsiString& operator+=(const AnsiString& other) {
        s_ += other.s_;
        return *this;
    }
    friend AnsiString operator+(AnsiString a, const AnsiString& b) { return a += b; }
    friend bool operator==(const AnsiString&, const AnsiString&) = default;

private:
    std::string s_;
};
