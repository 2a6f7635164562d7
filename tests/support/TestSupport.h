#pragma once
// Shared test helpers: a fixture that keeps the engine log off standard error and captures it,
// and a string usable as a template argument (for families of test types).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "platform/Debug.h"

namespace TestSupport {

class QuietLogTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Debug::SetStderrEnabled(false); }
    void TearDown() override { Engine::Debug::SetStderrEnabled(true); }

    Engine::LogCapture log;
};

template <size_t N>
struct FixedString {
    char value[N];
    constexpr FixedString(const char (&text)[N]) { std::copy_n(text, N, value); }  // NOLINT
    constexpr std::string_view View() const { return {value, N - 1}; }
};

}  // namespace TestSupport
