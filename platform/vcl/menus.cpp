#include "menus.h"

#include <algorithm>

void TMenuItem::Add(TMenuItem* item) {
    if (item->parent_ != nullptr)
        std::erase(item->parent_->items_, item);
    item->parent_ = this;
    items_.push_back(item);
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

TMenuItem::~TMenuItem() {
    for (TMenuItem* item : items_)
        item->parent_ = nullptr;
    if (parent_ != nullptr)
        std::erase(parent_->items_, this);
}

// The root is owned by the menu, so it goes with it.
TMainMenu::TMainMenu(TComponent* AOwner) : TComponent(AOwner), Items(new TMenuItem(this)) {}
