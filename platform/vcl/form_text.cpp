/*
 * Turns the text of a form description into a tree of FormObject by recursive descent.
 * ParseFormResource runs one Parser over the text: object() reads a header, then properties and
 * nested objects up to its own 'end', calling itself for a child and value() for what follows '='.
 * They share the position pos_, which only moves forward. The first mismatch throws EReadError, so
 * a caller gets a whole tree or none.
 */
#include "vcl/form_text.h"

#include "rtl/code_page.h"
#include "vcl/classes.h"

#include <cctype>
#include <charconv>

namespace host {

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    FormObject object() {
        const std::string keyword = word();
        if (keyword != "object" && keyword != "inherited")
            fail("'object' expected");
        FormObject obj;
        obj.name = word();
        expect(':');
        obj.class_name = word();
        for (;;) {
            skip_space();
            // Peeked, not taken: a nested object() has to read its own keyword.
            const std::string next = peek_word();
            if (next == "end") {
                word();
                return obj;
            }
            if (next == "object" || next == "inherited") {
                obj.children.push_back(object());
                continue;
            }
            if (next.empty())
                fail("property name expected");
            std::string name = word();
            expect('=');
            obj.properties.emplace_back(std::move(name), value());
        }
    }

    void finish() {
        skip_space();
        if (pos_ != text_.size())
            fail("text after the last 'end'");
    }

private:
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

    // The dot makes Font.Name one property name. The cast matters because isalnum is undefined for
    // a negative char, which a UTF-8 byte can be.
    static bool word_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }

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
        pos_ += w.size();
        return w;
    }

    void expect(char c) {
        skip_space();
        if (pos_ >= text_.size() || text_[pos_] != c)
            fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // Does not skip white space. from_chars stops at the first character that is no digit, takes a
    // minus but no plus, and reports overflow as an error, so a number too large also ends in
    // 'number expected'.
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
        for (;;) {
            skip_space();
            if (pos_ < text_.size() && text_[pos_] == '\'') {
                ++pos_;
                for (;;) {
                    if (pos_ >= text_.size() || text_[pos_] == '\n')
                        fail("unterminated string");
                    if (text_[pos_] == '\'') {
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
                // Checked before the cast to char32_t, which would wrap a negative or huge number
                // into some other code.
                if (cp < 0 || cp > 0x10FFFF)
                    fail("character code out of range");
                AppendUtf8(s, static_cast<char32_t>(cp));
            } else if (pos_ < text_.size() && text_[pos_] == '+') {
                ++pos_;
            } else {
                return s;
            }
        }
    }

    // The first character picks the kind: a quote or # starts a string, a minus or digit an
    // integer, [ a set. Anything else must be an identifier, and word() fails if no name stands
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
            // word() fails on anything that is no name, so each turn advances. [] leaves the set
            // empty, and text that ends early is caught by expect(']').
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
            v.text = word();
        }
        return v;
    }

    // Only borrowed: the text must outlive the parser, while the tree holds strings of its own.
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

FormObject ParseFormResource(std::string_view text) {
    Parser parser(text);
    FormObject root = parser.object();
    parser.finish();
    return root;
}

} // namespace host
