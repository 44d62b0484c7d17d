// Every text of every window, read back from a real display (xcb on an Xvfb of the test's own)
// under the fonts the set-up installs: each text whole and clear of its control's edge, none
// running into another text or over another control. Each text is found on the screen as what
// changes when it is taken away. Also what the capture LED and the spectrum window's ruler show
// after the changes that set them. Leaves its grabs in the build folder (real-display-text-*.png).

#include "support/GridLabels.h"
#include "support/MainWindowFixture.h"
#include "support/RealDisplay.h"
#include "support/ScreenGrabs.h"
#include "support/TextContrast.h"
#include "support/WindowFrames.h"

#include "AdvanceBar.h"
#include "AutoLed.h"
#include "BitmapSlider.h"
#include "Buttons.h"
#include "ExtCtrls.h"
#include "FreeButton.h"
#include "Ggauge.h"
#include "LineTimes.h"
#include "Modes.h"
#include "Peak.h"
#include "Ranges.h"
#include "RulerScale.h"
#include "Speeds.h"
#include "StdCtrls.h"
#include "VexButt.h"
#include "VrMatrix.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <map>
#include <sstream>

namespace {

using namespace screen_grabs;

// A text that a control shows, and how to take it away and give it back.
struct ShownText {
    std::string name;
    TControl* control = nullptr;
    std::string text;
    QFont font;
    std::function<void(const std::string&)> set;
    // Written on a face with a frame (a button, a gauge): it keeps clear of the frame.
    bool framed = false;
    QRect ink; // where it shows on the screen
};

// What a window shows: its texts, the controls no text may run into, its multi-line texts.
struct WindowContent {
    std::vector<ShownText> texts;
    std::vector<TControl*> bodies;
    std::vector<TMemo*> memos;
};

template <class C> std::function<void(const std::string&)> CaptionSetter(C* c) {
    return [c](const std::string& s) { c->Caption = s; };
}

// Controls with a body of their own (a frame, a face, a picture) that no other control's text
// may cover; the rest (labels, panels, boxes, paint areas) lie under or around texts.
bool HasBody(TControl* c) {
    return dynamic_cast<TEdit*>(c) || dynamic_cast<TMemo*>(c) || dynamic_cast<TListBox*>(c) ||
           dynamic_cast<TComboBox*>(c) || dynamic_cast<TButton*>(c) ||
           dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c) ||
           dynamic_cast<TVexButt*>(c) || dynamic_cast<TFreeButton*>(c) ||
           dynamic_cast<TSpeedButton*>(c) || dynamic_cast<Tgradgauge*>(c) ||
           dynamic_cast<TAutoLed*>(c) || dynamic_cast<TVrMatrix*>(c) || dynamic_cast<TShape*>(c) ||
           dynamic_cast<TRulerControl*>(c) || dynamic_cast<TBitmapSlider*>(c) ||
           dynamic_cast<TAdvanceBar*>(c);
}

