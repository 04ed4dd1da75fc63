#include "vcl/form_reader.h"

#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

namespace host {

namespace {

[[noreturn]] void bad_property(const FormObject& obj, const std::string& name) {
    throw EReadError("Error reading " + obj.name + "." + name + ": Property " + name +
                     " does not exist");
}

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

const std::string& string_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    if (v.kind != FormValue::String)
        throw EReadError("Error reading " + obj.name + "." + name + ": Invalid property value");
    return v.text;
}

int int_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    return static_cast<int>(integer_of(obj, name, v));
}

TNotifyEvent notify_event(TForm& form, const FormObject& obj, const std::string& name,
                          const FormValue& v, const MethodTable& methods) {
    const auto it = v.kind == FormValue::Identifier ? methods.find(v.text) : methods.end();
    if (it == methods.end() || !it->second.notify)
        throw EReadError("Error reading " + obj.name + "." + name + ": method " + v.text +
                         " not found");
    auto method = it->second.notify;
    return [&form, method](TObject* sender) { method(form, sender); };
}

// Non-visual components keep their place in the designer as Left and Top.
bool designer_position(const std::string& name) { return name == "Left" || name == "Top"; }

void read_menu_item(TForm& form, TMenuItem& parent, const FormObject& obj,
                    const MethodTable& methods) {
    if (obj.class_name != "TMenuItem")
        throw EReadError("Class " + obj.class_name + " not allowed in a menu");
    auto* item = new TMenuItem(&form);
    item->Name = obj.name;
    parent.Add(item);
    for (const auto& [name, v] : obj.properties) {
        if (name == "Caption")
            item->Caption = string_of(obj, name, v);
        else if (name == "ShortCut")
            item->ShortCut = static_cast<TShortCut>(integer_of(obj, name, v));
        else if (name == "OnClick")
            item->OnClick = notify_event(form, obj, name, v, methods);
        else
            bad_property(obj, name);
    }
    for (const FormObject& child : obj.children)
        read_menu_item(form, *item, child, methods);
}

void read_component(TForm& form, const FormObject& obj, const MethodTable& methods) {
    if (obj.class_name == "TMainMenu") {
        auto* menu = new TMainMenu(&form);
        menu->Name = obj.name;
        for (const auto& [name, v] : obj.properties)
            if (!designer_position(name))
                bad_property(obj, name);
        for (const FormObject& child : obj.children)
            read_menu_item(form, *menu->Items, child, methods);
    } else if (obj.class_name == "TOpenDialog") {
        auto* dialog = new TOpenDialog(&form);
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

void FormReader::Read(TForm& form, const FormObject& obj, const MethodTable& methods) {
    form.Name = obj.name;
    for (const FormObject& child : obj.children)
        read_component(form, child, methods);

    int left = form.left_, top = form.top_, width = form.width_, height = form.height_;
    for (const auto& [name, v] : obj.properties) {
        if (name == "Left")
            left = int_of(obj, name, v);
        else if (name == "Top")
            top = int_of(obj, name, v);
        else if (name == "Width")
            width = int_of(obj, name, v);
        else if (name == "Height")
            height = int_of(obj, name, v);
        else if (name == "Caption")
            form.SetCaption(string_of(obj, name, v));
        else if (name == "Color")
            form.Color = static_cast<TColor>(integer_of(obj, name, v));
        else if (name == "Font.Charset")
            form.Font.Charset = int_of(obj, name, v);
        else if (name == "Font.Color")
            form.Font.Color = static_cast<TColor>(integer_of(obj, name, v));
        else if (name == "Font.Height")
            form.Font.Height = int_of(obj, name, v);
        else if (name == "Font.Name")
            form.Font.Name = string_of(obj, name, v);
        else if (name == "Font.Style") {
            if (v.kind != FormValue::Set)
                throw EReadError("Error reading " + obj.name +
                                 ".Font.Style: Invalid property value");
            form.Font.Style = v.set;
        } else if (name == "PixelsPerInch")
            form.PixelsPerInch = int_of(obj, name, v);
        else if (name == "TextHeight")
            form.TextHeight = int_of(obj, name, v);
        else if (name == "Menu") {
            auto* menu = v.kind == FormValue::Identifier
                             ? dynamic_cast<TMainMenu*>(form.FindComponent(v.text))
                             : nullptr;
            if (menu == nullptr)
                throw EReadError("Error reading " + obj.name + ".Menu: Invalid property value");
            form.SetMenu(menu);
        } else if (name == "OnCreate")
            form.OnCreate = notify_event(form, obj, name, v, methods);
        else if (name == "OnShow")
            form.OnShow = notify_event(form, obj, name, v, methods);
        else if (name == "OnPaint")
            form.OnPaint = notify_event(form, obj, name, v, methods);
        else if (name == "OnResize")
            form.OnResize = notify_event(form, obj, name, v, methods);
        else if (name == "KeyPreview")
            form.KeyPreview = integer_of(obj, name, v) != 0;
        else if (name == "OnKeyDown") {
            const auto it = v.kind == FormValue::Identifier ? methods.find(v.text) : methods.end();
            if (it == methods.end() || !it->second.key)
                throw EReadError("Error reading " + obj.name + ".OnKeyDown: method " + v.text +
                                 " not found");
            auto method = it->second.key;
            form.OnKeyDown = [&form, method](TObject* sender, unsigned short& key,
                                             TShiftState shift) {
                method(form, sender, key, shift);
            };
        } else if (name == "OnClose") {
            const auto it = v.kind == FormValue::Identifier ? methods.find(v.text) : methods.end();
            if (it == methods.end() || !it->second.close)
                throw EReadError("Error reading " + obj.name + ".OnClose: method " + v.text +
                                 " not found");
            auto method = it->second.close;
            form.OnClose = [&form, method](TObject* sender, TCloseAction& action) {
                method(form, sender, action);
            };
        } else
            bad_property(obj, name);
    }
    form.SetBounds(left, top, width, height);
}

} // namespace host
