/*
 * Links menu items into a tree and translates between shortcut values, virtual-key codes and Key.
 * Parent and child items point at each other, and Add and the destructor keep the two sides in
 * step. VirtualKeyOf and DecodeShortCut read the same table in opposite directions.
 */
#include "vcl/menus.h"

#include <algorithm>
#include <utility>

void TMenuItem::Add(TMenuItem* item) {
    // Leaving the old parent first keeps an item in one list only; adding it again to the same
    // parent moves it to the end.
    if (item->parent_ != nullptr)
        std::erase(item->parent_->items_, item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

// Unlinks the item from its children and its parent, so they can be destroyed in any order without
// a dangling pointer. The children are not deleted here.
TMenuItem::~TMenuItem() {
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
    if (parent_ != nullptr)
        std::erase(parent_->items_, this);
}

// The root is owned by the menu, so it goes with it.
TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) {}

namespace host {

namespace {

// Virtual-key codes of the named keys.
constexpr std::pair<int, Key> kNamedKeys[] = {
    {0x08, Key::Backspace}, {0x09, Key::Tab},        {0x0D, Key::Return},      {0x1B, Key::Escape},
    {0x20, Key::Space},     {0x21, Key::PageUp},     {0x22, Key::PageDown},    {0x23, Key::End},
    {0x24, Key::Home},      {0x25, Key::Left},       {0x26, Key::Up},          {0x27, Key::Right},
    {0x28, Key::Down},      {0x2D, Key::Insert},     {0x2E, Key::Delete},      {0xBB, Key::Plus},
    {0xBD, Key::Minus},     {0x6B, Key::NumpadPlus}, {0x6D, Key::NumpadMinus},
};

} // namespace

unsigned short VirtualKeyOf(Key key) {
    const int k = static_cast<int>(key);
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9'))
        return static_cast<unsigned short>(k);
    // Function keys are consecutive in both numberings, so the offset from F1 carries over: F24
    // gives 0x70 + 23 = 0x87.
    if (k >= static_cast<int>(Key::F1) && k < static_cast<int>(Key::F1) + 24)
        return static_cast<unsigned short>(0x70 + k - static_cast<int>(Key::F1));
    for (const auto& [code, named] : kNamedKeys)
        if (named == key)
            return static_cast<unsigned short>(code);
    return 0;
}

TShiftState ShiftStateOf(const KeyStroke& stroke) {
    TShiftState shift;
    if (stroke.shift)
        shift.Include(ssShift);
    if (stroke.alt)
        shift.Include(ssAlt);
    if (stroke.ctrl)
        shift.Include(ssCtrl);
    return shift;
}

// The low byte is the virtual key and the high bits are modifiers: 0x4043 is Ctrl with 'C'. An
// unknown key drops the modifiers too, so the result equals a default KeyStroke.
KeyStroke DecodeShortCut(TShortCut shortcut) {
    const int vk = shortcut & 0xFF;
    Key key = Key::None;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = static_cast<Key>(vk);
    else if (vk >= 0x70 && vk <= 0x87) // VK_F1 to VK_F24
        key = static_cast<Key>(static_cast<int>(Key::F1) + (vk - 0x70));
    else
        for (const auto& [code, named] : kNamedKeys)
            if (code == vk)
                key = named;
    if (key == Key::None)
        return {};
    return {key, (shortcut & scCtrl) != 0, (shortcut & scShift) != 0, (shortcut & scAlt) != 0};
}

} // namespace host
