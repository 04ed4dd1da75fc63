// Writes the desktop's settings as the viewer reads them: a dconf database
// (the GVariant database format) and an X settings property. Standard
// library only, so the end-to-end tools can use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace settingsfile {

// A serialised variant holding a string, as dconf stores a value.
inline std::string StringVariant(const std::string& text) { return text + '\0' + '\0' + 's'; }

inline void Put32(std::string& out, std::uint32_t value, bool big_endian = false) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(value >> (big_endian ? 24 - 8 * i : 8 * i));
}

inline void Put16(std::string& out, std::uint16_t value, bool big_endian = false) {
    out += static_cast<char>(big_endian ? value >> 8 : value);
    out += static_cast<char>(big_endian ? value : value >> 8);
}

inline std::uint32_t KeyHash(const std::string& key) {
    std::uint32_t hash = 5381;
    for (const char c : key)
        hash = hash * 33 + static_cast<std::uint32_t>(static_cast<signed char>(c));
    return hash;
}

// A database holding each key ("/org/gnome/desktop/interface/color-scheme")
// with its serialised variant, laid out as dconf writes one: an item for
// every folder of a key ("/", "/org/", ...), each item naming only the part
// after its parent's. With FLAT every item names its whole key and has no
// parent, which the format allows too. SWAPPED writes the signature of a
// database from a machine of the other byte order.
inline std::string DconfDatabase(const std::vector<std::pair<std::string, std::string>>& values,
                                 bool flat = false, bool swapped = false) {
    struct Item {
        std::string name, parent, value;
        char type;
    };
    std::map<std::string, Item> items;
    for (const auto& [key, value] : values) {
        std::string name = key, parent;
        if (!flat && key.size() > 1) {
            const std::size_t slash = key.rfind('/', key.size() - 2);
            parent = key.substr(0, slash + 1);
        }
        items[name] = {name, parent, value, 'v'};
        while (!parent.empty() && items.count(parent) == 0) {
            name = parent;
            parent = name.size() > 1 ? name.substr(0, name.rfind('/', name.size() - 2) + 1) : "";
            items[name] = {name, parent, "", 'L'};
        }
    }
    const auto n = static_cast<std::uint32_t>(items.size());
    std::vector<Item> order;
    for (const auto& [name, item] : items)
        order.push_back(item);
    std::stable_sort(order.begin(), order.end(), [n](const Item& a, const Item& b) {
        return KeyHash(a.name) % n < KeyHash(b.name) % n;
    });
    std::map<std::string, std::uint32_t> index;
    for (std::uint32_t i = 0; i < n; ++i)
        index[order[i].name] = i;

    const std::uint32_t table_at = 24;
    const std::uint32_t table_size = 8 + 4 * n + 24 * n;
    std::string data; // keys and values, after the table
    std::string table;
    Put32(table, 0); // no bloom filter
    Put32(table, n);
    for (std::uint32_t bucket = 0, i = 0; bucket < n; ++bucket) {
        while (i < n && KeyHash(order[i].name) % n < bucket)
            ++i;
        Put32(table, i);
    }
    for (const Item& item : order) {
        const std::string own = item.name.substr(item.parent.size());
        const auto key_at = static_cast<std::uint32_t>(table_at + table_size + data.size());
        data += own;
        const auto value_at = static_cast<std::uint32_t>(table_at + table_size + data.size());
        data += item.value;
        Put32(table, KeyHash(item.name));
        Put32(table, item.parent.empty() ? 0xffffffffu : index.at(item.parent));
        Put32(table, key_at);
        Put16(table, static_cast<std::uint16_t>(own.size()));
        table += item.type;
        table += '\0';
        Put32(table, item.type == 'v' ? value_at : 0);
        Put32(table,
              item.type == 'v' ? value_at + static_cast<std::uint32_t>(item.value.size()) : 0);
    }
    std::string file = swapped ? "raVGtnai" : "GVariant";
    Put32(file, 0); // version
    Put32(file, 0); // options
    Put32(file, table_at);
    Put32(file, table_at + table_size);
    return file + table + data;
}

// One setting of an X settings property: an integer, a string or a colour.
struct XSetting {
    std::string name;
    int type; // 0 integer, 1 string, 2 colour
    std::string text;
};

inline void PutPadded(std::string& out, const std::string& bytes) {
    out += bytes;
    out.append((4 - bytes.size() % 4) % 4, '\0');
}

inline std::string XSettingsProperty(const std::vector<XSetting>& settings,
                                     bool big_endian = false) {
    std::string out(1, big_endian ? '\1' : '\0');
    out.append(3, '\0');
    Put32(out, 7, big_endian); // serial
    Put32(out, static_cast<std::uint32_t>(settings.size()), big_endian);
    for (const XSetting& s : settings) {
        out += static_cast<char>(s.type);
        out += '\0';
        Put16(out, static_cast<std::uint16_t>(s.name.size()), big_endian);
        PutPadded(out, s.name);
        Put32(out, 3, big_endian); // last change
        if (s.type == 1) {
            Put32(out, static_cast<std::uint32_t>(s.text.size()), big_endian);
            PutPadded(out, s.text);
        } else {
            out.append(s.type == 2 ? 8 : 4, '\x5a');
        }
    }
    return out;
}

} // namespace settingsfile
