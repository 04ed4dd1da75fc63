// The object root, component ownership and event types of the class library.
#pragma once

#include "rtl/ansi_string.h"
#include "rtl/sys_utils.h"

#include <functional>
#include <initializer_list>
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

enum TShiftStateValue { ssShift, ssAlt, ssCtrl };

// The modifier keys held, as the class library's set of them.
class TShiftState {
public:
    TShiftState() = default;
    TShiftState(std::initializer_list<TShiftStateValue> values) {
        for (TShiftStateValue v : values)
            bits_ |= 1u << v;
    }
    bool Contains(TShiftStateValue value) const { return (bits_ >> value & 1u) != 0; }
    void Include(TShiftStateValue value) { bits_ |= 1u << value; }
    bool Empty() const { return bits_ == 0; }
    friend bool operator==(const TShiftState&, const TShiftState&) = default;

private:
    unsigned bits_ = 0;
};

// Key is a virtual-key code; a handler may set it to 0 to say it took the key.
using TKeyEvent = std::function<void(TObject* Sender, unsigned short& Key, TShiftState Shift)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
// WheelDelta in 120ths of a notch; a handler sets Handled when it took the
// turn. The class library's pointer position is left out: nothing needs it.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// X and Y in the form's client pixels.
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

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
