/*
 * Draws a bitmap onto a surface of its own size and hands the result to the current toolkit.
 */
#include "vcl/clipbrd.h"

#include "rtl/canvas.h"
#include "vcl/toolkit.h"

void TClipboard::Assign(TBitmap* bitmap) {
    // Null is treated like an empty bitmap.
    if (bitmap == nullptr || bitmap->Width() <= 0 || bitmap->Height() <= 0)
        return;
    host::Surface image;
    image.Resize(bitmap->Width(), bitmap->Height(), 0xFF000000u);
    TCanvas canvas(image);
    canvas.Draw(0, 0, bitmap);
    host::CurrentToolkit().SetClipboardImage(image);
}

TClipboard* Clipboard() {
    static TClipboard clipboard;
    return &clipboard;
}
