/*
 * Walks a parsed form description, creating the menus and dialogs it lists and collecting the
 * form's own values for the caller to apply. Children are handled before properties, and helpers
 * convert a value to the type its property needs. Names are compared exactly, and an unknown
 * property, an unsuitable value or an unsupported class ends the read with EReadError. Components
 * created before such an error stay with their owner.
 */
#include "vcl/form_reader.h"

#include "vcl/dialogs.h"
#include "vcl/menus.h"

namespace host {

namespace {

[[noreturn]] void bad_property(const FormObject& obj, const std::string& name) {
    throw EReadError("Error reading " + obj.name + "." + name + ": Property " + name +
                     " does not exist");
}

// Takes a literal number or one of the constants named below, so SHIFTJIS_CHARSET gives 128. A
// string, a set or an unlisted identifier throws.
long long integer_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    if (v.kind == FormValue::Integer)
        return v.integer;
    static const std::map<std::string, long long, std::less<>> constants = {
        {"clBlack", clBlack},
        {"clWhite", clWhite},
        {"clWindow", clWindow},
        {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace},
        {"ANSI_CHARSET", 0},
        {"DEFAULT_CHARSET", 1},
        {"SHIFTJIS_CHARSET", 128},
        {"False", 0},
        {"True", 1},
    };
    if (v.kind == FormValue::Identifier)
        if (const auto it = constants.find(v.text); it != constants.end())
            return it->second;
    throw EReadError("Error reading " + obj.name + "." + name + ": Invalid property value");
}

// The result refers into v, so it is good only while the description exists.
const std::string& string_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    if (v.kind != FormValue::String)
        throw EReadError("Error reading " + obj.name + "." + name + ": Invalid property value");
    return v.text;
}

int int_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    return static_cast<int>(integer_of(obj, name, v));
}

// The method an event names, when the table has one of the event's kind.
const Method* method_of(const FormObject& obj, const std::string& name, const FormValue& v,
                        const MethodTable& methods, bool (*fits)(const Method&)) {
    // A value that is not an identifier is treated as a name missing from the table, so both cases
    // reach the same error. The fits test then turns down an entry of the wrong kind, such as a
    // close handler named for OnShow.
    const auto it = v.kind == FormValue::Identifier ? methods.find(v.text) : methods.end();
    if (it == methods.end() || !fits(it->second))
        throw EReadError("Error reading " + obj.name + "." + name + ": method " + v.text +
                         " not found");
    // Points at the table's own entry. A std::map does not move its entries, so the pointer holds
    // until that entry is removed or the table is destroyed.
    return &it->second;
}

// An empty std::function converts to false, so these three tests tell which slot of a Method was
// filled.
bool notifies(const Method& m) { return static_cast<bool>(m.notify); }
bool closes(const Method& m) { return static_cast<bool>(m.close); }
bool takes_keys(const Method& m) { return static_cast<bool>(m.key); }

// Non-visual components keep their place in the designer as Left and Top.
bool designer_position(const std::string& name) { return name == "Left" || name == "Top"; }

// Calls itself for submenus. The parent decides where an item appears in the menu, while the owner
// stays the same at any depth and is what controls its lifetime.
void read_menu_item(TForm& form, TComponent& owner, TMenuItem& parent, const FormObject& obj,
                    const MethodTable& methods) {
    if (obj.class_name != "TMenuItem")
        throw EReadError("Class " + obj.class_name + " not allowed in a menu");
    auto* item = new TMenuItem(&owner);
    item->Name = obj.name;
    parent.Add(item);
    for (const auto& [name, v] : obj.properties) {
        if (name == "Caption")
            item->Caption = string_of(obj, name, v);
        else if (name == "ShortCut")
            item->ShortCut = static_cast<TShortCut>(integer_of(obj, name, v));
        else if (name == "OnClick") {
            // The lambda holds its own copy of the handler but refers to form, so form must still
            // exist whenever the item is clicked.
            item->OnClick = [&form, method = method_of(obj, name, v, methods, notifies)->notify](
                                TObject* sender) { method(form, sender); };
        } else
            bad_property(obj, name);
    }
    for (const FormObject& child : obj.children)
        read_menu_item(form, owner, *item, child, methods);
}

