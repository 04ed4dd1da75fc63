// Menus: a tree of items with captions ('&' marks the mnemonic), shortcuts
// and click handlers.
#pragma once

#include "vcl/classes.h"
#include "win/win_types.h"

using TShortCut = WORD;

// The class library's encoding: a virtual-key code plus these modifier bits.
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

namespace host {

// A key as the window backends name it: 'A' to 'Z' and '0' to '9' stand for
// themselves, F1 + n - 1 for the function key Fn.
enum class Key : int {
    None = 0,
    Backspace = 0x100,
    Tab,
    Return,
    Escape,
    Space,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    Insert,
    Delete,
    Plus,  // the key of '+' and '=' on the main keyboard
    Minus, // the key of '-' on the main keyboard
    NumpadPlus,
    NumpadMinus,
    F1 = 0x200,
};

struct KeyStroke {
    Key key = Key::None;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// The key of a shortcut value; Key::None for 0 and for virtual keys that no
// backend offers as a shortcut.
KeyStroke DecodeShortCut(TShortCut shortcut);

// The virtual-key code of a key; 0 for Key::None.
unsigned short VirtualKeyOf(Key key);
TShiftState ShiftStateOf(const KeyStroke& stroke);

} // namespace host

class TMenuItem : public TComponent {
public:
    using TComponent::TComponent;

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }

    // Fires OnClick, as choosing the item or pressing its shortcut does.
    virtual void Click();

    AnsiString Caption;
    TShortCut ShortCut = 0;
    TNotifyEvent OnClick;

    ~TMenuItem() override;

private:
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);

    // The invisible root whose children are the menu bar's entries.
    TMenuItem* const Items;
};
