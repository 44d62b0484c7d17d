#pragma once
// A form, shown offscreen, that hosts the control under test; tests read the form's surface
// (a window that does not show is not painted).

#include "Forms.h"
#include "platform/PixelTestUtil.h"

#include <gtest/gtest.h>

#include <memory>

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 1200, 700);
        form->Color = clWhite;
        form->Show();
    }
    template <class T> T* Place(int left, int top, int width, int height) {
        auto* c = new T(form.get());
        c->Parent = form.get();
        c->SetBounds(left, top, width, height);
        return c;
    }
    TColor At(int x, int y) { return PixelAt(form->Surface(), x, y); }
    const QImage& Surface() { return form->Surface(); }
    std::unique_ptr<TForm> form;
};