// The texts and bodies of the visible controls on a window, and on its panels and boxes.
void Collect(TWinControl& parent, const std::string& form, WindowContent& content) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (!c->Visible()) continue;
        if (HasBody(c)) content.bodies.push_back(c);
        const auto found = [&](const std::string& text, const QFont& font,
                               std::function<void(const std::string&)> set, bool framed) {
            if (!text.empty())
                content.texts.push_back(
                    {form + " \"" + text + "\"", c, text, font, std::move(set), framed, {}});
        };
        if (auto* l = dynamic_cast<TLabel*>(c); l && !l->Transparent())
            // On a ground of its own: its glyphs alone go when they take the ground's colour.
            found(
                l->Caption(), l->Font->ToQFont(),
                [l, colour = l->Font->Color()](const std::string& s) {
                    l->Font->Color = s.empty() ? l->Color() : colour;
                },
                false);
        else if (auto* l = dynamic_cast<TLabel*>(c))
            found(l->Caption(), l->Font->ToQFont(), CaptionSetter(l), false);
        else if (auto* b = dynamic_cast<TButton*>(c))
            found(b->Caption(), b->Widget()->font(), CaptionSetter(b), true);
        else if (auto* b = dynamic_cast<TCheckBox*>(c))
            found(b->Caption(), b->Box()->font(), CaptionSetter(b), false);
        else if (auto* b = dynamic_cast<TRadioButton*>(c))
            found(b->Caption(), b->Button()->font(), CaptionSetter(b), false);
        else if (auto* b = dynamic_cast<TGroupBox*>(c))
            found(b->Caption(), b->Font->ToQFont(), CaptionSetter(b), false);
        else if (auto* b = dynamic_cast<TVexButt*>(c))
            found(b->Caption(), b->CaptionFont().ToQFont(), CaptionSetter(b), true);
        else if (auto* b = dynamic_cast<TFreeButton*>(c))
            found(b->Caption(), b->Font()->ToQFont(), CaptionSetter(b), true);
        else if (auto* b = dynamic_cast<TSpeedButton*>(c))
            found(b->Caption(), b->Font->ToQFont(), CaptionSetter(b), true);
        else if (auto* g = dynamic_cast<Tgradgauge*>(c))
            found(
                g->Caption(), g->Font->ToQFont(),
                [g](const std::string& s) {
                    // The gauge writes its value while it follows it.
                    g->Autocaption = false;
                    g->Caption = s;
                    if (!s.empty()) g->Autocaption = true;
                },
                true);
        else if (auto* m = dynamic_cast<TMemo*>(c); m && m->Lines->Count() > 0)
            content.memos.push_back(m);
        if (auto* w = dynamic_cast<TWinControl*>(c)) Collect(*w, form, content);
    }
}

// The bounding box of the pixels that differ between two pictures of the same place.
QRect Difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
    return box;
}

// A grab of a window where the X server has it, taken while the window stayed there (a window
// manager on a busy machine may still move a window it has framed), and that place.
struct WindowGrab {
    QImage picture;
    QPoint at;
    bool operator==(const WindowGrab&) const = default;
};

WindowGrab GrabWindow(const TForm& form) {
    const QSize size = form.Widget()->size();
    WindowGrab grab;
    ServeUntil([&] {
        grab.at = InsideOnServer(form);
        grab.picture = GrabScreen(QRect(grab.at, size));
        return InsideOnServer(form) == grab.at;
    });
    return grab;
}

// Where each text shows on the screen: what changes when it is taken away.
void FindInk(const TForm& form, std::vector<ShownText>& texts) {
    // Two grabs in a row alike.
    const auto settled = [&] {
        WindowGrab last = GrabWindow(form);
        ServeUntil([&] {
            WindowGrab now = GrabWindow(form);
            const bool same = now == last;
            last = std::move(now);
            return same;
        });
        return last;
    };
    // Waits until the screen has taken the change (a text that shows nothing never changes
    // it), then until it has settled.
    const auto changedFrom = [&](const WindowGrab& before) {
        ServeUntil([&] { return !(GrabWindow(form) == before); });
        return settled();
    };
    for (ShownText& t : texts)
        for (int look = 0;; ++look) {
            const WindowGrab with = settled();
            t.set("");
            const WindowGrab without = changedFrom(with);
            t.set(t.text);
            changedFrom(without);
            const QRect box = Difference(with.picture, without.picture);
            // A window moved, or covered and uncovered, between the two grabs (no text changes
            // a window wholly) is looked at again.
            const bool disturbed = with.at != without.at || box == with.picture.rect();
            if (disturbed && look < 5) continue;
            t.ink = box.isNull() ? box : box.translated(with.at);
            break;
        }
}

