// running_viewer.h — a fixture: the viewer created on the offscreen platform, with the real
// toolkit, bridge and engine behind it and an empty settings line.
#pragma once

#include <gtest/gtest.h>

#include "bridge/quill.h"
#include "toolkit/toolkit.h"
#include "viewer/before_after.h"

class RunningViewer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Toolkit_Attach();
        ASSERT_EQ(Quill_Init(), 1);
    }
    void SetUp() override {
        Quill_LoadSettings("");
        ASSERT_TRUE(viewer.Create());
    }

    CBeforeAfter viewer{nullptr};
};