void read_component(TForm& form, TComponent& owner, const FormObject& obj,
                    const MethodTable& methods) {
    if (obj.class_name == "TMainMenu") {
        auto* menu = new TMainMenu(&owner);
        menu->Name = obj.name;
        // Left and Top are accepted and dropped, since they mean nothing at run time; any other
        // property on the menu itself is an error.
        for (const auto& [name, v] : obj.properties)
            if (!designer_position(name))
                bad_property(obj, name);
        for (const FormObject& child : obj.children)
            read_menu_item(form, owner, *menu->Items, child, methods);
    } else if (obj.class_name == "TOpenDialog") {
        auto* dialog = new TOpenDialog(&owner);
        dialog->Name = obj.name;
        for (const auto& [name, v] : obj.properties) {
            if (name == "Filter")
                dialog->Filter = string_of(obj, name, v);
            else if (name == "FileName")
                dialog->FileName = string_of(obj, name, v);
            else if (!designer_position(name))
                bad_property(obj, name);
        }
        if (!obj.children.empty())
            throw EReadError(obj.name + " cannot hold components");
    } else {
        throw EReadError("Class " + obj.class_name + " not found");
    }
}

} // namespace

// The form's values are gathered, not applied, so an error partway through leaves none of them set
// on the form.
FormProperties FormReader::Read(TForm& form, TComponent& owner, const FormObject& obj,
                                const MethodTable& methods) {
    FormProperties p;
    p.name = obj.name;
    // This has to precede the property loop, because Menu is resolved by searching owner for a
    // component that must already exist.
    for (const FormObject& child : obj.children)
        read_component(form, owner, child, methods);

    // If a property is listed twice, the later value replaces the earlier one.
    for (const auto& [name, v] : obj.properties) {
        if (name == "Left")
            p.left = int_of(obj, name, v);
        else if (name == "Top")
            p.top = int_of(obj, name, v);
        else if (name == "Width")
            p.width = int_of(obj, name, v);
        else if (name == "Height")
            p.height = int_of(obj, name, v);
        else if (name == "Caption")
            p.caption = string_of(obj, name, v);
        else if (name == "Color")
            p.color = static_cast<TColor>(integer_of(obj, name, v));
        else if (name == "Font.Charset")
            p.font_charset = int_of(obj, name, v);
        else if (name == "Font.Color")
            p.font_color = static_cast<TColor>(integer_of(obj, name, v));
        else if (name == "Font.Height")
            p.font_height = int_of(obj, name, v);
        else if (name == "Font.Name")
            p.font_name = string_of(obj, name, v);
        else if (name == "Font.Style") {
            if (v.kind != FormValue::Set)
                throw EReadError("Error reading " + obj.name +
                                 ".Font.Style: Invalid property value");
            // Style names are passed on as text. An empty set still counts as given, so the caller
            // can tell "no styles" from a description that does not mention Font.Style.
            p.font_style = v.set;
        } else if (name == "PixelsPerInch")
            p.pixels_per_inch = int_of(obj, name, v);
        else if (name == "TextHeight")
            p.text_height = int_of(obj, name, v);
        else if (name == "Menu") {
            // The cast gives null for a component of another class. A missing name, a wrong class
            // and a value that is not an identifier therefore all end in the error below.
            p.menu = v.kind == FormValue::Identifier
                         ? dynamic_cast<TMainMenu*>(owner.FindComponent(v.text))
                         : nullptr;
            if (p.menu == nullptr)
                throw EReadError("Error reading " + obj.name + ".Menu: Invalid property value");
        } else if (name == "OnCreate")
            p.on_create = method_of(obj, name, v, methods, notifies);
        else if (name == "OnShow")
            p.on_show = method_of(obj, name, v, methods, notifies);
        else if (name == "OnPaint")
            p.on_paint = method_of(obj, name, v, methods, notifies);
        else if (name == "OnResize")
            p.on_resize = method_of(obj, name, v, methods, notifies);
        else if (name == "KeyPreview")
            p.key_preview = integer_of(obj, name, v) != 0;
        else if (name == "OnKeyDown")
            p.on_key_down = method_of(obj, name, v, methods, takes_keys);
        else if (name == "OnClose")
            p.on_close = method_of(obj, name, v, methods, closes);
        else
            bad_property(obj, name);
    }
    return p;
}

} // namespace host