// The glyphs of the text when nothing cuts them, written alone in its font, relative to the
// point it is written from (a glyph may reach left of it, as the hook of a J does).
QRect WholeInk(const ShownText& t) {
    std::string text = t.text;
    std::erase(text, '&');
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(t.font);
    constexpr int Margin = 20;
    QImage alone(metrics.horizontalAdvance(s) + 2 * Margin, metrics.height() + 2 * Margin,
                 QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter p(&alone);
        p.setFont(t.font);
        p.setPen(Qt::black);
        p.drawText(Margin, Margin + metrics.ascent(), s);
    }
    QImage blank(alone.size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    return Difference(alone, blank).translated(-Margin, -Margin - metrics.ascent());
}

bool IsWithin(const TControl* c, const TControl* ancestor) {
    for (; c; c = c->GetParent())
        if (c == ancestor) return true;
    return false;
}

int IndexIn(const TWinControl& parent, const TControl* c) {
    for (int i = 0; i < parent.ControlCount(); ++i)
        if (parent.Controls(i) == c) return i;
    return -1;
}

bool IsWindowed(const TControl* c) {
    return dynamic_cast<const TWinControl*>(c) != nullptr;
}

// Whether the text's control lies in a panel or box that covers the other control: a window
// lies over the graphic controls of its parent, and a later window over an earlier one.
bool Covers(const TControl* text, const TControl* body) {
    for (const TControl* above = text; above->GetParent(); above = above->GetParent())
        for (const TControl* below = body; below->GetParent(); below = below->GetParent()) {
            if (above->GetParent() != below->GetParent() || above == below) continue;
            if (IsWindowed(above) != IsWindowed(below)) return IsWindowed(above);
            const TWinControl& parent = *above->GetParent();
            return IndexIn(parent, above) > IndexIn(parent, below);
        }
    return false;
}

std::string Describe(const QRect& r) {
    std::ostringstream s;
    s << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return s.str();
}

// Two texts side by side nearer than this read as one.
constexpr int MinGap = 6;

// The faults a user would see: a text cut short, or on the frame of its button; two texts
// running together or over each other; a text over another control; a multi-line text that
// wraps or runs out of its box.
std::vector<std::string> Unreadable(const WindowContent& content) {
    std::vector<std::string> faults;
    const auto& texts = content.texts;
    for (const ShownText& t : texts) {
        const QRect whole = WholeInk(t);
        const QRect area = OnScreen(*t.control);
        if (t.ink.isNull()) {
            faults.push_back(t.name + " does not show");
            continue;
        }
        // What a glyph draws left of its place (the hook of a J) is cut at a label's left edge
        // on every desktop. Beyond that, measured and drawn glyphs may differ by a pixel, but not
        // where the text ends at its control's right or bottom edge: that is the end of a letter.
        const int overhang = t.ink.left() <= area.left() ? std::max(0, -whole.left()) : 0;
        const int lostWidth = whole.width() - overhang - t.ink.width();
        const int lostHeight = whole.height() - t.ink.height();
        const bool atEnd = t.ink.right() >= area.right() - 1;
        const bool atBottom = t.ink.bottom() >= area.bottom() - 1;
        if (lostWidth > 1 || lostHeight > 1 || (lostWidth > 0 && atEnd) ||
            (lostHeight > 0 && atBottom))
            faults.push_back(t.name + " is cut: " + Describe(t.ink) + " of " +
                             std::to_string(whole.width()) + "x" + std::to_string(whole.height()) +
                             " in " + Describe(area));
        else if (t.framed && !area.adjusted(2, 2, -2, -2).contains(t.ink))
            faults.push_back(t.name + " " + Describe(t.ink) + " lies on its frame " +
                             Describe(area));
        for (TControl* body : content.bodies)
            if (!IsWithin(t.control, body) && !Covers(t.control, body) &&
                t.ink.intersects(OnScreen(*body).adjusted(-1, -1, 1, 1)))
                faults.push_back(t.name + " " + Describe(t.ink) + " runs into a control at " +
                                 Describe(OnScreen(*body)));
    }
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const QRect a = texts[i].ink, b = texts[j].ink;
            if (a.isNull() || b.isNull()) continue;
            const bool sameRows = a.top() <= b.bottom() && b.top() <= a.bottom();
            if (!sameRows) continue;
            const int gap = std::max(b.left() - a.right(), a.left() - b.right()) - 1;
            if (gap < MinGap)
                faults.push_back(texts[i].name + " " + Describe(a) + " and " + texts[j].name + " " +
                                 Describe(b) + (gap < 0 ? " overlap" : " run together"));
        }
    for (TMemo* memo : content.memos) {
        QTextEdit* edit = memo->Editor();
        const QTextDocument* document = edit->document();
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            if (b.layout() && b.layout()->lineCount() > 1)
                faults.push_back("the line \"" + b.text().toStdString() + "\" wraps");
        if (document->size().height() > edit->viewport()->height())
            faults.push_back("the lines \"" + memo->Lines->Strings(0) + "\"... need " +
                             std::to_string(int(document->size().height())) + " of " +
                             std::to_string(edit->viewport()->height()) + " rows");
    }
    return faults;
}

