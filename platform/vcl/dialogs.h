// The open-file dialog.
#pragma once

#include "classes.h"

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
