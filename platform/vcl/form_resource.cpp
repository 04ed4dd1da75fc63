/*
 * Stores embedded resources by name, parses a form description into a tree of FormObject, and
 * applies such a tree to a form. The parser knows only the syntax; whether a class, property or
 * constant exists is decided later, when the tree is read. Reading creates the child components,
 * then assigns the form's properties as it meets them, and sets the bounds at the end. Failures in
 * either stage are reported as EReadError.
 */
#include "form_resource.h"

#include "dialogs.h"
#include "forms.h"
#include "menus.h"

#include <cctype>
#include <charconv>

namespace host {

namespace {

// The map is created on first use, so code that registers resources during static initialisation
// finds it ready whatever order the source files are initialised in.
std::map<std::string, std::span<const unsigned char>, std::less<>>& resources() {
    static std::map<std::string, std::span<const unsigned char>, std::less<>> map;
    return map;
}

// Registration and lookup both pass names through here, which makes them independent of case. The
// cast to unsigned char is needed because toupper is undefined for negative values other than EOF.
std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// Writes one to four bytes depending on the size of cp: a lead byte with the top bits, then six
// bits in each byte that follows. Code 12354 (0x3042) becomes E3 81 82. The caller must keep cp at
// or below 0x10FFFF.
void append_utf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // The shift binds tighter than the bitwise or, so the prefix is added after shifting: 0xE9
        // gives C3, then A9.
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A recursive descent parser. pos_ is the index of the next unread character and never moves back.
// The text must outlive the parser, but the resulting tree holds copies and does not depend on it.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Reads one block up to its own "end". A nested block consumes its "end" in the recursive
    // call, so the one seen by this loop belongs to this block. Properties and children may be
    // mixed, and their order is kept within their own lists.
    FormObject object() {
        const std::string keyword = word();
        // Both keywords are handled alike, and the tree does not record which one was used.
        if (keyword != "object" && keyword != "inherited")
            fail("'object' expected");
        FormObject obj;
        obj.name = word();
        expect(':');
        obj.class_name = word();
        for (;;) {
            skip_space();
            // Looks ahead without consuming, because object() expects to read the keyword itself.
            const std::string next = peek_word();
            if (next == "end") {
                word();
                return obj;
            }
            if (next == "object" || next == "inherited") {
                obj.children.push_back(object());
                continue;
            }
            // Also reached when the text runs out, so a block without its "end" is an error here
            // and not an endless loop.
            if (next.empty())
                fail("property name expected");
            std::string name = word();
            expect('=');
            obj.properties.emplace_back(std::move(name), value());
        }
    }