class ReadableText : public MainWindowFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_REAL_DISPLAY();
        // A blinking text cursor would change the screen while a text is looked for.
        QApplication::setCursorFlashTime(0);
        MainWindowFixture::SetUp();
        Make();
        FSpectrum->SetBounds(0, 0, FSpectrum->Width, FSpectrum->Height);
        form->SetBounds(1130, 0, form->Width, form->Height);
        Application->ProcessMessages();
        // A window manager frames and places the windows in its own time.
        if (WindowManagerMissing().empty()) {
            ASSERT_TRUE(FramedAt(*FSpectrum, QPoint(0, 0)));
            ASSERT_TRUE(FramedAt(*form, QPoint(1130, 0)));
        }
    }

    // Checks every text of the window as it shows now; the grab is left as
    // real-display-text-<name>.png.
    void ExpectReadable(TForm& window, const std::string& name) {
        SCOPED_TRACE(name);
        WindowContent content;
        Collect(window, name, content);
        ASSERT_FALSE(content.texts.empty());
        // A window just shown may not have been painted on the screen yet: waits until the
        // screen shows the window mostly as it paints itself (not wholly: a view that draws all
        // the time, as the band view's, changes between the two).
        ServeUntil([&] {
            const QImage screen = GrabWindow(window).picture;
            const QImage painted = window.Picture().convertToFormat(QImage::Format_RGB32);
            if (screen.size() != painted.size()) return false;
            qint64 alike = 0;
            for (int y = 0; y < screen.height(); ++y)
                for (int x = 0; x < screen.width(); ++x)
                    alike += screen.pixel(x, y) == painted.pixel(x, y);
            return alike * 10 >= qint64(screen.width()) * screen.height() * 9;
        });
        FindInk(window, content.texts);
        SaveGrab(SettledScreen(WindowOnScreen(window)), TOVI_BUILD_DIR, "text-" + name);
        for (const std::string& fault : Unreadable(content))
            ADD_FAILURE() << fault;
    }

    ModalScript modals;
};

TEST_F(ReadableText, TheDialogs) {
    struct State {
        TForm* dialog;
        const char* name;
        std::function<void()> prepare, undo;
    };
    const auto nothing = [] {};
    const State states[] = {
        {CalibDlg, "calibration", nothing, nothing},
        {CaptSetup, "capture-setup", nothing, nothing},
        {CaptSetup, "capture-setup-capturing",
         // The status as the show writes it while capturing.
         [this] { form->Capturing = true; }, [this] { form->Capturing = false; }},
        {FileLogSetupDlg, "file-log", nothing, nothing},
        {FTPForm, "ftp", nothing, nothing},
        {FTPForm, "ftp-enabled",
         [] {
             FTPForm->ActivateClick(FTPForm->Activate);
             ASSERT_EQ(FTPForm->Activate->Caption(), "Disable upload");
         },
         [] { FTPForm->ActivateClick(FTPForm->Activate); }},
        {AboutBox, "about", nothing, nothing},
        {MsgForm, "message", nothing, nothing},
        {SelWasapiCardForm, "sound-card", nothing, nothing},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        state.prepare();
        state.dialog->Show();
        Application->ProcessMessages();
        // A window manager maps a window shown again in its own time.
        if (WindowManagerMissing().empty()) {
            ASSERT_TRUE(ShownOnScreen(*state.dialog));
        }
        ExpectReadable(*state.dialog, state.name);
        state.undo();
        state.dialog->Hide();
        Application->ProcessMessages();
        // The next state may show the same dialog again.
        if (WindowManagerMissing().empty()) {
            ASSERT_TRUE(LetGoOnScreen(*state.dialog));
        }
    }
}

