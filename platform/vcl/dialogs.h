// The open-file dialog.
#pragma once

#include "vcl/classes.h"
#include "vcl/toolkit.h"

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

// The entries of a Filter, for the toolkit's dialog.
std::vector<FileFilter> ParseFilter(std::string_view filter);

} // namespace host
