/*
 * Keeps two sides of ownership in step, the owner's list and the component's back pointer, so
 * either of the pair can be deleted first.
 */
#include "vcl/classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
    if (owner_ != nullptr)
        owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_ != nullptr)
        std::erase(owner_->components_, this);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    const auto it = std::find_if(components_.begin(), components_.end(),
                                 [&](const TComponent* c) { return c->Name == name; });
    return it == components_.end() ? nullptr : *it;
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        // Cleared before the delete, so that the destructor does not go back to the list this loop
        // is emptying.
        last->owner_ = nullptr;
        delete last;
    }
}