// The widest of the texts, as the label's font writes them.
std::string Widest(const TLabel& label, const std::vector<std::string>& texts) {
    const QFontMetrics metrics(label.Font->ToQFont());
    return *std::max_element(texts.begin(), texts.end(), [&](const auto& a, const auto& b) {
        return metrics.horizontalAdvance(QString::fromStdString(a)) <
               metrics.horizontalAdvance(QString::fromStdString(b));
    });
}

TEST_F(ReadableText, TheMainWindow) {
    ExpectReadable(*form, "main");
}

// The read-outs with the longest texts they take while a grabber runs.
TEST_F(ReadableText, TheMainWindowWithItsLongestReadouts) {
    modals.Then([](TForm&) {
        CaptSetup->Intv->Text = "99999";
        CaptSetup->OKBtn->Click();
    });
    form->CapSetupClick(form);
    ASSERT_EQ(form->LCaptint->Caption(), "Capture interval 99999 seconds");
    form->CaptLedClick(form);
    form->GSOffClick(form);
    form->CallLoc->Caption = "PA0XYZ JO22AB";

    std::vector<std::string> modes, bins;
    for (const TModeRow& row : ModeRows()) {
        bins.push_back(BinSizeLabel(row.SRate, row.SpecSize));
        for (int speed = 0; speed < SpeedCount; ++speed)
            for (int priv : {0, 1})
                modes.push_back(row.Label + SpeedTextFor(speed, priv));
    }
    form->LMode->Caption = Widest(*form->LMode, modes);
    form->LFFTbin->Caption = Widest(*form->LFFTbin, bins);
    form->CFreq->Caption = CentreText(77500);
    form->PeakText = PeakReadout(80499.999, -160);
    form->TicksText = TicksReadout(3600);
    form->LinesDrawn++;
    // Two ticks, the first one starts the clock: 31 Dec 2026, 23:58:58.
    for (const WORD second : {57, 58}) {
        SetClock({.wYear = 2026,
                  .wMonth = 12,
                  .wDayOfWeek = 4,
                  .wDay = 31,
                  .wHour = 23,
                  .wMinute = 58,
                  .wSecond = second,
                  .wMilliseconds = 0});
        Tick();
    }
    ASSERT_EQ(form->LClock->Caption(), "11:58:58 PM ");
    // The pointer over the waterfall: its read-out beside the peak, with the line's time.
    for (auto& label : form->Waterfall.LineLabelsH)
        label = MakeLineLabel("11:58:58 PM");
    for (auto& label : form->Waterfall.LineLabelsV)
        label = MakeLineLabel("11:58:58 PM");
    form->DisplayStart = 80000;
    form->BinWidth = 1.07;
    form->FullScaleRef = 1e20;
    form->CursorSource = [this] { return TPoint{form->Gram->Left + 5, form->Gram->Top + 5}; };
    Application->DoIdle();
    form->CursorSource = nullptr;
    ASSERT_TRUE(form->MFreq->Visible());
    ExpectReadable(*form, "main-readouts");
}

