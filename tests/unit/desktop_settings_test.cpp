// The desktop's settings read as bytes: dconf's database file and the X
// settings property, from databases and properties the tests write, whole,
// cut short and with their numbers pointing anywhere.
#include "desktop/dconf_database.h"
#include "desktop/xsettings.h"
#include "desktop_settings_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using settingsfile::DconfDatabase;
using settingsfile::StringVariant;
using settingsfile::XSettingsProperty;

constexpr const char* kScheme = "/org/gnome/desktop/interface/color-scheme";

// The keys lie in three folders, with three of them beside each other in interface, so a lookup
// has to tell siblings and parents apart. Only the value of color-scheme is the caller's. The
// value of favorite-apps ends in a zero byte and the type "as", an array of strings; its length is
// given as 4 because a plain literal would end at the first zero.
std::vector<std::pair<std::string, std::string>> Desktop(const std::string& scheme_variant) {
    return {
        {"/org/gnome/desktop/interface/gtk-theme", StringVariant("Adwaita")},
        {kScheme, scheme_variant},
        {"/org/gnome/desktop/interface/font-name", StringVariant("Cantarell 11")},
        {"/org/gnome/desktop/background/picture-uri", StringVariant("file:///a.png")},
        {"/org/gnome/shell/favorite-apps", std::string("\0\0as", 4)},
    };
}