    // Meant to follow object(), which stops after the root's "end" and would leave anything behind
    // it unnoticed.
    void finish() {
        skip_space();
        if (pos_ != text_.size())
            fail("text after the last 'end'");
    }

private:
    // The line is worked out only on failure, by counting the newlines before pos_, so normal
    // parsing does not have to track it.
    [[noreturn]] void fail(const std::string& what) const {
        int line = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i)
            line += text_[i] == '\n';
        throw EReadError("Form resource, line " + std::to_string(line) + ": " + what);
    }

    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }

    // Dots count as part of a word, so Font.Name is read as one property name.
    static bool word_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }

    // Leading space is skipped for good, but the word itself stays unread. An empty result means
    // that the text has ended or that the next character cannot be in a word.
    std::string peek_word() {
        skip_space();
        std::size_t end = pos_;
        while (end < text_.size() && word_char(text_[end]))
            ++end;
        return std::string(text_.substr(pos_, end - pos_));
    }

    std::string word() {
        std::string w = peek_word();
        if (w.empty())
            fail("name expected");
        // Adding the length is enough because peek_word has already moved pos_ to the start of the
        // word.
        pos_ += w.size();
        return w;
    }

    void expect(char c) {
        skip_space();
        if (pos_ >= text_.size() || text_[pos_] != c)
            fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // from_chars accepts a leading minus but skips no spaces, so pos_ must already be at the
    // number. Missing digits and a value too large for long long both give the same error.
    long long number() {
        long long v = 0;
        const char* first = text_.data() + pos_;
        const auto [end, ec] = std::from_chars(first, text_.data() + text_.size(), v);
        if (ec != std::errc())
            fail("number expected");
        pos_ += static_cast<std::size_t>(end - first);
        return v;
    }

    // Quoted pieces ('it''s') and character codes (#12354), joined by
    // adjacency or by '+' across lines.
    std::string string_value() {
        std::string s;
        // Goes on until a character begins neither a piece nor a '+', and leaves that character
        // unread. For example, 'ab'#67 + 'd' gives abCd.
        for (;;) {
            skip_space();
            if (pos_ < text_.size() && text_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    // A quoted piece may not cross a line end, so a forgotten quote is reported on
                    // its own line instead of swallowing the lines below.
                    if (pos_ >= text_.size() || text_[pos_] == '\n')
                        fail("unterminated string");
                    if (text_[pos_] == '\'') {
                        // The bound is tested first because the closing quote may be the last
                        // character of the text.
                        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                            s += '\'';
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    s += text_[pos_++];
                }
            } else if (pos_ < text_.size() && text_[pos_] == '#') {
                ++pos_;
                const long long cp = number();
                // Tested before the cast, which would turn a negative code into a huge one;
                // append_utf8 makes no check itself.
                if (cp < 0 || cp > 0x10FFFF)
                    fail("character code out of range");
                append_utf8(s, static_cast<unsigned long>(cp));
            } else if (pos_ < text_.size() && text_[pos_] == '+') {
                ++pos_;
            } else {
                return s;
            }
        }
    }

    // The first character decides the kind: a quote or # starts a string, a minus or digit an
    // integer, and [ a set. Anything else is tried as an identifier, and word() throws if none is
    // there.
    FormValue value() {
        skip_space();
        if (pos_ >= text_.size())
            fail("value expected");
        FormValue v;
        const char c = text_[pos_];
        if (c == '\'' || c == '#') {
            v.kind = FormValue::String;
            v.text = string_value();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            v.kind = FormValue::Integer;
            v.integer = number();
        } else if (c == '[') {
            ++pos_;
            v.kind = FormValue::Set;
            skip_space();
            // Each pass reads a name or throws, so the loop must end. The comma is optional, []
            // gives an empty set, and if the text runs out the missing bracket is reported by
            // expect().
            while (pos_ < text_.size() && text_[pos_] != ']') {
                v.set.push_back(word());
                skip_space();
                if (pos_ < text_.size() && text_[pos_] == ',')
                    ++pos_;
                skip_space();
            }
            expect(']');
        } else {
            v.kind = FormValue::Identifier;
            // Kept as plain text, since the property that reads it decides whether it names a
            // constant, a method or a component.
            v.text = word();
        }
        return v;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

[[noreturn]] void bad_property(const FormObject& obj, const std::string& name) {
    throw EReadError("Error reading " + obj.name + "." + name + ": Property " + name +
                     " does not exist");
}

// Numbers pass through unchanged and identifiers are looked up with exact case, so True gives 1
// but true throws.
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

// Returns a reference to the text inside v, not a copy.
const std::string& string_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    if (v.kind != FormValue::String)
        throw EReadError("Error reading " + obj.name + "." + name + ": Invalid property value");
    return v.text;
}

int int_of(const FormObject& obj, const std::string& name, const FormValue& v) {
    return static_cast<int>(integer_of(obj, name, v));
}

// The returned event has its own copy of the handler and no longer needs the table. It refers to
// form, however, which must outlive whatever holds the event.
TNotifyEvent notify_event(TForm& form, const FormObject& obj, const std::string& name,
                          const FormValue& v, const MethodTable& methods) {
    const auto it = v.kind == FormValue::Identifier ? methods.find(v.text) : methods.end();
    // An entry holding only a close handler is rejected here too, because calling an empty
    // std::function would throw when the event fired.
    if (it == methods.end() || !it->second.notify)
        throw EReadError("Error reading " + obj.name + "." + name + ": method " + v.text +
                         " not found");
    auto method = it->second.notify;
    return [&form, method](TObject* sender) { method(form, sender); };
}

// Non-visual components keep their place in the designer as Left and Top.
bool designer_position(const std::string& name) { return name == "Left" || name == "Top"; }

// Submenus are read by recursion. form is passed as the owner of items at any depth, while parent
// only sets the position in the menu.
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
        // The designer's coordinates are tolerated without being stored; the menu has no other
        // properties to read.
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

// Stores the span and not the bytes, which must therefore stay alive as long as the resource can
// be looked up. Registering the same name again, in any case, replaces the earlier entry.
void RegisterResource(std::string name, std::span<const unsigned char> bytes) {
    resources()[upper(name)] = bytes;
}

// The view covers the registered bytes directly. An empty view means an unknown name or a resource
// registered with no bytes.
std::string_view FindResource(std::string_view name) {
    const auto it = resources().find(upper(name));
    if (it == resources().end())
        return {};
    return {reinterpret_cast<const char*>(it->second.data()), it->second.size()};
}

FormObject ParseFormResource(std::string_view text) {
    Parser parser(text);
    FormObject root = parser.object();
    parser.finish();
    return root;
}

// Changes are made directly on the form, so after an error the components and properties handled
// so far remain.
void FormReader::Read(TForm& form, const FormObject& obj, const MethodTable& methods) {
    form.Name = obj.name;
    // Children come first so that Menu, in the loop below, can find its component by name.
    for (const FormObject& child : obj.children)
        read_component(form, child, methods);

    // Starting from the current bounds lets a description give just some of them: with only Width
    // present, the other three keep their values.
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
            // Null covers a value that is not an identifier, a name that is not found and a
            // component that is not a main menu.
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
        else if (name == "OnClose") {
            const auto it = v.kind == FormValue::Identifier ? methods.find(v.text) : methods.end();
            if (it == methods.end() || !it->second.close)
                throw EReadError("Error reading " + obj.name + ".OnClose: method " + v.text +
                                 " not found");
            auto method = it->second.close;
            // The action is passed on by reference, so what the handler chooses reaches the code
            // that raised the event.
            form.OnClose = [&form, method](TObject* sender, TCloseAction& action) {
                method(form, sender, action);
            };
        } else
            bad_property(obj, name);
    }
    // Applied once after the loop, so the four values take effect together, whatever order the
    // description lists them in.
    form.SetBounds(left, top, width, height);
}

} // namespace host