TEST_F(ReadableText, TheMainWindowRecordingAndReplaying) {
    for (TControl* c : std::initializer_list<TControl*>{form->WavSave, form->LWavSave,
                                                        form->SaveSync, form->LSaveSync})
        c->Visible = false;
    for (TControl* c : std::initializer_list<TControl*>{
             form->BPauseResume, form->BStop, form->LPauseStop, form->LThrottle, form->BNormal,
             form->BFull, form->BReplay, form->LSamples})
        c->Visible = true;
    form->BPauseResume->Caption = "Resume";
    form->LSamples->Caption = "S=2147483647";
    ExpectReadable(*form, "main-wav");
}

TEST_F(ReadableText, TheMainWindowInBandViewWithItsChoices) {
    form->BandView1->Click();
    ASSERT_TRUE(form->BandView);
    form->PolyOnClick(form);
    form->SaveSettings("Grabber");
    form->LoadFrom->Click();
    ASSERT_TRUE(form->DelPanel->Visible());
    form->Avg->Click();
    ExpectReadable(*form, "main-band-view");
}

TEST_F(ReadableText, TheSpectrumWindow) {
    if (FSpectrum->Wait->Visible()) ExpectReadable(*FSpectrum, "spectrum-waiting");
    for (int i = 0; i < 1024; ++i)
        form->Waterfall.SpectrumLevels[size_t(i)] = 0;
    FSpectrum->UpdateSpectrum(1024, 0, 1000, 800.25);
    ExpectReadable(*FSpectrum, "spectrum");
    FSpectrum->BPause->Click();
    ExpectReadable(*FSpectrum, "spectrum-paused");
    FSpectrum->BPause->Click();
}

// The part of the screen that shows a control, once it is what the window holds for it (or
// nothing after the wait's bound), wherever the window is at each look. A control may reach
// past the window's inside (the spectrum ruler's last row does); what lies beyond is the
// frame's.
std::optional<QImage> ScreenShowing(const TForm& window, const TControl& control) {
    const std::function<QRect()> part = [&] { return OnScreen(control) & WindowOnScreen(window); };
    const auto painted = [&] {
        const QRect p = part();
        return window.Picture().copy(
            QRect(p.topLeft() - WindowOnScreen(window).topLeft(), p.size()));
    };
    const std::function<std::optional<QImage>(const QImage&)> shows =
        [&](const QImage& screen) -> std::optional<QImage> {
        if (screen == painted()) return screen;
        return std::nullopt;
    };
    return WaitForScreen(shows, part);
}

// The dB grid's lowest lines a few pixels apart, as the palette's mapping often puts them: on
// the screen every label shown is whole, none written over another.
TEST_F(ReadableText, TheSpectrumGridLabels) {
    for (int a = 0; a < 180; ++a)
        form->Waterfall.ScaleVal[size_t(a)] = {a - 180, std::min(200, int(2 + a * 0.7))};
    for (int i = 0; i < 1024; ++i)
        form->Waterfall.SpectrumLevels[size_t(i)] = 0;
    FSpectrum->UpdateSpectrum(1024, 0, 1000, 800.25);
    const std::optional<QImage> shown = ScreenShowing(*FSpectrum, *FSpectrum->WF);
    ASSERT_TRUE(shown) << "the screen shows the trace as the window paints it";
    SaveGrab(SettledScreen(WindowOnScreen(*FSpectrum)), TOVI_BUILD_DIR, "text-spectrum-grid");
    const auto lines = TFSpectrum::GridLines(form->Waterfall.ScaleVal, FSpectrum->GridHeight());
    ASSERT_GT(lines.size(), 10u);
    ASSERT_GT(lines.back().y, 45) << "no label under the buttons and read-outs at the top";
    const TGridLabelsSeen seen = SeeGridLabels(*shown, lines, *FSpectrum->Drawing()->Canvas->Font,
                                               ColorToQRgb(TColor(12713983)));
    EXPECT_GT(seen.whole, 3);
    EXPECT_LT(seen.whole, int(lines.size())) << "the crowded lines leave labels out";
    EXPECT_EQ(seen.stray, 0) << "no label shows in part, under or over another";
}

