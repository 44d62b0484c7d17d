#pragma once
// The spectrum window: the newest waterfall line as a trace over a dB grid, the peak frequency
// in two read-outs and the frequency under the mouse. It is the first form made, so the
// application's main form; closing it only minimises it. It can save a picture of itself as a
// GIF file.

#include "Dialogs.h"
#include "DrLabel.h"
#include "Forms.h"
#include "LevelMapping.h"
#include "VexButt.h"
#include "VexScale.h"
#include "VrMatrix.h"
#include "WFall.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFSpectrum : public TForm {
public:
    explicit TFSpectrum(TComponent* AOwner);

    TWFall* WF;
    TDRLabel* Wait;
    TVexButt* BPause;
    TVexButt* BGrab;
    VexHScale* HSC;
    TVrMatrix* PK;
    TVrMatrix* RPK;
    TSaveDialog* SpSave;

    // A new trace from the newest line: point count, the ruler's start and stop, the peak.
    void UpdateSpectrum(int n, float start, float stop, double peak);
    // A new point count and span.
    void ResizeSpectrum(int n, float start, float stop);
    // The span of the main window's ruler in use, shown on the ruler under the trace with the
    // calibration offset that ruler adds to its labels.
    void ShowSpan(float start, float stop);

    void BPauseClick(TObject* Sender);
    void BGrabClick(TObject* Sender);

    // The picture everything is drawn into, shown through WF.
    TBitmap* Drawing() const { return drawing_.get(); }
    bool Paused() const { return paused_; }
    // The height the dB grid is laid out for, taken at the first rendering (0 before).
    int GridHeight() const { return gridHeight_; }

    // The row of the trace for a palette index (0 to 255) in a picture `height` rows high.
    static int TraceY(int level, int height);
    // The rows of the dB grid for `height` and the scale, with the value each row is labelled
    // with; none when no scale level of 2 or more lies on a 5 dB step.
    struct GridLine {
        int y;
        int dB;
    };
    static std::vector<GridLine> GridLines(const TScaleVal& scale, int height);

    // The area the picture of the window covers, as a window with a frame of this size would
    // be grabbed: (outer width - 12) x (outer height - 10) from 30 rows above the client area.
    static constexpr int FrameSide = 8, FrameTitle = 31, FrameBottom = 8;
    int OuterWidth() const { return ClientWidth + 2 * FrameSide; }
    int OuterHeight() const { return ClientHeight + FrameTitle + FrameBottom; }
    // The window's picture as the GIF file takes it: OuterWidth x OuterHeight, the client area
    // at (0, 30) cut to the grabbed area; what the platform does not draw offscreen (the title
    // bar and frame) is black.
    QImage CapturePicture() const;

    // The cursor position in the client area, from the platform unless a test says where the
    // mouse is.
    std::function<TPoint()> CursorSource;

private:
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormResize(TObject* Sender);
    void RenderSpectrum();
    void DrawCursorReadout(int x, int y);
    TPoint CursorInClient() const;

    bool firstUpdate_ = true;
    bool paused_ = false;
    int n_ = 0;
    TRect drawRect_{};
    std::vector<TPoint> points_;
    std::string folder_;
    std::unique_ptr<TBitmap> drawing_;
    std::string keptCaption_;
    float hscStart_ = 0, hscStop_ = 0;
    int gridHeight_ = 0;

    static constexpr int ReadoutWidth = 80, ReadoutHeight = 15;
    static constexpr int WaitLeft = 408;
};

extern TFSpectrum* FSpectrum;
