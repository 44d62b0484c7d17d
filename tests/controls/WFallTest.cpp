/*
 * Checks the trace area. It shows its background colour when it has no picture, or the form when
 * it is transparent. Fill draws a picture either scaled to the control or copied one to one.
 * Pointer traffic reaches its handlers only as moves inside it.
 */
#include "WFall.h"

#include "ControlsTestUtil.h"
#include "FormFixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <string>
#include <vector>

namespace {

// The picture is twice the control's width: left half red, right half blue, and its last ten rows
// lime. A stretch therefore halves x, while a one-to-one copy shows only red.
class TraceArea : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        wf = Place<TWFall>(0, 0, 1024, 550);
        wf->BackColor = 7618580;
        picture.SetSize(2048, 600);
        picture.Canvas->Brush->Color = clRed;
        picture.Canvas->FillRect(Rect(0, 0, 1024, 600));
        picture.Canvas->Brush->Color = clBlue;
        picture.Canvas->FillRect(Rect(1024, 0, 2048, 600));
        picture.Canvas->Brush->Color = clLime;
        picture.Canvas->FillRect(Rect(0, 590, 2048, 600)); // the last ten rows
    }
    TWFall* wf = nullptr;
    TBitmap picture;
};

TEST_F(TraceArea, WithoutAPictureItShowsItsBackground) {
    form->Repaint();
    EXPECT_EQ(ColoursIn(Surface(), Rect(0, 0, 1024, 550)), std::set<TColor>{7618580});
    wf->Transparent = true;
    form->Repaint();
    EXPECT_EQ(At(500, 300), clWhite) << "transparent: the form shows";
}

TEST_F(TraceArea, AStretchedPictureIsScaledToTheWholeControl) {
    wf->Fill(&picture);
    EXPECT_EQ(At(0, 0), clRed);
    EXPECT_EQ(At(511, 300), clRed);
    // Stretched, picture column 1024 (where blue begins) lands at control x 512. The 600 rows
    // squeeze into 550, so the lime rows 590 to 599 reach the bottom row 549.
    EXPECT_EQ(At(512, 300), clBlue);
    EXPECT_EQ(At(1023, 540), clBlue);
    EXPECT_EQ(At(1023, 549), clLime) << "the picture's last rows reach the bottom";
    EXPECT_EQ(At(1024, 300), ColorToRGB(clBtnFace)) << "nothing beyond the control";
}

TEST_F(TraceArea, AnUnstretchedPictureIsCopiedOneToOne) {
    wf->Stretch = false;
    wf->Fill(&picture);
    EXPECT_EQ(At(1023, 300), clRed);
    // Unscaled, control rows 0 to 549 show picture rows 0 to 549, and lime begins only at row 590.
    EXPECT_EQ(At(1023, 549), clRed) << "the lime rows lie below the control";
    EXPECT_EQ(At(1024, 300), ColorToRGB(clBtnFace));
}

TEST_F(TraceArea, DetachingDrawsNothingUntilTheNextPaint) {
    wf->Fill(&picture);
    wf->Fill(nullptr);
    // Fill(nullptr) paints nothing by itself: the old picture stays until the next paint brings
    // the background back.
    EXPECT_EQ(At(100, 100), clRed);
    wf->Repaint();
    EXPECT_EQ(At(100, 100), TColor(7618580));
}

TEST_F(TraceArea, ThePointerComingAndGoingFiresNoEnterOrLeave) {
    std::vector<std::string> events;
    wf->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    wf->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    wf->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    // In over the trace area, out over the form beside it, in again, and out of the window.
    controls_test::Move(*wf, 100, 100, Qt::NoButton);
    // (1100, 600) lies outside the 1024 × 550 control, and no move is reported for it. Neither it
    // nor the Leave sent to the form's widget fires enter or leave.
    controls_test::Move(*wf, 1100, 600, Qt::NoButton);
    controls_test::Move(*wf, 200, 50, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->Widget(), &leave);
    EXPECT_EQ(events, (std::vector<std::string>{"move 100,100", "move 200,50"}));
}

} // namespace
