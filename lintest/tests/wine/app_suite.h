// A test suite with the tool's application object: made once for the suite, its
// hidden window first, as the program makes it once at start-up.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include "app.h"

namespace wt {

class AppSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        app_ = new lintest::TApplication;
        app_->CreateHandle(GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite()
    {
        delete app_;
        app_ = nullptr;
    }
    static inline lintest::TApplication *app_ = nullptr;
};

} // namespace wt
