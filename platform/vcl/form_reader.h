// Turns a form description into the form's components and properties,
// binding event names to the methods the form class publishes.
#pragma once

#include "vcl/classes.h"
#include "vcl/form_text.h"

#include <functional>
#include <map>
#include <string>

class TForm;

namespace host {

// A published method of a form, by the name the resource gives it.
struct Method {
    std::function<void(TForm&, TObject*)> notify;
    std::function<void(TForm&, TObject*, TCloseAction&)> close;
    std::function<void(TForm&, TObject*, unsigned short&, TShiftState)> key;
};
using MethodTable = std::map<std::string, Method, std::less<>>;

template <class F> Method NotifyMethod(void (F::*method)(TObject*)) {
    return {[method](TForm& form, TObject* sender) { (static_cast<F&>(form).*method)(sender); },
            {},
            {}};
}
template <class F> Method CloseMethod(void (F::*method)(TObject*, TCloseAction&)) {
    return {{},
            [method](TForm& form, TObject* sender, TCloseAction& action) {
                (static_cast<F&>(form).*method)(sender, action);
            },
            {}};
}
template <class F> Method KeyMethod(void (F::*method)(TObject*, unsigned short&, TShiftState)) {
    return {{}, {}, [method](TForm& form, TObject* sender, unsigned short& key, TShiftState shift) {
                (static_cast<F&>(form).*method)(sender, key, shift);
            }};
}

class FormReader {
public:
    // Creates the components of description, owned by form, then assigns the
    // form's own properties. Throws EReadError for what the form cannot take.
    static void Read(TForm& form, const FormObject& description, const MethodTable& methods);
};

} // namespace host