// Each case asks one key of one database. A key that is absent, a folder, a value of another type
// and a string that breaks the format's own rules all give the same answer, nothing, so a caller
// has one failure to handle. A string must end in a zero and hold no other: "dark" without its end
// and "da", zero, "rk" are both refused, not trimmed.
TEST(DconfDatabase, FindsAStringKeyAndNothingElse) {
    const std::string dark = StringVariant("prefer-dark");
    const struct {
        const char* name;
        std::string database;
        std::string key;
        // No value and an empty string are different answers: a key set to "" wants "", while an
        // absent key wants std::nullopt.
        std::optional<std::string> want;
    } cases[] = {
        {"as_dconf_writes_it", DconfDatabase(Desktop(dark)), kScheme, "prefer-dark"},
        {"keys_named_whole", DconfDatabase(Desktop(dark), true), kScheme, "prefer-dark"},
        {"from_the_other_byte_order", DconfDatabase(Desktop(dark), false, true), kScheme,
         "prefer-dark"},
        {"the_key_alone", DconfDatabase({{kScheme, dark}}), kScheme, "prefer-dark"},
        {"an_empty_string", DconfDatabase({{kScheme, StringVariant("")}}), kScheme, ""},
        {"another_key", DconfDatabase(Desktop(dark)), "/org/gnome/desktop/interface/gtk-theme",
         "Adwaita"},
        {"absent", DconfDatabase(Desktop(dark)), "/org/gnome/desktop/interface/cursor-size",
         std::nullopt},
        {"a_folder_is_no_value", DconfDatabase(Desktop(dark)), "/org/gnome/desktop/interface/",
         std::nullopt},
        {"a_key_part_is_not_the_key", DconfDatabase(Desktop(dark)), "color-scheme", std::nullopt},
        {"a_boolean", DconfDatabase({{kScheme, std::string("\1\0b", 3)}}), kScheme, std::nullopt},
        {"a_string_array", DconfDatabase(Desktop(dark)), "/org/gnome/shell/favorite-apps",
         std::nullopt},
        {"a_string_without_its_end", DconfDatabase({{kScheme, std::string("dark\0s", 6)}}), kScheme,
         std::nullopt},
        {"a_string_holding_a_zero", DconfDatabase({{kScheme, std::string("da\0rk\0\0s", 8)}}),
         kScheme, std::nullopt},
        {"an_empty_database", DconfDatabase({}), kScheme, std::nullopt},
        {"no_database", "", kScheme, std::nullopt},
        {"another_signature", "GVariantX" + DconfDatabase(Desktop(dark)).substr(9), kScheme,
         std::nullopt},
        {"another_version", DconfDatabase(Desktop(dark)).replace(8, 1, "\1"), kScheme,
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::DconfString(c.database, c.key), c.want) << c.name;
}

// What dconf's own writer made (dconf-service 0.40, through "gsettings set
// org.gnome.desktop.interface" of color-scheme prefer-dark, gtk-theme
// Adwaita-dark and cursor-size 30): its parents, its bloom filter's shift.
const std::string kWrittenByDconf("\x47\x56\x61\x72\x69\x61\x6e\x74\x00\x00\x00\x00\x00\x00\x00\x00"
                                  "\x18\x00\x00\x00\x00\x01\x00\x00"
                                  "\x00\x00\x00\x28\x08\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00"
                                  "\x03\x00\x00\x00\x04\x00\x00\x00"
                                  "\x05\x00\x00\x00\x06\x00\x00\x00\x06\x00\x00\x00\x06\x00\x00\x00"
                                  "\xb0\xb7\x24\x30\x04\x00\x00\x00"
                                  "\x00\x01\x00\x00\x06\x00\x4c\x00\x08\x01\x00\x00\x0c\x01\x00\x00"
                                  "\xb9\x88\xfd\xda\x00\x00\x00\x00"
                                  "\x0c\x01\x00\x00\x08\x00\x4c\x00\x14\x01\x00\x00\x18\x01\x00\x00"
                                  "\x39\xc5\x3b\x4f\x01\x00\x00\x00"
                                  "\x18\x01\x00\x00\x0a\x00\x4c\x00\x24\x01\x00\x00\x30\x01\x00\x00"
                                  "\x9a\x47\xb7\x96\x02\x00\x00\x00"
                                  "\x30\x01\x00\x00\x0c\x00\x76\x00\x40\x01\x00\x00\x4e\x01\x00\x00"
                                  "\x4b\x50\x90\x0b\x05\x00\x00\x00"
                                  "\x4e\x01\x00\x00\x04\x00\x4c\x00\x54\x01\x00\x00\x58\x01\x00\x00"
                                  "\xd4\xb5\x02\x00\xff\xff\xff\xff"
                                  "\x58\x01\x00\x00\x01\x00\x4c\x00\x5c\x01\x00\x00\x60\x01\x00\x00"
                                  "\xbf\x6b\xed\x7b\x02\x00\x00\x00"
                                  "\x60\x01\x00\x00\x0b\x00\x76\x00\x70\x01\x00\x00\x76\x01\x00\x00"
                                  "\x9f\x09\x87\x33\x02\x00\x00\x00"
                                  "\x76\x01\x00\x00\x09\x00\x76\x00\x80\x01\x00\x00\x8f\x01\x00\x00"
                                  "\x67\x6e\x6f\x6d\x65\x2f\x00\x00"
                                  "\x01\x00\x00\x00\x64\x65\x73\x6b\x74\x6f\x70\x2f\x02\x00\x00\x00"
                                  "\x69\x6e\x74\x65\x72\x66\x61\x63"
                                  "\x65\x2f\x00\x00\x03\x00\x00\x00\x06\x00\x00\x00\x07\x00\x00\x00"
                                  "\x63\x6f\x6c\x6f\x72\x2d\x73\x63"
                                  "\x68\x65\x6d\x65\x00\x00\x00\x00\x70\x72\x65\x66\x65\x72\x2d\x64"
                                  "\x61\x72\x6b\x00\x00\x73\x6f\x72"
                                  "\x67\x2f\x00\x00\x00\x00\x00\x00\x2f\x00\x00\x00\x04\x00\x00\x00"
                                  "\x63\x75\x72\x73\x6f\x72\x2d\x73"
                                  "\x69\x7a\x65\x00\x00\x00\x00\x00\x1e\x00\x00\x00\x00\x69\x67\x74"
                                  "\x6b\x2d\x74\x68\x65\x6d\x65\x00"
                                  "\x41\x64\x77\x61\x69\x74\x61\x2d\x64\x61\x72\x6b\x00\x00\x73",
                                  399);

// The other tests read what the tests' own writer makes, and a wrong idea of the format held by
// both writer and reader would pass there. These bytes come from another writer. They hold many
// zeros, so the string is built with its length, 399, spelled out.
TEST(DconfDatabase, ReadsWhatDconfWrote) {
    EXPECT_EQ(host::DconfString(kWrittenByDconf, kScheme), "prefer-dark");
    EXPECT_EQ(host::DconfString(kWrittenByDconf, "/org/gnome/desktop/interface/gtk-theme"),
              "Adwaita-dark");
    // The key is in the database, but its value is a number. It gives nothing, just as font-name
    // below does, which was not set at all.
    EXPECT_EQ(host::DconfString(kWrittenByDconf, "/org/gnome/desktop/interface/cursor-size"),
              std::nullopt);
    EXPECT_EQ(host::DconfString(kWrittenByDconf, "/org/gnome/desktop/interface/font-name"),
              std::nullopt);
}

// With 300 keys many share a bucket or lie next to each other in the table, so a lookup that stops
// at the first near match, or misses the end of a bucket, fails for some of them.
TEST(DconfDatabase, FindsEveryKeyOfAFullTable) {
    std::vector<std::pair<std::string, std::string>> values;
    // The remainder by 7 spreads the keys over seven folders, b0 to b6: key 9 is /a/b2/k9 with the
    // value "v9". Each folder so has more than forty children.
    for (int i = 0; i < 300; ++i)
        values.emplace_back("/a/b" + std::to_string(i % 7) + "/k" + std::to_string(i),
                            StringVariant("v" + std::to_string(i)));
    const std::string database = DconfDatabase(values);
    // A string variant is the text, its closing zero, a separating zero and the type letter "s".
    // Taking three bytes off the end leaves the text: "v299" is stored in 7 bytes, and the first 4
    // are compared.
    for (const auto& [key, value] : values)
        EXPECT_EQ(host::DconfString(database, key), value.substr(0, value.size() - 3)) << key;
}

// Cut anywhere, or with any byte changed to any other, the database gives
// the string or nothing, and the reader stays within its bytes (the
// sanitizer build checks that).
TEST(DconfDatabase, HostileBytesGiveTheValueOrNothing) {
    const std::string whole = DconfDatabase(Desktop(StringVariant("prefer-dark")));
    // Every length from nothing to one byte short is tried. A cut may spare all that the lookup
    // needs, so the value is allowed as well as nothing, but a shortened string such as "prefer"
    // is not.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const auto got = host::DconfString(whole.substr(0, size), kScheme);
        EXPECT_TRUE(!got || *got == "prefer-dark") << "cut to " << size;
    }
    // Each byte is set in turn to zero, one, the largest positive and the most negative signed
    // value, and all bits set. In an offset, a count or a length these give small, huge and
    // negative numbers.
    for (std::size_t at = 0; at < whole.size(); ++at)
        for (const int byte : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
            // A fresh copy for each try keeps the damage to one byte, so a failure names the place
            // that caused it.
            std::string changed = whole;
            changed[at] = static_cast<char>(byte);
            const auto got = host::DconfString(changed, kScheme);
            // The changed byte may lie in the text itself, where 0x01 for the "p" gives another
            // string of the same length. The text therefore can't be compared; what must still
            // hold is that a string given out has no zero inside.
            EXPECT_TRUE(!got || got->find('\0') == std::string::npos) << at;
        }
}

