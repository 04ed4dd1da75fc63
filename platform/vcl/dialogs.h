// The open-file dialog.
#pragma once

#include "vcl/classes.h"

#include <string>
#include <string_view>
#include <vector>

class TOpenDialog : public TComponent {
public:
    using TComponent::TComponent;

    // Runs the dialog modally. True when the user confirmed a name, which is
    // then in FileName; the file need not exist. Cancelling changes nothing.
    bool Execute();

    // "Text|pattern[;pattern]|Text|pattern..."
    AnsiString Filter;
    // Where the dialog opens, and afterwards the name chosen last.
    AnsiString FileName;
};

namespace host {

// One entry of a dialog's filter: the label shows its patterns in parentheses
// at its end ("Text (*.a *.b)"), as desktops show filters; a text that
// already ends so is kept as it stands.
struct FileFilter {
    std::string label;
    std::vector<std::string> patterns;
    friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

std::vector<FileFilter> ParseFilter(std::string_view filter);

} // namespace host
