#include <gtest/gtest.h>
#include "platform/Runtime.h"
#include "platform/Task.h"
using namespace Engine;
TEST(Smoke, Builds) { Runtime rt(std::make_shared<ManualClock>()); rt.Step(0.1); }