// An item that is its own parent, naming one byte of a long key made of
// that byte: each step of the name check takes a byte, so it ends.
TEST(DconfDatabase, AParentLoopEnds) {
    // The length of a name is a two-byte field, so 60000 still fits below its limit of 65535, and
    // the loop below gets as many steps as one item can nearly ask for.
    const std::string key(60000, 'a');
    // Writing the key whole gives a table of a single item, so the places patched below can be
    // worked out by hand.
    std::string looped = DconfDatabase({{key, StringVariant("x")}}, true);
    // The one item follows the header, the table's two numbers and its bucket.
    const std::size_t item = 24 + 8 + 4;
    // Parents are given as item numbers counted from zero. The table has one item, number 0, so
    // four zero bytes make it point at itself.
    looped.replace(item + 4, 4, std::string(4, '\0'));    // its parent: itself
    // The length is stored least significant byte first, so these two bytes are 1. The hash in
    // front of the parent stays that of the long key, so the lookup still picks this item and goes
    // on to check its name.
    looped.replace(item + 12, 2, std::string("\1\0", 2)); // its name: "a"
    EXPECT_EQ(host::DconfString(looped, key), std::nullopt);
    // The same key in an undamaged database is found, so the loop is what gives nothing above, not
    // the length of the key.
    EXPECT_EQ(host::DconfString(DconfDatabase({{key, StringVariant("x")}}, true), key), "x");
}

