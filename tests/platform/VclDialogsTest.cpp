// The input box and the file and folder choosers: answered from a script, and without a
// screen answered at once with their defaults.

#include "Dialogs.h"
#include "QtDialogs.h"

#include "support/LambdaThread.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(InputQuery, OkGivesTheTextTypedAndCancelKeepsTheValue) {
    DialogScript script;
    script.Accept("Wine");
    script.Cancel();
    std::string name = "LastUsed";
    EXPECT_TRUE(InputQuery("Save Settings as...", "Please enter the name", name));
    EXPECT_EQ(name, "Wine");
    EXPECT_FALSE(InputQuery("Save Settings as...", "Please enter the name", name));
    EXPECT_EQ(name, "Wine");

    const auto asked = script.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, TDialogKind::Input);
    EXPECT_EQ(asked[0].caption, "Save Settings as...");
    EXPECT_EQ(asked[0].prompt, "Please enter the name");
    EXPECT_EQ(asked[0].value, "LastUsed") << "the box offers the value it was given";
    EXPECT_EQ(asked[1].value, "Wine");
    EXPECT_TRUE(asked[0].inMainThread);
}

TEST(InputQuery, AnUnansweredBoxTakesItsDefaultButtonOkWithTheValueUnchanged) {
    DialogScript script;
    std::string value = "30";
    EXPECT_TRUE(InputQuery("Tick interval", "Seconds", value));
    EXPECT_EQ(value, "30");
    EXPECT_EQ(InputBox("Tovi V2", "Rate", "48000"), "48000");
    EXPECT_EQ(script.Asked().size(), 2u);
}

TEST(InputBox, GivesTheTextOrTheDefaultWhenCancelled) {
    DialogScript script;
    script.Accept("96000");
    script.Cancel();
    EXPECT_EQ(InputBox("Tovi V2", "Rate", "48000"), "96000");
    EXPECT_EQ(InputBox("Tovi V2", "Rate", "48000"), "48000");
}

TEST(Dialogs, AskedFromAWorkerTheyAreShownByTheGuiThread) {
    DialogScript script;
    script.Accept("x");
    std::atomic<bool> done{false};
    std::string value;
    LambdaThread t([&](LambdaThread&) {
        std::string v = "start";
        InputQuery("c", "p", v);
        value = v;
        done = true;
    });
    t.Start();
    t.WaitFor(); // serves the hand-over meanwhile
    ASSERT_TRUE(done);
    EXPECT_EQ(value, "x");
    ASSERT_EQ(script.Asked().size(), 1u);
    EXPECT_TRUE(script.Asked()[0].inMainThread);
}

TEST(Dialogs, WithoutAScreenTheyAnswerAtOnceWithTheirDefaults) {
    // No script: the application's own dialogs, which see that nobody is there.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(HaveScreen());
    std::string value = "LastUsed";
    EXPECT_TRUE(InputQuery("Save Settings as...", "Name", value));
    EXPECT_EQ(value, "LastUsed");
    TOpenDialog open(nullptr);
    open.FileName = "kept.wav";
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "kept.wav");
    TSaveDialog save(nullptr);
    EXPECT_FALSE(save.Execute());
    std::string folder = "/tmp";
    EXPECT_FALSE(SelectDirectory(folder, TSelectDirOpts() << sdAllowCreate, 0));
    EXPECT_EQ(folder, "/tmp");
}

TEST(FileDialogs, ExecuteAsksWithTheDialogsSettingsAndTakesTheAnswer) {
    DialogScript script;
    TSaveDialog dialog(nullptr);
    dialog.Title = "Specify Filename";
    dialog.FileName = "Spectrum";
    dialog.Filter = "GIF files|*.gif";
    dialog.DefaultExt = "gif";
    dialog.InitialDir = "/data";
    dialog.Options = TOpenOptions() << ofOverwritePrompt << ofCreatePrompt;
    script.Accept("/data/peak");
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "/data/peak.gif") << "the default extension of a bare name";

    const auto asked = script.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, TDialogKind::SaveFile);
    EXPECT_EQ(asked[0].caption, "Specify Filename");
    EXPECT_EQ(asked[0].value, "Spectrum");
    EXPECT_EQ(asked[0].filter, "GIF files|*.gif");
    EXPECT_EQ(asked[0].defaultExt, "gif");
    EXPECT_EQ(asked[0].initialDir, "/data");
    EXPECT_TRUE(asked[0].options.Contains(ofOverwritePrompt));
    EXPECT_TRUE(asked[0].options.Contains(ofCreatePrompt));
}

