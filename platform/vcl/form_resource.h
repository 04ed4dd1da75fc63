// Form resources: the text form description (object Form1: TForm1 ... end),
// embedded in the executable and found by the form's class name.
#pragma once

#include "classes.h"
#include "sys_utils.h"

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;

// Raised for a form resource that cannot be read.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

namespace host {

// Embedded data, registered by name before main runs.
void RegisterResource(std::string name, std::span<const unsigned char> bytes);
std::string_view FindResource(std::string_view name);

// A published method of a form, by the name the resource gives it.
struct Method {
    std::function<void(TForm&, TObject*)> notify;
    std::function<void(TForm&, TObject*, TCloseAction&)> close;
};
using MethodTable = std::map<std::string, Method, std::less<>>;

template <class F> Method NotifyMethod(void (F::*method)(TObject*)) {
    return {[method](TForm& form, TObject* sender) { (static_cast<F&>(form).*method)(sender); },
            {}};
}
template <class F> Method CloseMethod(void (F::*method)(TObject*, TCloseAction&)) {
    return {{}, [method](TForm& form, TObject* sender, TCloseAction& action) {
                (static_cast<F&>(form).*method)(sender, action);
            }};
}

struct FormValue {
    enum Kind { Integer, Identifier, String, Set } kind = Integer;
    long long integer = 0;
    std::string text; // identifier, or string bytes (UTF-8)
    std::vector<std::string> set;
};

struct FormObject {
    std::string name;
    std::string class_name;
    std::vector<std::pair<std::string, FormValue>> properties;
    std::vector<FormObject> children;
};

// Throws EReadError for text that is not a form description.
FormObject ParseFormResource(std::string_view text);

class FormReader {
public:
    // Creates the components of description, owned by form, then assigns the
    // form's own properties.
    static void Read(TForm& form, const FormObject& description, const MethodTable& methods);
};

} // namespace host
