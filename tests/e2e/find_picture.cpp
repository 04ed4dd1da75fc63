// e2e_find SCREENSHOT.ppm EXPECTED.ppm X0 Y0 W H [CLIENT_Y]
// Looks for an exact copy of EXPECTED inside the rectangle (X0, Y0, W, H) of
// SCREENSHOT, the viewer's window. Succeeds only when the copy sits at the
// window's left edge and below its top edge, i.e. at the top-left corner of
// the client area under the menu bar; anywhere else is a fault of the viewer.
// CLIENT_Y, when known, is the screen row where the client area starts, and
// the copy must start on exactly that row: a picture drawn a few rows down
// would otherwise pass.
// Exit status: 0 found there, 1 not found (the closest candidate is printed),
// 2 bad usage or unreadable input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // 8 bits per sample, rows top to bottom

    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                    3];
    }
};

// Skips whitespace and '#' comments between the header fields.
void skip_separators(const std::string& data, std::size_t& pos) {
    while (pos < data.size()) {
        const char c = data[pos];
        if (c == '#') {
            while (pos < data.size() && data[pos] != '\n')
                ++pos;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++pos;
        } else {
            return;
        }
    }
}

std::optional<long> header_number(const std::string& data, std::size_t& pos) {
    skip_separators(data, pos);
    long value = 0;
    std::size_t digits = 0;
    while (pos < data.size() && data[pos] >= '0' && data[pos] <= '9' && digits < 9) {
        value = value * 10 + (data[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

std::optional<Image> read_ppm(const char* path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open";
        return std::nullopt;
    }
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6') {
        error = "not a binary PPM (P6)";
        return std::nullopt;
    }
    std::size_t pos = 2;
    const auto width = header_number(data, pos);
    const auto height = header_number(data, pos);
    const auto maxval = header_number(data, pos);
    if (!width || !height || !maxval || *width <= 0 || *height <= 0 || *maxval <= 0 ||
        *maxval > 65535) {
        error = "bad PPM header";
        return std::nullopt;
    }
    // Exactly one whitespace byte ends the header.
    ++pos;
    const std::size_t bytes_per_sample = *maxval > 255 ? 2 : 1;
    const std::size_t samples =
        static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3;
    if (pos > data.size() || data.size() - pos < samples * bytes_per_sample) {
        error = "PPM data cut short";
        return std::nullopt;
    }
    Image image;
    image.width = static_cast<int>(*width);
    image.height = static_cast<int>(*height);
    image.rgb.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        long v = 0;
        if (bytes_per_sample == 1) {
            v = static_cast<unsigned char>(data[pos + i]);
        } else {
            v = static_cast<unsigned char>(data[pos + 2 * i]) * 256L +
                static_cast<unsigned char>(data[pos + 2 * i + 1]);
        }
        // Other depths are brought to 8 bits so that they compare with the
        // expected picture's exact values.
        image.rgb[i] =
            static_cast<std::uint8_t>(*maxval == 255 ? v : (v * 255 + *maxval / 2) / *maxval);
    }
    return image;
}

bool parse_int(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0';
}

// Pixels of expected that differ from shot at (ox, oy); stops counting once
// it passes limit, since such a candidate can no longer be the best.
long mismatches(const Image& shot, const Image& expected, int ox, int oy, long limit) {
    long count = 0;
    for (int y = 0; y < expected.height; ++y) {
        const std::uint8_t* s = shot.at(ox, oy + y);
        const std::uint8_t* e = expected.at(0, y);
        for (int x = 0; x < expected.width; ++x, s += 3, e += 3) {
            if (s[0] != e[0] || s[1] != e[1] || s[2] != e[2]) {
                if (++count > limit)
                    return count;
            }
        }
    }
    return count;
}

void print_pixel(const std::uint8_t* p) {
    std::cout << "(" << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ")";
}

// The first differing pixels of a candidate, to tell a colour fault from an
// offset or a mirrored row.
void print_differences(const Image& shot, const Image& expected, int ox, int oy) {
    int shown = 0;
    for (int y = 0; y < expected.height && shown < 5; ++y) {
        for (int x = 0; x < expected.width && shown < 5; ++x) {
            const std::uint8_t* s = shot.at(ox + x, oy + y);
            const std::uint8_t* e = expected.at(x, y);
            if (s[0] != e[0] || s[1] != e[1] || s[2] != e[2]) {
                std::cout << "  picture pixel " << x << "," << y << ": expected ";
                print_pixel(e);
                std::cout << " on screen ";
                print_pixel(s);
                std::cout << "\n";
                ++shown;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::cerr << "usage: e2e_find SCREENSHOT.ppm EXPECTED.ppm X0 Y0 W H [CLIENT_Y]\n";
        return 2;
    }
    std::string error;
    const auto shot = read_ppm(argv[1], error);
    if (!shot) {
        std::cerr << "e2e_find: " << argv[1] << ": " << error << "\n";
        return 2;
    }
    const auto expected = read_ppm(argv[2], error);
    if (!expected) {
        std::cerr << "e2e_find: " << argv[2] << ": " << error << "\n";
        return 2;
    }
    long x0 = 0, y0 = 0, w = 0, h = 0;
    if (!parse_int(argv[3], x0) || !parse_int(argv[4], y0) || !parse_int(argv[5], w) ||
        !parse_int(argv[6], h) || w <= 0 || h <= 0) {
        std::cerr << "e2e_find: bad region " << argv[3] << " " << argv[4] << " " << argv[5] << " "
                  << argv[6] << "\n";
        return 2;
    }
    std::optional<long> client_y;
    if (argc == 8) {
        long value = 0;
        if (!parse_int(argv[7], value) || value <= y0) {
            std::cerr << "e2e_find: bad client row " << argv[7] << "\n";
            return 2;
        }
        client_y = value;
    }

    // Only the part of the window that is on the screen can be searched.
    const long left = std::max(0L, x0);
    const long top = std::max(0L, y0);
    const long right = std::min<long>(shot->width, x0 + w);
    const long bottom = std::min<long>(shot->height, y0 + h);
    if (right - left < expected->width || bottom - top < expected->height) {
        std::cout << "region " << x0 << "," << y0 << " " << w << "x" << h << " (on screen " << left
                  << "," << top << " to " << right << "," << bottom << ") cannot hold the "
                  << expected->width << "x" << expected->height << " picture\n";
        return 1;
    }

    long best = std::numeric_limits<long>::max();
    int best_x = 0, best_y = 0;
    std::vector<std::pair<int, int>> exact;
    for (long y = top; y + expected->height <= bottom; ++y) {
        for (long x = left; x + expected->width <= right; ++x) {
            const long n =
                mismatches(*shot, *expected, static_cast<int>(x), static_cast<int>(y), best);
            if (n == 0)
                exact.emplace_back(static_cast<int>(x), static_cast<int>(y));
            if (n < best) {
                best = n;
                best_x = static_cast<int>(x);
                best_y = static_cast<int>(y);
            }
        }
    }

    for (const auto& [x, y] : exact) {
        if (x == x0 && y > y0 && (!client_y || y == *client_y)) {
            std::cout << "found at " << x << "," << y << " (window " << x0 << "," << y0
                      << ", picture " << (y - y0) << " px below the window's top edge)\n";
            return 0;
        }
    }
    for (const auto& [x, y] : exact) {
        std::cout << "picture found at " << x << "," << y
                  << ", not at the client area's top-left corner (window " << x0 << "," << y0 << " "
                  << w << "x" << h;
        if (client_y)
            std::cout << ", client area from row " << *client_y;
        std::cout << ")\n";
    }
    if (exact.empty()) {
        const long total = static_cast<long>(expected->width) * expected->height;
        std::cout << "not found in window " << x0 << "," << y0 << " " << w << "x" << h
                  << "; best candidate " << best_x << "," << best_y << " with " << best << " of "
                  << total << " pixels mismatching\n";
        print_differences(*shot, *expected, best_x, best_y);
    }
    return 1;
}