TEST(FileDialogs, TheNameTypedKeepsItsOwnExtensionAndCancelChangesNothing) {
    struct Case {
        const char* typed;
        const char* defaultExt;
        const char* fileName;
    };
    const Case cases[] = {
        {"/w/beacon.wav", "wav", "/w/beacon.wav"},
        {"/w/beacon.WAV", "wav", "/w/beacon.WAV"},
        {"/w/beacon.raw", "wav", "/w/beacon.raw"},
        {"/w/beacon", "wav", "/w/beacon.wav"},
        {"/w/beacon", "", "/w/beacon"},
        {"/w.d/beacon", "wav", "/w.d/beacon.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogScript script;
        TOpenDialog dialog(nullptr);
        dialog.DefaultExt = c.defaultExt;
        script.Accept(c.typed);
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(dialog.FileName, c.fileName);
    }
    DialogScript script;
    TOpenDialog dialog(nullptr);
    dialog.FileName = "before.wav";
    dialog.FilterIndex = 2;
    script.Cancel();
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "before.wav");
    EXPECT_EQ(dialog.FilterIndex, 2);
}

TEST(FileDialogs, TheFilterChosenIsKept) {
    DialogScript script;
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Wave File|*.wav|All files|*.*";
    script.Accept("/w/a.wav", 2);
    script.Accept("/w/b.wav"); // the filter as it was
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FilterIndex, 2);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FilterIndex, 2);
    EXPECT_EQ(script.Asked()[1].filterIndex, 2);
}

TEST(FileDialogs, FiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    const Case cases[] = {
        {"GIF files|*.gif", {"GIF files (*.gif)"}},
        {"Wave File|*.wav|All|*.*", {"Wave File (*.wav)", "All (*.*)"}},
        {"Pictures|*.jpg;*.png", {"Pictures (*.jpg *.png)"}},
        {"CSV (*.csv)|*.csv", {"CSV (*.csv)"}},
        {"", {}},
        {"Dangling description", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(QtNameFilters(c.filter), c.expected);
    }
}

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tovi-folders-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Grabs");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    DialogScript dialogs;
    MessageBoxScript boxes;
};

TEST_F(Folders, AnExistingFolderIsTakenAndCancelKeepsTheOldOne) {
    std::string folder = root.string();
    dialogs.Accept((root / "Grabs").string());
    EXPECT_TRUE(SelectDirectory(folder, TSelectDirOpts(), 0));
    EXPECT_EQ(folder, (root / "Grabs").string());
    EXPECT_EQ(dialogs.Asked()[0].kind, TDialogKind::Folder);
    EXPECT_EQ(dialogs.Asked()[0].value, root.string()) << "it starts at the folder given";

    dialogs.Cancel();
    EXPECT_FALSE(SelectDirectory(folder, TSelectDirOpts(), 0));
    EXPECT_EQ(folder, (root / "Grabs").string());
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(Folders, AMissingFolderIsCreatedAfterTheQuestionWhenTheOptionsSaySo) {
    struct Case {
        const char* what;
        TSelectDirOpts options;
        int answer; // to the question, 0: none asked
        bool accepted, created;
    };
    const TSelectDirOpts all = TSelectDirOpts() << sdAllowCreate << sdPerformCreate << sdPrompt;
    const Case cases[] = {
        {"asked, Yes", all, IDYES, true, true},
        {"asked, No", all, IDNO, false, false},
        {"created without asking", TSelectDirOpts() << sdAllowCreate << sdPerformCreate, 0, true,
         true},
        {"allowed, left to the caller", TSelectDirOpts() << sdAllowCreate, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        const fs::path wanted = root / "new" / "deeper";
        fs::remove_all(root / "new");
        if (c.answer) boxes.Answer(c.answer);
        dialogs.Accept(wanted.string());
        std::string folder = root.string();
        EXPECT_EQ(SelectDirectory(folder, c.options, 0), c.accepted);
        EXPECT_EQ(folder, c.accepted ? wanted.string() : root.string());
        EXPECT_EQ(fs::is_directory(wanted), c.created);
        EXPECT_EQ(boxes.Shown().size(), c.answer ? 1u : 0u);
    }
}

TEST_F(Folders, TheCaptionedFormStartsAtTheRootWhenNoFolderIsGiven) {
    std::string folder;
    dialogs.Accept((root / "Grabs").string());
    EXPECT_TRUE(SelectDirectory("Capture folder", root.string(), folder));
    EXPECT_EQ(dialogs.Asked()[0].caption, "Capture folder");
    EXPECT_EQ(dialogs.Asked()[0].value, root.string());
    EXPECT_EQ(folder, (root / "Grabs").string());
}

} // namespace
