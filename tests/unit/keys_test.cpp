// The one table of the viewer's keys: the form takes what it says, the menu's
// shortcuts are its, and the README and the manual page list the same keys.
#include "app/keys.h"
#include "main_form_support.h"
#include "win/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using keys::Command;

// The nullopt rows matter as much as the others: a modifier that goes with no row must leave the
// key without a command, so Ctrl+C copies while C alone and Ctrl+Shift+C give nothing. Ctrl+O
// gives nothing here because the menu item carries that shortcut.
TEST(KeysTest, TheFormTakesTheKeysOfTheTableWithTheirModifiers) {
    const TShiftState none, shift{ssShift}, ctrl{ssCtrl}, alt{ssAlt};
    const struct {
        const char* name;
        WORD key;
        TShiftState shift;
        std::optional<Command> command;
    } cases[] = {
        {"Right", VK_RIGHT, none, Command::Next},
        {"Shift+Space", VK_SPACE, shift, Command::Next},
        {"Backspace", VK_BACK, none, Command::Previous},
        {"'+', Shift with '='", VK_OEM_PLUS, shift, Command::ZoomIn},
        {"keypad -", VK_SUBTRACT, none, Command::ZoomOut},
        {"0", '0', none, Command::ActualSize},
        {"F11", VK_F11, none, Command::ToggleFullScreen},
        {"Escape", VK_ESCAPE, none, Command::LeaveFullScreen},
        {"r", 'R', none, Command::Reload},
        {"Ctrl+C", 'C', ctrl, Command::Copy},
        {"c alone", 'C', none, std::nullopt},
        {"Ctrl+Shift+C", 'C', TShiftState{ssCtrl, ssShift}, std::nullopt},
        {"Ctrl+Right", VK_RIGHT, ctrl, std::nullopt},
        {"Ctrl+'+'", VK_OEM_PLUS, ctrl, std::nullopt},
        {"Alt+f", 'F', alt, std::nullopt},
        {"Ctrl+O, the menu's", 'O', ctrl, std::nullopt},
        {"a key of no row", 'X', none, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keys::CommandOf(c.key, c.shift), c.command) << c.name;
}

TEST(KeysTest, HelpListsEveryRowInOneColumn) {
    const std::string help = keys::HelpText();
    std::istringstream lines(help);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Keys:");
    // Zero stands for no row seen yet; it cannot be a real column, as a row's line begins with two
    // spaces. The first row sets the column and each later row must match it.
    std::size_t column = 0;
    for (const keys::Row& row : keys::Table()) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(line.starts_with(std::string("  ") + row.names)) << line;
        const std::size_t at = line.find(row.what);
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_TRUE(column == 0 || at == column) << line;
        column = at;
    }
    // The text must end with the last row: a further line, even an empty one, would be something
    // the table does not hold.
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

class KeysOfTheMainForm : public test::MainFormTest {};

TEST_F(KeysOfTheMainForm, TheMenusShortcutsAreTheTables) {
    Start("");
    EXPECT_EQ(Form1->Open1->ShortCut, keys::MenuShortCut(Command::Open));
    EXPECT_EQ(Form1->Exit1->ShortCut, keys::MenuShortCut(Command::Exit));
}

// A file that cannot be opened gives an empty string, not an error. The readers then find no rows,
// and the size check in ExpectTheTable fails with the file's name.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Listed {
    std::string names;
    std::string what;
};

// The rows of the README's table of keys.
std::vector<Listed> ReadmeKeys(const std::string& readme) {
    std::vector<Listed> rows;
    std::istringstream lines(readme);
    std::string line;
    bool inside = false;
    // The header must match to the letter before rows are taken. The first line after them that is
    // not a table row ends the reading, so a later table with other columns is not taken in.
    while (std::getline(lines, line)) {
        if (line == "| Keys | What they do |") {
            inside = true;
            std::getline(lines, line); // | --- | --- |
            continue;
        }
        if (!inside)
            continue;
        if (!line.starts_with("| "))
            break;
        const std::size_t bar = line.find(" | ", 2);
        if (bar == std::string::npos || !line.ends_with(" |"))
            break;
        // For "| Home | the first |" the line is 20 long and bar is 6: the name is 4 characters
        // from 2, the text 9 characters from 9. The 5 taken off are the 3 of " | " and the 2 of
        // the closing " |".
        rows.push_back({line.substr(2, bar - 2), line.substr(bar + 3, line.size() - bar - 5)});
    }
    return rows;
}

