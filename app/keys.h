// The viewer's keys, in one table: the form's key handling, the menu's
// shortcuts and the text of --help all come from it, and a test holds the
// README's and the manual page's lists to it.
#pragma once

#include "vcl/classes.h"
#include "vcl/menus.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace keys {

enum class Command {
    Next,
    Previous,
    First,
    Last,
    ZoomIn,
    ZoomOut,
    ActualSize,
    WheelZoom,
    ToggleFullScreen,
    LeaveFullScreen,
    Copy,
    Reload,
    Open,
    Exit,
};

struct Row {
    Command command;
    // The keys, as shortcuts: one with scCtrl takes Ctrl alone; one without
    // takes the key with or without Shift ('+' is Shift with '='), never
    // with Ctrl or Alt. Empty where no key does it (the wheel).
    std::vector<TShortCut> keys;
    // As the help, the README and the manual page name them.
    const char* names;
    const char* what;
    // Whose the keys are: the menu's items take their shortcuts themselves.
    bool menu = false;
};

std::span<const Row> Table();

// The command of the form's own a key with those modifiers is, if any.
std::optional<Command> CommandOf(WORD key, TShiftState shift);
// The shortcut of a menu's command.
TShortCut MenuShortCut(Command command);

// The "Keys:" part of --help, one line a row, names padded to one column.
std::string HelpText();

} // namespace keys
