// The object root, component ownership and event types of the class library.
#pragma once

#include "ansi_string.h"
#include "sys_utils.h"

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
    TComponent* FindComponent(const AnsiString& name) const;
    void DestroyComponents();

    AnsiString Name;

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

// Raised for a component stream (a form resource) that cannot be read.
class EReadError : public Exception {
public:
    using Exception::Exception;
};