// A manual page's line of a font macro as shown: .BR alternates its words
// without a space between them, quotes group, "\-" is a minus.
std::string ShownMacroLine(const std::string& line) {
    const bool alternating = line.starts_with(".BR ") || line.starts_with(".IR ");
    std::string shown;
    // Starting at the first space skips the macro's own name. A line without a space has no words
    // and gives an empty string.
    std::size_t i = line.find(' ');
    bool first = true;
    while (i != std::string::npos && i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end - i - 1);
            // After an unclosed quote i becomes npos, which ends the loop; adding 1 to npos would
            // wrap to 0 and read the line again from its start.
            i = end == std::string::npos ? end : end + 1;
        } else {
            const std::size_t end = line.find(' ', i);
            word = line.substr(i, end - i);
            i = end;
        }
        if (!first && !alternating)
            shown += ' ';
        shown += word;
        first = false;
    }
    for (std::size_t at; (at = shown.find("\\-")) != std::string::npos;)
        shown.replace(at, 2, "-");
    return shown;
}

// The tagged paragraphs that open the manual page's KEYS section, up to the
// first other paragraph.
std::vector<Listed> ManualKeys(const std::string& page) {
    std::vector<Listed> rows;
    std::istringstream lines(page);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        // A .SH line alone decides whether the lines after it count. A .TP takes the next line as
        // the tag and opens a row; plain lines are joined to that row's text with single spaces,
        // and another macro, such as .PP, closes the list.
        if (line.starts_with(".SH"))
            inside = line == ".SH KEYS";
        else if (!inside)
            continue;
        else if (line == ".TP" && std::getline(lines, line))
            rows.push_back({ShownMacroLine(line), ""});
        else if (line.starts_with("."))
            inside = false;
        else if (!rows.empty())
            rows.back().what += (rows.back().what.empty() ? "" : " ") + line;
    }
    return rows;
}

// Each document lists the table's rows in its order, with the same names,
// and says of each first what the table says.
void ExpectTheTable(const std::vector<Listed>& listed, const char* where) {
    const auto table = keys::Table();
    // The sizes are asserted first because the loop indexes both lists by the table's size. A
    // failed assertion leaves just this helper, so the manual page is still checked when the
    // README fails.
    ASSERT_EQ(listed.size(), table.size()) << where;
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(listed[i].names, table[i].names) << where << ", row " << i + 1;
        EXPECT_TRUE(listed[i].what.starts_with(table[i].what))
            << where << ", row " << i + 1 << ": \"" << listed[i].what << "\" does not begin with \""
            << table[i].what << "\"";
    }
}

TEST(KeysTest, TheReadmeAndTheManualPageListTheTablesKeys) {
    ExpectTheTable(ReadmeKeys(Read(VAVAVA_SOURCE_DIR "/README.md")), "README.md");
    ExpectTheTable(ManualKeys(Read(VAVAVA_SOURCE_DIR "/res/vavava.1")), "res/vavava.1");
}

// The readers find what they should, so that a list that drifts is caught.
TEST(KeysTest, TheListsAreReadAsWritten) {
    EXPECT_EQ(ShownMacroLine(R"(.BR Right ", " "Page Down" ", " Space)"),
              "Right, Page Down, Space");
    EXPECT_EQ(ShownMacroLine(R"(.BR \- ", keypad " \-)"), "-, keypad -");
    EXPECT_EQ(ShownMacroLine(".B Ctrl+wheel"), "Ctrl+wheel");
    // The .PP line ends the reading before "Prose.", which would otherwise be added to the F11
    // row. The two lines under Home come out joined by a space.
    const auto manual = ManualKeys(".SH KEYS\n.TP\n.B Home\nthe first\npicture.\n.TP\n"
                                   ".BR f \", \" F11\nfull screen.\n.PP\nProse.\n.SH SEE\n");
    ASSERT_EQ(manual.size(), 2u);
    EXPECT_EQ(manual[0].names, "Home");
    EXPECT_EQ(manual[0].what, "the first picture.");
    EXPECT_EQ(manual[1].names, "f, F11");
    const auto readme = ReadmeKeys("text\n| Keys | What they do |\n| --- | --- |\n| Home | the "
                                   "first |\n| r | again |\n\n| Other | table |\n");
    ASSERT_EQ(readme.size(), 2u);
    EXPECT_EQ(readme[1].names, "r");
    EXPECT_EQ(readme[1].what, "again");
}

} // namespace
