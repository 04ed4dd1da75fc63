// Menus: a tree of items with captions ('&' marks the mnemonic), shortcuts
// and click handlers.
#pragma once

#include "classes.h"
#include "win/win_types.h"

using TShortCut = WORD;

// The class library's encoding: a virtual-key code plus these modifier bits.
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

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