// ---- the replay speed buttons ----

// A speed button on the screen, with its caption and without it (what differs is the caption's
// ink).
struct ButtonOnScreen {
    QImage with, without;
    bool Ink(int x, int y) const { return with.pixel(x, y) != without.pixel(x, y); }
    int InkCount() const {
        int n = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                n += Ink(x, y);
        return n;
    }
    // The lowest contrast of a pixel of the caption against the face under it.
    double WorstContrast() const {
        double worst = 21;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (Ink(x, y))
                    worst = std::min(worst, ContrastRatio(with.pixel(x, y), without.pixel(x, y)));
        return worst;
    }
    // How much lighter the top and left edges are than the bottom and right ones: above 0
    // raised, below 0 sunken.
    double EdgeLight() const {
        double topLeft = 0, bottomRight = 0;
        const int w = without.width(), h = without.height();
        for (int x = 0; x < w; ++x) {
            topLeft += RelativeLuminance(without.pixel(x, 0));
            bottomRight += RelativeLuminance(without.pixel(x, h - 1));
        }
        for (int y = 0; y < h; ++y) {
            topLeft += RelativeLuminance(without.pixel(0, y));
            bottomRight += RelativeLuminance(without.pixel(w - 1, y));
        }
        return (topLeft - bottomRight) / (w + h);
    }
};

std::optional<ButtonOnScreen> LookAt(const TForm& window, TSpeedButton& button) {
    const std::string caption = button.Caption;
    const std::optional<QImage> with = ScreenShowing(window, button);
    button.Caption = "";
    const std::optional<QImage> without = ScreenShowing(window, button);
    button.Caption = caption;
    if (!with || !without || with->size() != without->size()) return std::nullopt;
    return ButtonOnScreen{*with, *without};
}

// The throttle's buttons while a file is replayed, on the dark bar above the waterfall: each
// caption reads on its face, and the button that is down looks other than when it is up:
// sunken, where an up one is raised, and with another face.
TEST_F(ReadableText, TheReplaySpeedButtonsReadAndShowWhichIsDown) {
    for (TControl* c : std::initializer_list<TControl*>{form->LThrottle, form->BNormal, form->BFull,
                                                        form->BReplay})
        c->Visible = true;
    std::map<TSpeedButton*, std::map<bool, ButtonOnScreen>> looks; // by whether it is down
    for (const bool fullDown : {false, true}) {
        if (fullDown)
            form->BFullClick(form->BFull);
        else
            form->BNormalClick(form->BNormal);
        ASSERT_EQ(bool(form->BFull->Down), fullDown);
        ASSERT_EQ(bool(form->BNormal->Down), !fullDown);
        SaveGrab(SettledScreen(WindowOnScreen(*form)), TOVI_BUILD_DIR,
                 fullDown ? "speed-buttons-full" : "speed-buttons-normal");
        for (TSpeedButton* b : {form->BNormal, form->BFull, form->BReplay}) {
            SCOPED_TRACE(b->Caption() + (b->Down() ? " (down)" : " (up)"));
            const std::optional<ButtonOnScreen> look = LookAt(*form, *b);
            ASSERT_TRUE(look) << "the screen shows the button as the window paints it";
            EXPECT_GT(look->InkCount(), 20) << "the caption shows";
            EXPECT_GE(look->WorstContrast(), ReadableContrast);
            if (b->Down())
                EXPECT_LT(look->EdgeLight(), 0) << "sunken";
            else
                EXPECT_GT(look->EdgeLight(), 0) << "raised";
            looks[b][b->Down()] = *look;
        }
    }
    form->BNormalClick(form->BNormal);
    for (TSpeedButton* b : {form->BNormal, form->BFull}) {
        SCOPED_TRACE(b->Caption());
        const ButtonOnScreen &up = looks[b][false], &down = looks[b][true];
        // The face: away from the edges and from the caption in either state.
        int face = 0, differs = 0;
        for (int y = 3; y < up.with.height() - 3; ++y)
            for (int x = 3; x < up.with.width() - 3; ++x) {
                if (up.Ink(x, y) || down.Ink(x, y)) continue;
                ++face;
                differs += up.without.pixel(x, y) != down.without.pixel(x, y);
            }
        ASSERT_GT(face, 100);
        EXPECT_GT(differs * 4, face) << "the face of the down button is not that of the up one";
    }
}

