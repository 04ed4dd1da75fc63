// How the viewer starts Qt where that changes what Qt loads or starts: only
// the program's name as its command line, the window's own menu bar, no
// session bus started where there is none, no desktop theme plugin. Shared
// with the first-frame floor in bench/ttff, so it needs Qt and the C library
// only.
#pragma once

#include <string_view>

namespace host {

// Made before QApplication, which is given Argc() and Argv() and keeps them:
// this outlives it. Started() once QApplication is made.
class QtStartup {
public:
    explicit QtStartup(std::string_view program_name);
    QtStartup(const QtStartup&) = delete;
    QtStartup& operator=(const QtStartup&) = delete;

    int& Argc() { return argc_; }
    char** Argv() { return argv_; }
    // The platform theme the viewer named, or empty where the user did.
    std::string_view Theme() const { return theme_; }
    // Qt heeds the desktop's settings again.
    void Started();

private:
    int argc_ = 1;
    char program_name_[256] = "";
    char theme_option_[16] = "-platformtheme";
    char theme_[16] = "";
    char* argv_[4] = {program_name_, nullptr, nullptr, nullptr};
};

} // namespace host
