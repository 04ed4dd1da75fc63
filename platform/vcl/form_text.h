// The text form description: object Form1: TForm1 ... end, with Name = Value
// lines and nested objects for the components.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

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

// Throws EReadError, naming the line, for text that is not a form description.
FormObject ParseFormResource(std::string_view text);

} // namespace host
