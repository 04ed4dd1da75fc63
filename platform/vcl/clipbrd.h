// The clipboard of the class library: what is assigned to it goes to the
// system's clipboard through the toolkit.
#pragma once

#include "rtl/graphics.h"

class TClipboard {
public:
    // The bitmap as an image, one pixel for each of its pixels, its palette
    // applied. An empty bitmap leaves the clipboard as it is.
    void Assign(TBitmap* bitmap);
};

// The one clipboard object of the process.
TClipboard* Clipboard();
