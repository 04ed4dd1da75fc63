// The viewer's keys, in one table: the form's key handling and the text of
// --help come from it; the menu's shortcuts in the form resource, the README
// and the manual page are held to it by tests.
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
    ShowGallery,
    // In the gallery:
    TileLeft,
    TileRight,
    TileUp,
    TileDown,
    ScreenUp,
    ScreenDown,
    FirstTile,
    LastTile,
    OpenTile,
    LeaveGallery,
    TilesLarger,
    TilesSmaller,
    TilesActualSize,
    ReadFolder,
};

// Where a key is taken: in the picture view, in the gallery, or in both.
enum class Where { Picture, Gallery, Both };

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
    Where where = Where::Picture;
};

std::span<const Row> Table();

// The command, of the form's own, that a key with those modifiers gives
// where it is pressed.
std::optional<Command> CommandOf(WORD key, TShiftState shift, Where where = Where::Picture);
// The shortcut of a menu's command.
TShortCut MenuShortCut(Command command);

// The "Keys:" part of --help, one line a row, names padded to one column.
std::string HelpText();

} // namespace keys
