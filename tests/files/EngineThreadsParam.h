#pragma once

#include <gtest/gtest.h>

#include <string>

// Transfer tests run on one engine thread and on four: more threads than
// the small trees give work for, so branches run side by side and wait for
// each other even on a machine of two cores.
class EngineThreadsParam : public testing::TestWithParam<int> {
public:
    static std::string name(const testing::TestParamInfo<int>& info) {
        return info.param == 1 ? "OneThread" : std::to_string(info.param) + "Threads";
    }
};

#define QUORVANE_ENGINE_THREADS(suite)                                                             \
    INSTANTIATE_TEST_SUITE_P(Engine, suite, testing::Values(1, 4), EngineThreadsParam::name)
