// What the fuzz targets share: a failed property aborts, so that libFuzzer
// keeps the input as a crash; a reader that takes an input apart; a scratch
// folder of the process's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] void Fail(const char* what, const char* file, int line);

// Takes an input apart from the front; once it has run out, every read is
// zero or empty, so each input means something.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : rest_(reinterpret_cast<const char*>(data), size) {}

    bool Empty() const { return rest_.empty(); }
    std::size_t Size() const { return rest_.size(); }
    unsigned Byte();
    // Two bytes, high byte first.
    unsigned Word();
    // The next n bytes, or what is left.
    std::string_view Take(std::size_t n);
    std::string_view Rest();

private:
    std::string_view rest_;
};

// An empty folder of this process's own under the system's temporary folder,
// made on first use and removed at exit.
const std::filesystem::path& ScratchDir();

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

} // namespace fuzz
