/*
 * Turns a filter text into labelled pattern lists for the toolkit's dialog, and stores the name
 * the user confirms.
 */
#include "vcl/dialogs.h"

#include "vcl/toolkit.h"

namespace host {

namespace {

// Empty pieces are kept: "a||b" gives "a", "" and "b", and an empty text gives one empty piece.
// The views point into the text behind s, which must outlive them.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t end = s.find(separator);
        parts.push_back(s.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        s.remove_prefix(end + 1);
    }
}

} // namespace

std::vector<FileFilter> ParseFilter(std::string_view filter) {
    std::vector<FileFilter> filters;
    if (filter.empty())
        return filters;
    const std::vector<std::string_view> parts = split(filter, '|');
    // A text without its pattern part is dropped, as the class library does.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FileFilter f;
        std::string joined;
        for (std::string_view pattern : split(parts[i + 1], ';')) {
            if (pattern.empty())
                continue;
            f.patterns.emplace_back(pattern);
            if (!joined.empty())
                joined += ' ';
            joined += pattern;
        }
        const std::string shown = "(" + joined + ")";
        f.label = std::string(parts[i]);
        // Patterns are shown in the label unless it already ends with them: "Text|*.a;*.b" becomes
        // "Text (*.a *.b)", while "Text (*.a)|*.a" keeps its label.
        if (!f.label.ends_with(shown)) {
            if (!f.label.empty())
                f.label += ' ';
            f.label += shown;
        }
        filters.push_back(std::move(f));
    }
    return filters;
}

} // namespace host

bool TOpenDialog::Execute() {
    const std::optional<std::string> chosen =
        host::CurrentToolkit().RunOpenDialog({host::ParseFilter(Filter.view()), FileName.str()});
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}
