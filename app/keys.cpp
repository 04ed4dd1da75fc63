/*
 * Key presses, menu shortcuts and help text are all answered by walking one static table, built
 * once. A press is folded with its modifiers into a single shortcut value and compared with the
 * rows that are not the menu's; the menu lookup reads just the rows that are. A key may stand in
 * two rows as long as their views differ, since the first row that matches wins.
 */
#include "app/keys.h"

#include "win/messages.h"

#include <algorithm>
#include <stdexcept>

namespace keys {

namespace {

// The letter must be a capital, because virtual key codes of letters are the capitals' codes: a
// small 'c' would be the code of keypad 3.
constexpr TShortCut Ctrl(char key) { return static_cast<TShortCut>(scCtrl | key); }

const std::vector<Row>& Rows() {
    using enum Command;
    // Static, so that the span Table() hands out stays valid after the call. The order here is the
    // order of the help's lines; a row that stops after its description is a picture view key
    // outside the menu.
    static const std::vector<Row> rows = {
        {Next,
         {VK_RIGHT, VK_NEXT, VK_SPACE},
         "Right, Page Down, Space",
         "the next picture in the folder"},
        {Previous,
         {VK_LEFT, VK_PRIOR, VK_BACK},
         "Left, Page Up, Backspace",
         "the previous picture in the folder"},
        {First, {VK_HOME}, "Home", "the first picture in the folder"},
        {Last, {VK_END}, "End", "the last picture in the folder"},
        {ZoomIn, {VK_OEM_PLUS, VK_ADD}, "+, =, keypad +", "zoom in by one whole factor"},
        {ZoomOut, {VK_OEM_MINUS, VK_SUBTRACT}, "-, keypad -", "zoom out by one factor"},
        {ActualSize, {'0'}, "0", "back to the picture's own size"},
        {WheelZoom, {}, "Ctrl+wheel", "zoom in (up) or out (down), one factor per notch"},
        {ToggleFullScreen,
         {'F', VK_F11},
         "f, F11",
         "full screen, or back to the window",
         false,
         Where::Both},
        {LeaveFullScreen, {VK_ESCAPE}, "Escape", "leave full screen"},
        {Copy, {Ctrl('C')}, "Ctrl+C", "copy the picture to the clipboard", false, Where::Both},
        {Reload, {'R'}, "r", "show the pair again as it now is on disk"},
        {Open, {Ctrl('O')}, "Ctrl+O", "open another pair", true, Where::Both},
        {Exit, {Ctrl('Q')}, "Ctrl+Q", "end the viewer", true, Where::Both},
        {ShowGallery, {VK_RETURN, 'G'}, "Enter, g", "the gallery: every pair of the folder"},
        {TileLeft, {VK_LEFT}, "Left", "in the gallery, the tile before", false, Where::Gallery},
        {TileRight, {VK_RIGHT}, "Right", "in the gallery, the tile after", false, Where::Gallery},
        {TileUp, {VK_UP}, "Up", "in the gallery, the tile above", false, Where::Gallery},
        {TileDown, {VK_DOWN}, "Down", "in the gallery, the tile below", false, Where::Gallery},
        {ScreenUp, {VK_PRIOR}, "Page Up", "in the gallery, a screenful up", false, Where::Gallery},
        {ScreenDown,
         {VK_NEXT},
         "Page Down",
         "in the gallery, a screenful down",
         false,
         Where::Gallery},
        {FirstTile, {VK_HOME}, "Home", "in the gallery, the first tile", false, Where::Gallery},
        {LastTile, {VK_END}, "End", "in the gallery, the last tile", false, Where::Gallery},
        {OpenTile,
         {VK_RETURN, 'G'},
         "Enter, g",
         "in the gallery, the selected pair in the picture view",
         false,
         Where::Gallery},
        {LeaveGallery,
         {VK_ESCAPE},
         "Escape",
         "in the gallery, back to the picture",
         false,
         Where::Gallery},
        {TilesLarger,
         {VK_OEM_PLUS, VK_ADD},
         "+, =, keypad +",
         "in the gallery, larger tiles, by one whole factor up to 8x",
         false,
         Where::Gallery},
        {TilesSmaller,
         {VK_OEM_MINUS, VK_SUBTRACT},
         "-, keypad -",
         "in the gallery, smaller tiles",
         false,
         Where::Gallery},
        {TilesActualSize,
         {'0'},
         "0",
         "in the gallery, tiles at the pictures' own size",
         false,
         Where::Gallery},
        {ReadFolder, {'R'}, "r", "in the gallery, read the folder again", false, Where::Gallery},
    };
    return rows;
}

} // namespace

std::span<const Row> Table() { return Rows(); }

std::optional<Command> CommandOf(WORD key, TShiftState shift, Where where) {
    // Keys with Alt, or with Ctrl and another modifier, belong to shortcuts
    // that are not ours.
    TShortCut pressed = key;
    if (shift.Contains(ssAlt))
        return std::nullopt;
    if (shift.Contains(ssCtrl)) {
        if (shift != TShiftState{ssCtrl})
            return std::nullopt;
        // Ctrl+C becomes scCtrl | 'C' and finds Copy, while Ctrl+F no longer equals the plain 'F'
        // and finds nothing. Shift is never added, so Shift with R still reloads.
        pressed |= scCtrl;
    }
    // Escape in the gallery passes over LeaveFullScreen, a picture view row, and reaches
    // LeaveGallery. Ctrl+O gives nothing here, as its row is the menu's.
    for (const Row& row : Rows())
        if (!row.menu && (row.where == where || row.where == Where::Both) &&
            std::find(row.keys.begin(), row.keys.end(), pressed) != row.keys.end())
            return row.command;
    return std::nullopt;
}

TShortCut MenuShortCut(Command command) {
    // A menu row needs at least one key, as front() is taken unchecked; further keys would be
    // ignored.
    for (const Row& row : Rows())
        if (row.menu && row.command == command)
            return row.keys.front();
    // Reached also for a command that has a row outside the menu, such as Copy.
    throw std::logic_error("no menu row for the command");
}

std::string HelpText() {
    std::size_t column = 0;
    for (const Row& row : Rows())
        column = std::max(column, std::string(row.names).size());
    std::string text = "Keys:\n";
    for (const Row& row : Rows()) {
        std::string line = "  " + std::string(row.names);
        // The longest names, "Left, Page Up, Backspace", make column 24, so each description
        // starts after 2 + 24 + 3 = 29 characters. As column is the maximum, resize only pads and
        // never cuts.
        line.resize(2 + column + 3, ' ');
        text += line + row.what + "\n";
    }
    return text;
}

} // namespace keys
