// Turns a form description into the form's components and the values of its
// own properties, finding the methods that event names name. The form takes
// the values itself: the reader knows no form, only what a form is given.
#pragma once

#include "rtl/canvas.h"
#include "vcl/classes.h"
#include "vcl/form_text.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TForm;
class TMainMenu;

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

// What a description sets on the form itself; what it leaves out is not set.
struct FormProperties {
    std::string name;
    std::optional<int> left, top, width, height;
    std::optional<AnsiString> caption;
    std::optional<TColor> color;
    std::optional<int> font_charset, font_height;
    std::optional<TColor> font_color;
    std::optional<AnsiString> font_name;
    std::optional<std::vector<std::string>> font_style;
    std::optional<int> pixels_per_inch, text_height;
    std::optional<bool> key_preview;
    TMainMenu* menu = nullptr; // one of the components read
    // The methods the events name, of the kind each event takes.
    const Method* on_create = nullptr;
    const Method* on_show = nullptr;
    const Method* on_paint = nullptr;
    const Method* on_resize = nullptr;
    const Method* on_key_down = nullptr;
    const Method* on_close = nullptr;
};

class FormReader {
public:
    // Creates the components of description, owned by owner (the form, as a
    // component), and returns the values of the form's own properties. Menu
    // items' events call their methods on form; methods must outlive both.
    // Throws EReadError for what a form cannot take.
    static FormProperties Read(TForm& form, TComponent& owner, const FormObject& description,
                               const MethodTable& methods);
};

} // namespace host
