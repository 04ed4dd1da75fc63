// The form resource parser on any text: only EReadError may escape. A
// description it accepts, written out again, parses to the same description;
// and a form reads it, or refuses it with EReadError, on the in-memory
// toolkit, leaving nothing behind.
#include "fuzz_support.h"
#include "headless/headless_toolkit.h"
#include "vcl/form_text.h"
#include "vcl/forms.h"
#include "vcl/resources.h"
#include "win/gdi_host.h"

#include <cstdio>
#include <memory>
#include <span>
#include <string>

namespace {

using host::FormObject;
using host::FormValue;

void write_string(std::string& out, const std::string& s) {
    // Quoted runs with '' for a quote; a line break, which a run cannot hold,
    // as a character code between runs.
    out += '\'';
    for (const char c : s) {
        if (c == '\n')
            out += "'#10'";
        else if (c == '\'')
            out += "''";
        else
            out += c;
    }
    out += '\'';
}

void write_object(std::string& out, const FormObject& obj) {
    out += "object " + obj.name + ": " + obj.class_name + "\n";
    for (const auto& [name, v] : obj.properties) {
        out += name + " = ";
        switch (v.kind) {
        case FormValue::Integer:
            out += std::to_string(v.integer);
            break;
        case FormValue::Identifier:
            out += v.text;
            break;
        case FormValue::String:
            write_string(out, v.text);
            break;
        case FormValue::Set:
            out += '[';
            for (std::size_t i = 0; i < v.set.size(); ++i)
                out += (i == 0 ? "" : ", ") + v.set[i];
            out += ']';
            break;
        }
        out += '\n';
    }
    for (const FormObject& child : obj.children)
        write_object(out, child);
    out += "end\n";
}

bool same_value(const FormValue& a, const FormValue& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case FormValue::Integer:
        return a.integer == b.integer;
    case FormValue::Identifier:
    case FormValue::String:
        return a.text == b.text;
    case FormValue::Set:
        return a.set == b.set;
    }
    return false;
}

bool same_object(const FormObject& a, const FormObject& b) {
    if (a.name != b.name || a.class_name != b.class_name ||
        a.properties.size() != b.properties.size() || a.children.size() != b.children.size())
        return false;
    for (std::size_t i = 0; i < a.properties.size(); ++i)
        if (a.properties[i].first != b.properties[i].first ||
            !same_value(a.properties[i].second, b.properties[i].second))
            return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same_object(a.children[i], b.children[i]))
            return false;
    return true;
}

// The main form's published methods, by name, doing nothing.
const host::MethodTable& methods() {
    static const host::MethodTable table = [] {
        host::MethodTable t;
        for (const char* name :
             {"FormCreate", "FormShow", "FormPaint", "FormResize", "Open1Click", "Exit1Click"})
            t[name].notify = [](TForm&, TObject*) {};
        t["FormClose"].close = [](TForm&, TObject*, TCloseAction&) {};
        t["FormKeyDown"].key = [](TForm&, TObject*, unsigned short&, TShiftState) {};
        return t;
    }();
    return table;
}

// A form that reads any description, as a form's constructor reads its own.
class FuzzForm : public TForm {
public:
    FuzzForm() : TForm(nullptr, "TFuzzForm", methods()) {}
    void Read(const FormObject& description) { ReadDescription(description, methods()); }
};

void read_into_form(const FormObject& description) {
    // A form of its own, made from a fixed resource; the fuzzed description is
    // then read into it as a form's constructor reads its own.
    static const bool ready = [] {
        static constexpr char kEmpty[] = "object Fuzz: TFuzzForm\nend\n";
        host::RegisterResource(
            "TFuzzForm",
            std::span(reinterpret_cast<const unsigned char*>(kEmpty), sizeof kEmpty - 1));
        host::InitApplication(std::make_unique<host::HeadlessToolkit>());
        Application->Initialize();
        return true;
    }();
    (void)ready;
    const int gdi_before = host::LiveGdiObjects();
    {
        const auto form = std::make_unique<FuzzForm>();
        try {
            form->Read(description);
            // The window takes the caption, the menu and the bounds.
            form->Handle();
        } catch (const EReadError&) {
        }
    }
    FUZZ_CHECK(host::LiveGdiObjects() == gdi_before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    FormObject description;
    try {
        description = host::ParseFormResource(text);
    } catch (const EReadError&) {
        return 0;
    }
    std::string again;
    write_object(again, description);
    FormObject reparsed;
    try {
        reparsed = host::ParseFormResource(again);
    } catch (const EReadError& e) {
        std::fprintf(stderr, "written out again:\n%s\n%s\n", again.c_str(), e.what());
        FUZZ_CHECK(!"the description written out again does not parse");
    }
    FUZZ_CHECK(same_object(reparsed, description));
    read_into_form(description);
    return 0;
}
