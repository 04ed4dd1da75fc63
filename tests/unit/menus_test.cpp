// Shortcut values as the class library encodes them, decoded into the keys
// the window backends offer.
#include "vcl/menus.h"

#include <gtest/gtest.h>

namespace {

using host::Key;
using host::KeyStroke;

Key Char(char c) { return static_cast<Key>(c); }
Key F(int n) { return static_cast<Key>(static_cast<int>(Key::F1) + n - 1); }

TEST(ShortCut, DecodesKeysAndModifiers) {
    const struct {
        TShortCut shortcut;
        KeyStroke stroke;
    } cases[] = {
        {16463, {Char('O'), true, false, false}}, // Ctrl+O
        {16465, {Char('Q'), true, false, false}}, // Ctrl+Q
        {scShift | 'S', {Char('S'), false, true, false}},
        {scAlt | 0x73, {F(4), false, false, true}}, // Alt+F4
        {scCtrl | scShift | scAlt | 0x2E, {Key::Delete, true, true, true}},
        {0x70, {F(1), false, false, false}},
        {0x87, {F(24), false, false, false}},
        {scCtrl | '7', {Char('7'), true, false, false}},
        {0x21, {Key::PageUp, false, false, false}},
        {0x08, {Key::Backspace, false, false, false}},
        {0, {}},
        {scCtrl, {}},        // modifiers alone are no shortcut
        {scCtrl | 0x5B, {}}, // the Windows key
        {scCtrl | 'a', {}},  // virtual keys are upper case
    };
    for (const auto& c : cases) {
        const KeyStroke got = host::DecodeShortCut(c.shortcut);
        EXPECT_EQ(got, c.stroke) << "shortcut " << c.shortcut << ": key "
                                 << static_cast<int>(got.key) << " ctrl " << got.ctrl << " shift "
                                 << got.shift << " alt " << got.alt;
    }
}

} // namespace
