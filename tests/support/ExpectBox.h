#pragma once
// Checks that exactly one message box was shown, and what it said.

#include "Dialogs.h"

#include <gtest/gtest.h>

#include <string>

inline void ExpectOneBox(const MessageBoxScript& boxes, const std::string& text,
                         const std::string& caption, UINT type, HWND owner) {
    const auto shown = boxes.Shown();
    std::string texts;
    for (const auto& box : shown)
        texts += "\n  \"" + box.text + "\" (" + box.caption + ")";
    ASSERT_EQ(shown.size(), 1u) << "boxes shown:" << texts;
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].caption, caption);
    EXPECT_EQ(shown[0].type, type);
    EXPECT_EQ(shown[0].owner, owner);
}