// ---- what the window says ----

// The part of the screen that shows a control is what the window holds for it.
void ExpectScreenShows(const TForm& window, const TControl& control) {
    EXPECT_TRUE(ScreenShowing(window, control))
        << "the screen shows the control as the window paints it";
}

// The auto-start box of the capture setup switches capturing on at once: the LED and its
// label say so on the screen, and a click on the LED switches it off again.
TEST_F(ReadableText, TheCaptureLedShowsWhatTheAutoStartBoxSwitched) {
    form->CaptSet = true;
    form->CaptStart->Enabled = true;
    form->LCapt->Enabled = true;
    modals.Then([](TForm&) {
        CaptSetup->AutoStart->Checked = true;
        CaptSetup->OKBtn->Click();
    });
    form->CapSetupClick(form);
    ASSERT_TRUE(form->Capturing);
    // The disc's colour once the screen shows it (or what it shows after the wait's bound),
    // wherever the window is at each look.
    const std::function<QRect()> disc = [&] {
        return QRect(OnScreen(*form->CaptLed).center(), QSize(1, 1));
    };
    const auto ledOnScreen = [&](QRgb colour) {
        const std::function<std::optional<QRgb>(const QImage&)> shown =
            [&](const QImage& screen) -> std::optional<QRgb> {
            if ((screen.pixel(0, 0) & 0xFFFFFF) == (colour & 0xFFFFFF)) return colour;
            return std::nullopt;
        };
        return WaitForScreen(shown, disc).value_or(GrabScreen(disc()).pixel(0, 0));
    };
    EXPECT_EQ(ledOnScreen(0x00FF00u) & 0xFFFFFF, 0x00FF00u) << "lime: capturing";
    EXPECT_EQ(form->LCapt->Caption(), "Capture ON");
    ExpectScreenShows(*form, *form->LCapt);
    SaveGrab(SettledScreen(WindowOnScreen(*form)), TOVI_BUILD_DIR, "text-capture-on");

    form->CaptLed->Click();
    EXPECT_FALSE(form->Capturing);
    EXPECT_EQ(ledOnScreen(ColorToQRgb(TColor(14603982))) & 0xFFFFFF,
              ColorToQRgb(TColor(14603982)) & 0xFFFFFF)
        << "off";
    EXPECT_EQ(form->LCapt->Caption(), "Capture OFF");
    ExpectScreenShows(*form, *form->LCapt);
}

// An offset of +10 Hz: the spectrum window's ruler reads as the main ruler does, 10 Hz up.
TEST_F(ReadableText, TheSpectrumRulerShowsTheCalibrationOffset) {
    form->VFreq->StartVal = 800;
    form->VFreq->StopVal = 840;
    form->VFreq->Refresh();
    FSpectrum->ResizeSpectrum(form->GramHeight, 800, 840);
    modals.Then([](TForm&) {
        CalibDlg->FOffset->Text = "10";
        CalibDlg->OKBtn->Click();
    });
    form->Calib->Click();
    ASSERT_EQ(form->VFreq->Bias(), 10);
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StartVal(), float(form->VFreq->StartVal() + 10));
    EXPECT_FLOAT_EQ(FSpectrum->HSC->StopVal(), float(form->VFreq->StopVal() + 10));
    ExpectScreenShows(*FSpectrum, *FSpectrum->HSC);
    SaveGrab(SettledScreen(WindowOnScreen(*FSpectrum)), TOVI_BUILD_DIR, "text-spectrum-offset");
}

} // namespace
