// What a user picks from on a real display (xcb on an Xvfb of the test's own): the main
// window's menus, read back from the screen, and the capture folder chooser, typed into through
// the X server as a person types. Leaves its grabs in the build folder (real-display-menu-*.png).

#include "support/MainWindowFixture.h"
#include "support/RealDisplay.h"
#include "support/ScreenGrabs.h"
#include "support/XdoTool.h"

#include "Menus.h"
#include "QtDialogs.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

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
        // Each separator's fault on a grab of the screen (none where all is right), the rows
        // across the menu inside its frame.
        const auto faults = [&](const QImage& screen) {
            std::vector<std::string> found;
            const QRect inside = InsideBorder(screen, popup->geometry());
            const QRgb ground = Ground(screen, inside);
            for (int i = 0; i < menu->Count(); ++i) {
                TMenuItem* item = menu->Items[i];
                if (item->Caption() != "-" || !item->Visible()) continue;
                const QRect action = popup->actionGeometry(item->Action());
                const QRect row(inside.left(), popup->geometry().top() + action.top(),
                                inside.width(), action.height());
                const std::string fault =
                    action.isEmpty() ? "it has no place" : SeparatorFault(screen, row, ground);
                if (!fault.empty())
                    found.push_back("the separator at item " + std::to_string(i) + ": " + fault);
            }
            return found;
        };
        // A menu just opened may not be painted yet: the screen is read once it shows every
        // separator right, or as it shows after the wait's bound. A menu found closed again
        // is opened again, as a user clicks again (once, on a busy machine, a menu's place
        // showed the bare screen for the whole wait).
        const std::function<std::optional<QImage>(const QImage&)> right =
            [&](const QImage& screen) -> std::optional<QImage> {
            if (!popup->isVisible()) {
                popup->popup(QPoint(40, 40));
                return std::nullopt;
            }
            if (faults(screen).empty()) return screen;
            return std::nullopt;
        };
        const QImage screen = WaitForScreen(right).value_or(SettledScreen());
        SaveGrab(screen.copy(popup->geometry()), TOVI_BUILD_DIR, "menu-" + name);
        for (const std::string& fault : faults(screen))
            ADD_FAILURE() << fault;
        int separators = 0;
        for (int i = 0; i < menu->Count(); ++i)
            separators += menu->Items[i]->Caption() == "-" && menu->Items[i]->Visible();
        EXPECT_GT(separators, 0);
        popup->hide();
        Application->ProcessMessages();
    }
}

// ---- the capture folder chooser ----

// A person at the keyboard: waits for the window of that title to show, gives it the focus,
// types the text into it (if any) and presses the key, each through the X server.
bool TypeInto(const std::string& title, const std::string& text, const std::string& key) {
    const auto window = WaitForWindow("", "^" + title + "$");
    if (!window) return false;
    const std::string focus = "windowfocus --sync " + *window;
    // xdotool's "type" takes every word after it as text: the key is a command of its own.
    return (text.empty() || XdoTool("", focus + " type --delay 10 '" + text + "'")) &&
           XdoTool("", focus + " key " + key);
}

struct ChooserCase {
    const char* what;
    bool exists;          // the folder typed is there already
    const char* choose;   // the key that chooses it: Enter in the text, or the Choose button's
    const char* question; // the key that answers "Create it?", null: no question comes
    bool taken;           // the chooser's answer is taken and the prefix asked for
};

void PrintTo(const ChooserCase& c, std::ostream* os) {
    *os << c.what;
}

class CaptureFolderChooser : public RealDisplayChoices,
                             public ::testing::WithParamInterface<ChooserCase> {};

TEST_P(CaptureFolderChooser, AMissingFolderIsCreatedOnlyAfterTheUserSaysYes) {
    const ChooserCase& c = GetParam();
    if (!std::filesystem::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";
    // The chooser keeps its history in the user's settings: the test's own, not the user's.
    static const TempFolder settingsHome("tovi-chooser-settings");
    setenv("XDG_CONFIG_HOME", settingsHome.path().c_str(), 1);
    TempFolder root("tovi-chooser");
    const std::filesystem::path typed =
        c.exists ? root.path() / "grabs" : root.path() / "grabs" / "night";
    if (c.exists) std::filesystem::create_directories(typed);
    const std::string before = root / "old";
    CaptSetup->FName->Text = before;
    form->CaptPrefixName = "old";
    // The real boxes, as a person sees them.
    const MessageBoxHandler scripted = SetMessageBoxHandler(ShowQtMessageBox);

    std::mutex mutex;
    std::string failed; // the step the person could not do
    std::thread person([&] {
        const auto step = [&](const std::string& what, bool ok) {
            if (ok) return true;
            std::lock_guard lock(mutex);
            failed = what;
            return false;
        };
        step("type the folder into the chooser",
             TypeInto("Select Directory", typed.string(), c.choose)) &&
            (!c.question || step("answer the question", TypeInto("Confirm", "", c.question))) &&
            (!c.taken ||
             step("give the prefix", TypeInto("Specify now the prefix", "band", "Return")));
    });
    // Should the person get stuck, the dialogs left open are closed, so that the test ends.
    QTimer rescue;
    std::vector<std::string> leftOpen;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        {
            std::lock_guard lock(mutex);
            if (failed.empty()) return;
        }
        if (QWidget* open = QApplication::activeModalWidget()) {
            SaveGrab(GrabScreen(), TOVI_BUILD_DIR, "chooser-left-open");
            leftOpen.push_back(open->metaObject()->className());
        }
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            input->setTextValue("rescued");
            input->accept();
        } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    rescue.start(200);
    CaptSetup->ChgPrefix->Click();
    rescue.stop();
    person.join();
    SetMessageBoxHandler(scripted);

    EXPECT_EQ(failed, "") << "the person could not " << failed;
    EXPECT_EQ(leftOpen, std::vector<std::string>()) << "the dialogs left open";
    EXPECT_EQ(std::filesystem::is_directory(typed), c.exists || c.taken);
    if (c.taken) {
        EXPECT_EQ(CaptSetup->FName->Text(), typed.string() + "/band");
        EXPECT_EQ(form->CaptPrefixName, "band");
    } else {
        EXPECT_FALSE(std::filesystem::exists(root / "grabs")) << "a refusal creates nothing";
        EXPECT_EQ(CaptSetup->FName->Text(), before);
        EXPECT_EQ(form->CaptPrefixName, "old");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Typed, CaptureFolderChooser,
    ::testing::Values(ChooserCase{"an existing folder, taken without a question", true, "Return",
                                  nullptr, true},
                      ChooserCase{"a missing folder, the Choose button, Yes: created", false,
                                  "alt+c", "Return", true},
                      ChooserCase{"a missing folder, Enter, No: nothing created", false, "Return",
                                  "Escape", false}));

} // namespace
