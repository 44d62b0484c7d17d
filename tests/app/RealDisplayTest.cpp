// The windows on a real display, as a user sees them: the xcb platform on an Xvfb of the test's
// own, the pointer moved by the X server and the windows read back from the screen, never from
// a control's own surface. Leaves its screen grabs in the build folder (real-display-*.png).

#include "support/RealDisplay.h"
#include "support/MainWindowFixture.h"

#include "LineTimes.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The whole screen as the X server holds it.
QImage GrabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

void SaveGrab(const QImage& screen, const std::string& name) {
    screen.save(
        QString::fromStdString(std::string(TOVI_BUILD_DIR) + "/real-display-" + name + ".png"));
}

// Serves the event loop until found gives a value for what the screen shows, for at most 5 s.
template <class T>
std::optional<T> WaitForScreen(const std::function<std::optional<T>(const QImage&)>& found) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (true) {
        Application->ProcessMessages();
        if (auto value = found(GrabScreen())) return value;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// Where a form's client area begins on the screen, by the window system's own account.
QPoint ClientOrigin(TForm& form) {
    return form.Widget()->mapToGlobal(QPoint(0, form.ClientTopInWidget()));
}

class RealDisplay : public MainWindowFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_REAL_DISPLAY();
        MainWindowFixture::SetUp();
        Make();
        // Side by side, so that neither covers the other.
        FSpectrum->SetBounds(0, 0, FSpectrum->Width, FSpectrum->Height);
        form->SetBounds(FSpectrum->Width + 40, 0, form->Width, form->Height);
        Application->ProcessMessages();
    }

    // Forms shown modally (the note on a missing settings file) answer at once, as boxes do.
    ModalScript modals;
};

// ---- the pointer read-out ----

struct ReadoutCase {
    char layout;
    int row, column; // of the waterfall picture
    std::string frequency;
};

TEST_F(RealDisplay, ThePointerOnATraceReadsThatTracesFrequencyLevelAndTime) {
    const ReadoutCase cases[] = {
        // Layout "H": frequency upward, DisplayStart + (height - row - 1) x BinWidth.
        {'H', 200, 700, "    833.000"},
        {'H', 40, 1000, "    913.000"},
        // Layout "V": frequency to the right, the row is the line (and its time label).
        {'V', 120, 300, "    850.000"},
    };
    for (const ReadoutCase& c : cases) {
        SCOPED_TRACE(std::string("layout ") + c.layout + ", row " + std::to_string(c.row));
        form->HVStyle = c.layout;
        form->DisplayStart = 700;
        form->BinWidth = 0.5;
        form->VRulerBias = 0;
        form->HRulerBias = 0;
        form->FullScaleRef = 1e6;
        form->VFreq->StartVal = 700;
        form->VFreq->StopVal = 700 + form->GramHeight * 0.5;
        form->VFreq->Refresh();
        std::fill(form->PowerH.begin(), form->PowerH.end(), 0.0);
        std::fill(form->PowerV.begin(), form->PowerV.end(), 0.0);
        const int W = form->GramWidth, H = form->GramHeight;
        // The trace: one row of the picture at full scale, drawn in white on black. In layout
        // "H" a row is one frequency across all lines; in "V" it is one whole line.
        for (int x = 0; x < W; ++x) {
            if (c.layout == 'H')
                form->PowerH[size_t(W - 1 - x) * H + (H - 1 - c.row)] = 1e6;
            else
                form->PowerV[size_t(c.row) * W + x] = 1e6;
        }
        for (int k = 0; k < std::max(W, H); ++k) {
            const std::string label = "14:" + std::to_string(10 + k % 50) + ":00 PM";
            if (k < W) form->Waterfall.LineLabelsH[size_t(k)] = MakeLineLabel(label);
            if (k < H) form->Waterfall.LineLabelsV[size_t(k)] = MakeLineLabel(label);
        }
        {
            std::lock_guard lock(form->GramLock);
            TCanvas* gram = form->GramDC->Canvas;
            gram->Brush->Color = clBlack;
            gram->FillRect(Rect(0, 0, W, H));
            gram->Brush->Color = clWhite;
            gram->FillRect(Rect(0, c.row, W, c.row + 1));
        }
        form->FormPaint(form);

        // The user finds the trace on the screen and puts the pointer on it.
        const QPoint origin = ClientOrigin(*form);
        const int screenX = origin.x() + form->Gram->Left + c.column;
        const std::function<std::optional<int>(const QImage&)> traceRow =
            [&](const QImage& screen) -> std::optional<int> {
            const int top = origin.y() + form->Gram->Top;
            for (int y = top; y < top + H; ++y)
                if (screen.pixel(screenX, y) == 0xFFFFFFFF &&
                    screen.pixel(screenX, y - 1) != 0xFFFFFFFF)
                    return y;
            return std::nullopt;
        };
        const std::optional<int> screenY = WaitForScreen(traceRow);
        ASSERT_TRUE(screenY) << "the trace never showed on the screen";
        QCursor::setPos(screenX, *screenY);
        ASSERT_EQ(QCursor::pos(), QPoint(screenX, *screenY)) << "the X server moved the pointer";
        Application->ProcessMessages();
        Application->DoIdle();

        const int lineIndex = c.layout == 'H' ? W - 1 - c.column : c.row;
        const std::string time = c.layout == 'H'
                                     ? form->Waterfall.LineLabelsH[size_t(lineIndex)].data()
                                     : form->Waterfall.LineLabelsV[size_t(lineIndex)].data();
        ASSERT_TRUE(form->MFreq->Visible());
        EXPECT_EQ(form->MFreq->Caption(), c.frequency + " Hz   ( 0.0 dBFS) at " + time)
            << "the read-out must describe the point under the pointer";
        EXPECT_EQ(form->ReadoutPos[0], form->Gram->Left + c.column + 10);
        EXPECT_EQ(form->ReadoutPos[1], form->Gram->Top + c.row - 25);
        Application->ProcessMessages();
        SaveGrab(GrabScreen(), std::string("readout-") + c.layout + std::to_string(c.row));
    }
}

} // namespace
