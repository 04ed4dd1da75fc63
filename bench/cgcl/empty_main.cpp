// Does nothing, linked against the shared libraries cgcl loads and with
// iostreams as cgcl has them: what starting cgcl costs before any of its
// work, the floor under one thumbnail process.
#include <spng.h>

#include <iostream>

int main(int argc, char**) {
    // Never true when timed; keeps both libraries real dependencies.
    if (argc > 99)
        std::cerr << spng_version_string() << '\n';
    return 0;
}
