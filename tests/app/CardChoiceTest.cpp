// The card choice as the dialog drives it, and what choosing a card does to the main window's
// caption and exclusive-mode setting; no window and no sound library.

#include "SelWasapiCardChoice.h"
#include "support/RecordingMainForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(CardChoice, ClickChoosesOkKeepsCancelRestores) {
    TSelWasapiCardChoice choice;
    // The choice as it stands before showing is device 4 at list position 1, and the loop maps
    // positions 0, 1 and 2 to devices 2, 4 and 7.
    choice.ChosenDevice = 4;
    choice.DeviceName = "card four";
    choice.ListPos = 1;
    for (int device : {2, 4, 7})
        ASSERT_TRUE(choice.AddListed(device));

    // Shown, another entry clicked, cancelled: as before the showing, list position included.
    choice.Remember();
    // Position 2 maps through the listed devices to device 7, while the name comes from the caller
    // and not from the map.
    choice.Select(2, "card seven");
    EXPECT_EQ(choice.ChosenDevice, 7);
    EXPECT_EQ(choice.DeviceName, "card seven");
    EXPECT_EQ(choice.ListPos, 2);
    // Restore brings back what Remember saved, because no Confirm came in between.
    choice.Restore();
    EXPECT_EQ(choice.ChosenDevice, 4);
    EXPECT_EQ(choice.DeviceName, "card four");
    EXPECT_EQ(choice.ListPos, 1);

    // Confirmed with OK: a later Cancel returns to the confirmed choice.
    choice.Select(0, "card two");
    // Confirm makes the current choice the one that Restore returns to.
    choice.Confirm();
    choice.Select(2, "card seven");
    choice.Restore();
    EXPECT_EQ(choice.ChosenDevice, 2);
    EXPECT_EQ(choice.DeviceName, "card two");
    EXPECT_EQ(choice.ListPos, 0);
}

TEST(CardChoice, NoSelectionKeepsTheChoice) {
    TSelWasapiCardChoice choice;
    choice.ChosenDevice = 5;
    choice.DeviceName = "kept";
    choice.ListPos = 3;
    ASSERT_TRUE(choice.AddListed(9));
    // With one device listed, only position 0 is valid, so -1, positions past the count, and 64
    // (one past the map's size) each leave all three fields untouched.
    for (int position : {-1, 1, 3, 64}) {
        choice.Select(position, "other");
        EXPECT_EQ(choice.ChosenDevice, 5) << position;
        EXPECT_EQ(choice.DeviceName, "kept");
        EXPECT_EQ(choice.ListPos, 3);
    }
}

TEST(CardChoice, MapHoldsSixtyFourDevices) {
    TSelWasapiCardChoice choice;
    // Devices 100 to 163 fill positions 0 to 63, so the 65th add is refused and the count stays at
    // 64.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(choice.AddListed(100 + i));
    EXPECT_FALSE(choice.AddListed(164));
    EXPECT_EQ(choice.ListedCount, 64);
    // The last position still maps, to 100 + 63 = 163.
    choice.Select(63, "last");
    EXPECT_EQ(choice.ChosenDevice, 163);
    // Clearing empties the map, so a later add is accepted again.
    choice.ClearListed();
    EXPECT_EQ(choice.ListedCount, 0);
    EXPECT_TRUE(choice.AddListed(1));
}

TEST(MainCaption, ShowsSourceSetAndRate) {
    struct Case {
        std::string device, set;
        double rate;
        std::string caption;
    };
    // A set name that starts with '*' is shown as "Last Used", a fractional rate is shown
    // unrounded, and an empty source still keeps the padding; CaptionText holds only the text up
    // to the device name.
    const Case cases[] = {
        {"Line In", "LastUsed", 48000,
         "Tovi V2 - build 056, Input Source = Line In         Settings Loaded = LastUsed     "
         "Sampling rate = 48000"},
        {"Line In", "*", 47999.5,
         "Tovi V2 - build 056, Input Source = Line In         Settings Loaded = Last Used     "
         "Sampling rate = 47999.5"},
        {"", "*defaults", 192000,
         "Tovi V2 - build 056, Input Source =          Settings Loaded = Last Used     "
         "Sampling rate = 192000"},
    };
    for (const Case& c : cases) {
        TRecordingMainForm form;
        form.CardChoice.DeviceName = c.device;
        form.SetName = c.set;
        // SampleRate is process-wide, so each case sets it and the test puts it back to 48000 for
        // the other tests.
        SampleRate = c.rate;
        form.ShowMainCaption();
        EXPECT_EQ(form.Caption, c.caption);
        EXPECT_EQ(form.CaptionText, "Tovi V2 - build 056, Input Source = " + c.device);
    }
    SampleRate = 48000;
}

TEST(MainCaption, VirtualDevicesLoseExclusiveMode) {
    struct Case {
        const char* name;
        bool shared;
    };
    // The expected results show "Virtual Audio Cable" and "CABLE Output" losing exclusive mode
    // while the lowercase "My virtual cable" keeps it.
    for (const Case c : {Case{"Virtual Audio Cable", true}, Case{"CABLE Output", true},
                         Case{"My virtual cable", false}, Case{"Line In", false}}) {
        SCOPED_TRACE(c.name);
        TRecordingMainForm form;
        // Exclusive mode starts on, so a switch to shared shows both in the flag and in the one
        // recorded menu call.
        form.ExclAudio = true;
        form.CardChoice.DeviceName = c.name;
        form.SharedModeForVirtualDevice();
        EXPECT_EQ(form.ExclAudio, !c.shared);
        if (c.shared)
            EXPECT_THAT(form.Calls(), ElementsAre("CheckExclAudioItem false"));
        else
            EXPECT_THAT(form.Calls(), IsEmpty());
    }
}

} // namespace
