#include "app/folder_order.h"

#include <algorithm>
#include <dirent.h>

namespace folder_order {

namespace {

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

int compare_natural(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (is_digit(ca) && is_digit(cb)) {
            // Numbers by value: leading zeros dropped, then the longer one is
            // larger, and numbers of one length compare digit by digit.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t ie = i, je = j;
            while (ie < a.size() && is_digit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && is_digit(static_cast<unsigned char>(b[je])))
                ++je;
            if (ie - i != je - j)
                return ie - i < je - j ? -1 : 1;
            if (const int c = a.substr(i, ie - i).compare(b.substr(j, je - j)); c != 0)
                return c < 0 ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        if (fold(ca) != fold(cb))
            return fold(ca) < fold(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    const int c = compare_natural(a, b);
    // Names alike but for case or leading zeros still have one order.
    return c != 0 ? c < 0 : a < b;
}

std::string_view FolderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

std::string_view NameOf(std::string_view path) { return path.substr(FolderOf(path).size()); }

std::vector<std::string> PixelFiles(const host::FolderListing& listing) {
    std::vector<std::string> names;
    for (const auto& entry : listing.Entries())
        if (entry.name.size() > 3 && entry.type != DT_DIR && host::HasExtension(entry.name, ".cg"))
            names.push_back(entry.name);
    return names;
}

StepOrder::StepOrder(std::vector<std::string> names, std::string_view current, Step step)
    : heap_(std::move(names)), ascending_(step == Step::Next || step == Step::First) {
    if (step == Step::Next)
        std::erase_if(heap_, [&](const std::string& n) { return !NaturalLess(current, n); });
    else if (step == Step::Previous)
        std::erase_if(heap_, [&](const std::string& n) { return !NaturalLess(n, current); });
    const auto later = [this](const std::string& a, const std::string& b) {
        return ascending_ ? NaturalLess(b, a) : NaturalLess(a, b);
    };
    std::make_heap(heap_.begin(), heap_.end(), later);
}

std::optional<std::string> StepOrder::Next() {
    if (heap_.empty())
        return std::nullopt;
    const auto later = [this](const std::string& a, const std::string& b) {
        return ascending_ ? NaturalLess(b, a) : NaturalLess(a, b);
    };
    std::pop_heap(heap_.begin(), heap_.end(), later);
    std::string best = std::move(heap_.back());
    heap_.pop_back();
    return best;
}

} // namespace folder_order
