// The object root, component ownership and event types of the class library.
#pragma once

#include "ansi_string.h"

#include <functional>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
    // Routes a message (a TMessage) to its handler; the default handler ignores it.
    virtual void Dispatch(void* Message) { DefaultHandler(Message); }
    virtual void DefaultHandler(void*) {}
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// A component is owned by another, which destroys it, last created first,
// when it is destroyed itself. A component destroyed earlier by someone else
// leaves its owner's list.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const {
        return components_.at(static_cast<std::size_t>(index));
    }
    TComponent* FindComponent(const AnsiString& name) const;
    void DestroyComponents();

    AnsiString Name;

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};
