// The portable layer on our in-memory window backend: each test gets an
// application and a toolkit of its own.
#pragma once

#include "headless/headless_toolkit.h"
#include "test_support.h"
#include "vcl/forms.h"
#include "win/shell_host.h"

#include <memory>

namespace test {

class HeadlessTest : public GdiBalanceTest {
protected:
    void SetUp() override {
        GdiBalanceTest::SetUp();
        auto owned = std::make_unique<host::HeadlessToolkit>();
        toolkit = owned.get();
        host::InitApplication(std::move(owned));
        Application->Initialize();
    }

    void TearDown() override {
        host::SetSurfaceAllocationFails(false);
        host::DoneApplication();
        toolkit = nullptr;
        EXPECT_EQ(host::LiveDrops(), 0) << "a drop handle was never finished";
        GdiBalanceTest::TearDown();
    }

    static host::HeadlessWindow& WindowOf(TForm* form) {
        return dynamic_cast<host::HeadlessWindow&>(*host::WindowOf(form->Handle()));
    }

    host::HeadlessToolkit* toolkit = nullptr;
};

} // namespace test
