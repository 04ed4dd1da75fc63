// The real main form, TForm1, on our in-memory backend.
#pragma once

#include "app/fmwzcgcl.h"
#include "headless_support.h"

#include <string>
#include <vector>

namespace test {

class MainFormTest : public HeadlessTest {
protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        IsConsole = false;
    }
    void TearDown() override {
        HeadlessTest::TearDown();
        Form1 = nullptr;
        IsConsole = true;
    }
    // The viewer as started with arg as its one argument.
    void Start(std::string arg) {
        std::vector<char*> argv = {program, arg.data()};
        host::SetCommandLine(argv);
        Application->CreateForm(Form1);
    }

    TempDir dir;
    char program[7] = "vavava";
};

} // namespace test
