#pragma once
// Checks the message boxes a case showed: none, or exactly one and what it said. A failure
// names every box that was shown.

#include "Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::string BoxTexts(const std::vector<MessageBoxRequest>& shown) {
    std::string texts;
    for (const auto& box : shown)
        texts += "\n  \"" + box.text + "\" (" + box.caption + ")" +
                 (box.inMainThread ? "" : " from another thread");
    return texts;
}

inline void ExpectNoBox(const MessageBoxScript& boxes) {
    const auto shown = boxes.Shown();
    EXPECT_TRUE(shown.empty()) << "boxes shown:" << BoxTexts(shown);
}

inline void ExpectOneBox(const MessageBoxScript& boxes, const std::string& text,
                         const std::string& caption, UINT type, HWND owner) {
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u) << "boxes shown:" << BoxTexts(shown);
    EXPECT_EQ(shown[0].text, text);
    EXPECT_EQ(shown[0].caption, caption);
    EXPECT_EQ(shown[0].type, type);
    EXPECT_EQ(shown[0].owner, owner);
}
