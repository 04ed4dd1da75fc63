// A scratch folder of the caller's own, removed with everything in it when
// the object goes. No GoogleTest here: the fuzz targets use it too.
#pragma once

#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace test {

class TempDir {
public:
    // A name that starts with prefix tells whose folder a crash left behind.
    explicit TempDir(std::string_view prefix = "vavava-") {
        // As mkdtemp does, on every system: a fresh name, made by this call
        // alone (create_directory says whether it made it), for its owner only.
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[7] = {};
            for (char& c : std::span(suffix, 6))
                c = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
            const std::filesystem::path candidate = base / (std::string(prefix) + suffix);
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
                path_ = candidate;
                return;
            }
            if (ec)
                throw std::system_error(ec, "cannot make a scratch folder");
        }
        throw std::system_error(std::make_error_code(std::errc::file_exists),
                                "cannot make a scratch folder");
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace test
