// Reading form descriptions: values, nesting and the errors a bad one raises.
#include "vcl/classes.h"
#include "vcl/form_text.h"

#include <gtest/gtest.h>

namespace {

TEST(FormResource, ParsesValuesAndNestedObjects) {
    // Caption mixes every way a string can be written: quoted pieces, a doubled quote, a character
    // code and a + that carries it onto the next line.
    const host::FormObject form = host::ParseFormResource(R"(object Form1: TForm1
  Left = 192
  Font.Height = -12
  Caption = 'it''s '#12354'!' +
    ' more'
  Font.Style = [fsBold, fsItalic]
  Menu = MainMenu1
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
    end
  end
end
)");
    EXPECT_EQ(form.name, "Form1");
    EXPECT_EQ(form.class_name, "TForm1");
    // The nested menu goes to children, so it is not counted among the five properties, which keep
    // the order of the text.
    ASSERT_EQ(form.properties.size(), 5u);
    EXPECT_EQ(form.properties[0].second.integer, 192);
    EXPECT_EQ(form.properties[1].first, "Font.Height");
    EXPECT_EQ(form.properties[1].second.integer, -12);
    // Code 12354 is U+3042, so it must come out as its three UTF-8 bytes E3 81 82.
    EXPECT_EQ(form.properties[2].second.text, "it's \xE3\x81\x82! more");
    EXPECT_EQ(form.properties[3].second.set, (std::vector<std::string>{"fsBold", "fsItalic"}));
    EXPECT_EQ(form.properties[4].second.kind, host::FormValue::Identifier);
    ASSERT_EQ(form.children.size(), 1u);
    ASSERT_EQ(form.children[0].children.size(), 1u);
    EXPECT_EQ(form.children[0].children[0].properties[0].second.text, "&File");
}

TEST(FormResource, MalformedTextRaisesReadErrorsThatNameTheLine) {
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"", 1},
        {"Form1: TForm1\nend\n", 1},
        {"object Form1 TForm1\nend\n", 1},
        {"object Form1: TForm1\n  Caption = 'open\nend\n", 2},
        {"object Form1: TForm1\n  Caption = #99999999\nend\n", 2},
        {"object Form1: TForm1\n  Left =\n", 3},
        {"object Form1: TForm1\nend\nend\n", 3},
        {"object Form1: TForm1\n  Left = 1\n  Top = 2\n  Width = x y\nend\n", 5},
    };
    for (const auto& c : cases) {
        try {
            host::ParseFormResource(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const EReadError& e) {
            const std::string where = "line " + std::to_string(c.line) + ":";
            EXPECT_NE(e.Message.str().find(where), std::string::npos)
                << e.Message.str() << " for: " << c.text;
        }
    }
}

} // namespace
