// The desktop's dark preference, where Qt's own theme for GTK desktops does
// not follow it, and the dark palette that follows it.
#pragma once

class QPalette;

namespace host {

class DisplayProbe;

// Whether the desktop of XDG_CURRENT_DESKTOP, a GTK one, asks for dark
// windows, on the display the probe reached (none for offscreen platforms).
bool GtkDesktopPrefersDark(const DisplayProbe& display);

// Fusion's palette in dark colours.
QPalette DarkPalette();

} // namespace host
