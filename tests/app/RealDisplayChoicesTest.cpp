// What a user picks from on a real display (xcb on an Xvfb of the test's own): the main
// window's menus, read back from the screen, and the capture folder chooser, typed into through
// the X server as a person types. Leaves its grabs in the build folder (real-display-menu-*.png).

#include "support/MainWindowFixture.h"
#include "support/RealDisplay.h"
#include "support/ScreenGrabs.h"

#include "Menus.h"

#include <gtest/gtest.h>

#include <QMenu>

#include <map>
#include <set>
#include <sstream>

namespace {

using namespace screen_grabs;

class RealDisplayChoices : public MainWindowFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_REAL_DISPLAY();
        MainWindowFixture::SetUp();
        Make();
    }

    // Forms shown modally (the note on a missing settings file) answer at once, as boxes do.
    ModalScript modals;
};

// ---- menus ----

// The most frequent colour within a part of the screen: the ground things are drawn on.
QRgb Ground(const QImage& screen, const QRect& part) {
    std::map<QRgb, int> seen;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            ++seen[screen.pixel(x, y)];
    return std::max_element(seen.begin(), seen.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The part of a popup inside its border: the style draws the border in the panel itself (it
// asks no panel width), in the colour of the popup's corner.
QRect InsideBorder(const QImage& screen, const QRect& popup) {
    const QRgb border = screen.pixel(popup.topLeft());
    QRect inside = popup;
    const int middleY = popup.center().y(), middleX = popup.center().x();
    while (inside.width() > 2 && screen.pixel(inside.left(), middleY) == border)
        inside.adjust(1, 0, -1, 0);
    while (inside.height() > 2 && screen.pixel(middleX, inside.top()) == border)
        inside.adjust(0, 1, 0, -1);
    return inside;
}

// What is wrong with a separator's row on the screen, or empty: it must show one straight
// line in one colour, as far from the left edge as from the right, and nothing else.
std::string SeparatorFault(const QImage& screen, const QRect& row, QRgb ground) {
    std::set<QRgb> colours;
    std::set<int> rows;
    int left = row.right(), right = row.left();
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (screen.pixel(x, y) != ground) {
                colours.insert(screen.pixel(x, y));
                rows.insert(y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    std::ostringstream fault;
    if (rows.empty()) return "no line is drawn";
    if (colours.size() > 1) {
        fault << colours.size() << " colours (a text beside the line?):" << std::hex;
        for (QRgb c : colours)
            fault << " " << (c & 0xFFFFFF);
        fault << std::dec << "; ";
    }
    if (rows.size() > 1) fault << "ink on " << rows.size() << " rows; ";
    const int before = left - row.left(), after = row.right() - right;
    if (std::abs(before - after) > 1)
        fault << "the line runs from " << before << " px after the left edge to " << after
              << " px before the right one";
    return fault.str();
}

void SeparatorsOf(TMenuItem* menu, std::vector<TMenuItem*>& menus) {
    for (int i = 0; i < menu->Count(); ++i) {
        TMenuItem* item = menu->Items[i];
        if (item->Caption() == "-" && item->Visible() &&
            std::find(menus.begin(), menus.end(), menu) == menus.end())
            menus.push_back(menu);
        if (item->Count() > 0) SeparatorsOf(item, menus);
    }
}

TEST_F(RealDisplayChoices, EachMenuSeparatorIsALineAcrossTheMenuAndNothingElse) {
    std::vector<TMenuItem*> menus;
    SeparatorsOf(form->MainMenu1->Items, menus);
    ASSERT_GE(menus.size(), 6u) << "Mode, View, Setup, Select Input, Log and Capture";
    for (TMenuItem* menu : menus) {
        std::string name = menu->Caption();
        name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
        SCOPED_TRACE(name);
        QMenu* popup = menu->SubMenu();
        popup->popup(QPoint(40, 40));
        const std::function<std::optional<bool>(const QImage&)> shown =
            [&](const QImage&) -> std::optional<bool> {
            if (popup->isVisible()) return true;
            return std::nullopt;
        };
        ASSERT_TRUE(WaitForScreen(shown)) << "the menu never opened";
        const QImage screen = SettledScreen();
        SaveGrab(screen.copy(popup->geometry()), TOVI_BUILD_DIR, "menu-" + name);
        const QRect inside = InsideBorder(screen, popup->geometry());
        const QRgb ground = Ground(screen, inside);
        int separators = 0;
        for (int i = 0; i < menu->Count(); ++i) {
            TMenuItem* item = menu->Items[i];
            if (item->Caption() != "-" || !item->Visible()) continue;
            ++separators;
            // The separator's rows across the menu, inside the menu's frame.
            const QRect action = popup->actionGeometry(item->Action());
            ASSERT_FALSE(action.isEmpty());
            const QRect row(inside.left(), popup->geometry().top() + action.top(), inside.width(),
                            action.height());
            EXPECT_EQ(SeparatorFault(screen, row, ground), "") << "the separator at item " << i;
        }
        EXPECT_GT(separators, 0);
        popup->hide();
        Application->ProcessMessages();
    }
}

} // namespace