// The settings lie one after another with no index, so finding one means stepping over all those
// before it, each by the size its type gives. That is why an unknown type ends the search: its
// size can't be known, and Net/ThemeName behind it gives nothing although its own bytes are whole.
// A first byte that names neither byte order gives nothing either.
TEST(XSettings, FindsAStringSettingAndNothingElse) {
    // The number is the setting's type: 0 an integer, 1 a string, 2 a colour. Gtk/ColorScheme is a
    // string that is empty, which must come back as "" and not as absent.
    const std::vector<settingsfile::XSetting> xfce = {
        {"Net/DoubleClickTime", 0, ""},         {"Gtk/CursorThemeSize", 0, ""},
        {"Net/ThemeName", 1, "Adwaita-dark"},   {"Gtk/ColorScheme", 1, ""},
        {"Net/IconThemeName", 1, "elementary"},
    };
    // A colour takes more bytes than an integer, so a reader that skipped it as an integer would
    // look for Net/ThemeName in the wrong place.
    const std::vector<settingsfile::XSetting> with_colour = {{"Xft/RGBA", 2, ""},
                                                             {"Net/ThemeName", 1, "Greybird"}};
    const struct {
        const char* name;
        std::string property;
        std::string setting;
        std::optional<std::string> want;
    } cases[] = {
        {"least_significant_first", XSettingsProperty(xfce), "Net/ThemeName", "Adwaita-dark"},
        {"most_significant_first", XSettingsProperty(xfce, true), "Net/ThemeName", "Adwaita-dark"},
        {"after_a_colour", XSettingsProperty(with_colour), "Net/ThemeName", "Greybird"},
        {"the_last", XSettingsProperty(xfce), "Net/IconThemeName", "elementary"},
        {"empty", XSettingsProperty(xfce), "Gtk/ColorScheme", ""},
        {"an_integer", XSettingsProperty(xfce), "Net/DoubleClickTime", std::nullopt},
        {"absent", XSettingsProperty(xfce), "Net/CursorBlink", std::nullopt},
        {"no_settings", XSettingsProperty({}), "Net/ThemeName", std::nullopt},
        {"no_property", "", "Net/ThemeName", std::nullopt},
        {"another_byte_order_mark", "\2" + XSettingsProperty(xfce).substr(1), "Net/ThemeName",
         std::nullopt},
        {"after_a_type_unknown",
         XSettingsProperty({{"Odd", 3, ""}, {"Net/ThemeName", 1, "Adwaita-dark"}}), "Net/ThemeName",
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::XSettingsString(c.property, c.setting), c.want) << c.name;
}

TEST(XSettings, CutShortGivesTheValueOrNothing) {
    const std::string whole = XSettingsProperty({{"Net/DoubleClickTime", 0, ""},
                                                 {"Net/ThemeName", 1, "Adwaita-dark"},
                                                 {"Net/IconThemeName", 1, "elementary"}});
    // The wanted setting is neither first nor last, so the cuts fall before it, inside it and
    // after it. After it the value may still be given; inside it no part of "Adwaita-dark" may be.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const auto got = host::XSettingsString(whole.substr(0, size), "Net/ThemeName");
        EXPECT_TRUE(!got || *got == "Adwaita-dark") << "cut to " << size;
    }
    // A length that runs past the end.
    std::string long_name = whole;
    // The header takes 12 bytes, then the first setting has its type, a filler byte and its name's
    // length, so byte 14 is the low byte of that length. It goes from 19 to 255, more than the
    // whole property holds. The first setting can't be stepped over, so the second is not found.
    long_name[14] = '\xff';
    EXPECT_EQ(host::XSettingsString(long_name, "Net/ThemeName"), std::nullopt);
}

} // namespace
