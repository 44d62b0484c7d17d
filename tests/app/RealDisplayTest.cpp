// The windows on a real display, as a user sees them: the xcb platform on an Xvfb of the test's
// own, the pointer moved by the X server and the windows read back from the screen, never from
// a control's own surface. Leaves its screen grabs in the build folder (real-display-*.png).

#include "support/RealDisplay.h"
#include "support/MainWindowFixture.h"
#include "support/ScreenGrabs.h"
#include "support/WaitBounds.h"
#include "support/WindowFrames.h"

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
using screen_grabs::ClientOrigin;
using screen_grabs::GrabScreen;
using screen_grabs::SettledScreen;

void SaveGrab(const QImage& screen, const std::string& name) {
    screen_grabs::SaveGrab(screen, TOVI_BUILD_DIR, name);
}

// Serves the event loop until found gives a value for what the screen shows, for at most 5 s
// (longer in a sanitizer build).
template <class T>
std::optional<T> WaitForScreen(const std::function<std::optional<T>(const QImage&)>& found) {
    const auto until = std::chrono::steady_clock::now() + Scaled(5s);
    while (true) {
        Application->ProcessMessages();
        if (auto value = found(GrabScreen())) return value;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

// The part of the screen that shows a control of a form.
QRect OnScreen(TForm& form, const TControl& control) {
    return QRect(ClientOrigin(form) + QPoint(control.GetLeft(), control.GetTop()),
                 QSize(control.GetWidth(), control.GetHeight()));
}

// How many pixels of two grabs differ within a part of the screen.
int Differences(const QImage& a, const QImage& b, const QRect& part) {
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// How many pixels within a part of the screen are not of the colour.
int Inked(const QImage& screen, const QRect& part, QRgb background) {
    int n = 0;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            n += screen.pixel(x, y) != background;
    return n;
}

class RealDisplay : public MainWindowFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_REAL_DISPLAY();
        MainWindowFixture::SetUp();
        Make();
        // Side by side, so that neither covers the other (the spectrum window is at most 1090
        // pixels wide).
        FSpectrum->SetBounds(0, 0, FSpectrum->Width, FSpectrum->Height);
        form->SetBounds(1130, 0, form->Width, form->Height);
        Application->ProcessMessages();
        // A window manager frames and places the windows in its own time.
        if (WindowManagerMissing().empty()) {
            ASSERT_TRUE(FramedAt(*FSpectrum, QPoint(0, 0)));
            ASSERT_TRUE(FramedAt(*form, QPoint(1130, 0)));
        }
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

        // The user sees the trace on the screen and puts the pointer on it. The window is
        // looked for where the X server has it, once Qt knows that place too (a window manager
        // on a busy machine may still move a window it has framed, and Qt hear of it late);
        // were it moved while the pointer went there, or Qt read from an earlier place, the
        // user points again.
        for (int look = 0; look < 5; ++look) {
            QPoint inside;
            const std::function<std::optional<QPoint>(const QImage&)> trace =
                [&](const QImage& screen) -> std::optional<QPoint> {
                inside = InsideOnServer(*form);
                if (inside != form->Widget()->mapToGlobal(QPoint(0, 0))) return std::nullopt;
                // Where the window paints the trace; the screen may still show it where the
                // window was painted before it was moved.
                const QPoint at = ClientOrigin(*form) +
                                  QPoint(form->Gram->Left + c.column, form->Gram->Top + c.row);
                if (screen.pixel(at) == 0xFFFFFFFF && screen.pixel(at - QPoint(0, 1)) != 0xFFFFFFFF)
                    return at;
                return std::nullopt;
            };
            const std::optional<QPoint> point = WaitForScreen(trace);
            ASSERT_TRUE(point) << "the trace never showed on the screen";
            QCursor::setPos(*point);
            ASSERT_EQ(QCursor::pos(), *point) << "the X server moved the pointer";
            Application->ProcessMessages();
            Application->DoIdle();
            if (InsideOnServer(*form) == inside &&
                form->Widget()->mapToGlobal(QPoint(0, 0)) == inside)
                break;
        }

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

// ---- what lies over a picture that repaints itself ----

// The controls shown over the spectrum window's trace area.
std::vector<std::pair<std::string, TControl*>> OverTheTrace() {
    return {{"Pause", FSpectrum->BPause},
            {"Capture", FSpectrum->BGrab},
            {"PK", FSpectrum->PK},
            {"RPK", FSpectrum->RPK},
            {"Waiting for the first FFT", FSpectrum->Wait}};
}

TEST_F(RealDisplay, TheSpectrumWindowKeepsItsButtonsAndReadoutsOverTheTrace) {
    TMainForm* main = MainWindow();
    QCursor::setPos(2390, 990); // away from the windows: no cursor read-out
    FSpectrum->ResizeSpectrum(1024, 0, 1000);
    SettledScreen();
    for (int a = 0; a < 180; ++a)
        main->Waterfall.ScaleVal[size_t(a)] = {a - 180, std::min(3 * a, 255)};
    if (FSpectrum->Wait->Visible()) {
        // Before the first line: the main window sets the view's span again (a height step,
        // a click on the waterfall), and the view's picture is made anew.
        FSpectrum->ResizeSpectrum(1024, 0, 1000);
        const QImage screen = SettledScreen();
        SaveGrab(screen, "spectrum-waiting");
        EXPECT_GT(Inked(screen, OnScreen(*FSpectrum, *FSpectrum->Wait), 0xFF14'4074), 200)
            << "\"Waiting for the first FFT\" is shown over the empty trace area";
    }
    for (int update = 0; update < 5; ++update) {
        for (int i = 0; i < 1024; ++i)
            main->Waterfall.SpectrumLevels[size_t(i)] = (i * 7 + update * 31) % 256;
        FSpectrum->UpdateSpectrum(1024, 0, 1000, 800.25 + update);
        Application->ProcessMessages();
    }
    const QImage shown = SettledScreen();
    SaveGrab(shown, "spectrum");

    // What the window shows after its updates is what it shows when painted whole.
    FSpectrum->Repaint();
    const QImage whole = SettledScreen();
    for (const auto& [name, control] : OverTheTrace()) {
        SCOPED_TRACE(name);
        const QRect part = OnScreen(*FSpectrum, *control);
        if (control == FSpectrum->Wait) {
            EXPECT_FALSE(control->Visible()) << "hidden once the first line came";
            continue;
        }
        ASSERT_TRUE(control->Visible());
        EXPECT_GT(Inked(whole, part, 0xFF14'4074), part.width() * part.height() / 10)
            << "the control is drawn there";
        EXPECT_EQ(Differences(shown, whole, part), 0) << "the control lies over the trace";
    }
    const QRect window(ClientOrigin(*FSpectrum), QSize(FSpectrum->Width, FSpectrum->Height));
    EXPECT_EQ(Differences(shown, whole, window), 0) << "nothing else differs either";
}

TEST_F(RealDisplay, TheUploadWaitStaysOverTheWaterfallAsLinesAndTheReadoutAreDrawn) {
    QCursor::setPos(2390, 990);
    form->FTPwait->Visible = true;
    Application->ProcessMessages();
    for (int line = 0; line < 3; ++line) {
        form->DrawWaterfallLine();
        Application->ProcessMessages();
    }
    // The pointer passes over the text: its read-out box comes and goes there.
    const QPoint origin = ClientOrigin(*form);
    for (const QPoint at : {QPoint(400, 290), QPoint(900, 450)}) {
        QCursor::setPos(origin + at);
        Application->ProcessMessages();
        Application->DoIdle();
    }
    QCursor::setPos(2390, 990);
    Application->DoIdle();
    const QImage shown = SettledScreen();
    SaveGrab(shown, "upload-wait");
    form->Repaint();
    const QImage whole = SettledScreen();
    const QRect part = OnScreen(*form, *form->FTPwait);
    EXPECT_GT(Inked(whole, part, ColorToQRgb(form->BackColor)), 200) << "the text is drawn there";
    EXPECT_EQ(Differences(shown, whole, part), 0)
        << "\"Waiting for the FTP upload to finish...\" lies over the waterfall";
}

} // namespace
