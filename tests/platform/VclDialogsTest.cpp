// The input box and the file and folder choosers: answered from a script, and without a
// screen answered at once with their defaults.

#include "Dialogs.h"
#include "QtDialogs.h"

#include "support/LambdaThread.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Scripted answers are used in order: the first InputQuery gets Accept("Wine") and the second gets
// Cancel.
TEST(InputQuery, OkGivesTheTextTypedAndCancelKeepsTheValue) {
    DialogScript script;
    script.Accept("Wine");
    script.Cancel();
    std::string name = "LastUsed";
    EXPECT_TRUE(InputQuery("Save Settings as...", "Please enter the name", name));
    EXPECT_EQ(name, "Wine");
    // Cancel returns false and leaves the variable as it was.
    EXPECT_FALSE(InputQuery("Save Settings as...", "Please enter the name", name));
    EXPECT_EQ(name, "Wine");

    const auto asked = script.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].kind, TDialogKind::Input);
    EXPECT_EQ(asked[0].caption, "Save Settings as...");
    EXPECT_EQ(asked[0].prompt, "Please enter the name");
    EXPECT_EQ(asked[0].value, "LastUsed") << "the box offers the value it was given";
    // The second box offers the value the first one stored.
    EXPECT_EQ(asked[1].value, "Wine");
    EXPECT_TRUE(asked[0].inMainThread);
}

TEST(InputQuery, AnUnansweredBoxTakesItsDefaultButtonOkWithTheValueUnchanged) {
    DialogScript script;
    std::string value = "30";
    // With nothing scripted, the box takes its default button, so InputQuery returns true and
    // InputBox returns its default.
    EXPECT_TRUE(InputQuery("Tick interval", "Seconds", value));
    EXPECT_EQ(value, "30");
    EXPECT_EQ(InputBox("Tovi V2", "Rate", "48000"), "48000");
    EXPECT_EQ(script.Asked().size(), 2u);
}

TEST(InputBox, GivesTheTextOrTheDefaultWhenCancelled) {
    DialogScript script;
    script.Accept("96000");
    script.Cancel();
    // InputBox returns the accepted text, and on cancel it returns the default it was given.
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
        // The worker blocks here while the GUI thread shows the box.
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
    // With no screen, the file dialogs return false and leave FileName untouched.
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName, "kept.wav");
    TSaveDialog save(nullptr);
    EXPECT_FALSE(save.Execute());
    std::string folder = "/tmp";
    // The folder chooser also returns false and keeps the folder, even with sdAllowCreate set.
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
    // Trace: "/data/peak" has no extension, so DefaultExt "gif" is added, giving "/data/peak.gif".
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
    // Any extension already typed is kept, whatever its case or value. A bare name gets
    // DefaultExt, and an empty DefaultExt adds nothing. The dot in the directory "/w.d" does not
    // count as an extension.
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
    // On cancel, both FileName and FilterIndex stay as they were.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, "before.wav");
    EXPECT_EQ(dialog.FilterIndex, 2);
}

TEST(FileDialogs, TheFilterChosenIsKept) {
    DialogScript script;
    TOpenDialog dialog(nullptr);
    dialog.Filter = "Wave File|*.wav|All files|*.*";
    // The second argument picks filter 2. The next Accept gives none, so the index set by the
    // first answer stays.
    script.Accept("/w/a.wav", 2);
    script.Accept("/w/b.wav"); // the filter as it was
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FilterIndex, 2);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FilterIndex, 2);
    // The second dialog is opened already showing the filter chosen before.
    EXPECT_EQ(script.Asked()[1].filterIndex, 2);
}

TEST(FileDialogs, FiltersBecomeQtNameFilters) {
    struct Case {
        const char* filter;
        QStringList expected;
    };
    // Each description|pattern pair becomes "description (patterns)", with ';' between patterns
    // turned into spaces. A description already ending in the patterns is not repeated, and an
    // empty filter or an unpaired description gives no filters.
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
        // The process id in the name keeps parallel runs apart, and remove_all first clears
        // anything left from an earlier run.
        root = fs::temp_directory_path() / ("tovi-folders-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "Grabs");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    // The scripts live for the whole test. TearDown runs before these members are destroyed.
    DialogScript dialogs;
    MessageBoxScript boxes;
};

TEST_F(Folders, AnExistingFolderIsTakenAndCancelKeepsTheOldOne) {
    std::string folder = root.string();
    dialogs.Accept((root / "Grabs").string());
    EXPECT_TRUE(SelectDirectory(folder, TSelectDirOpts(), 0));
    EXPECT_EQ(folder, (root / "Grabs").string());
    EXPECT_EQ(dialogs.Asked()[0].kind, TDialogKind::Folder);
    // The chooser is offered the folder passed in.
    EXPECT_EQ(dialogs.Asked()[0].value, root.string()) << "it starts at the folder given";

    dialogs.Cancel();
    EXPECT_FALSE(SelectDirectory(folder, TSelectDirOpts(), 0));
    EXPECT_EQ(folder, (root / "Grabs").string());
    // The chosen folder exists, so no question box is shown.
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
        // The wanted folder is two levels below a folder removed at the start of each case, so
        // both levels are missing.
        const fs::path wanted = root / "new" / "deeper";
        fs::remove_all(root / "new");
        // An answer is scripted only when the case expects a question; otherwise any box shown
        // would count in Shown.
        if (c.answer) boxes.Answer(c.answer);
        dialogs.Accept(wanted.string());
        std::string folder = root.string();
        EXPECT_EQ(SelectDirectory(folder, c.options, 0), c.accepted);
        // A declined folder leaves the variable at the root.
        EXPECT_EQ(folder, c.accepted ? wanted.string() : root.string());
        // "allowed, left to the caller" accepts the path but creates nothing.
        EXPECT_EQ(fs::is_directory(wanted), c.created);
        EXPECT_EQ(boxes.Shown().size(), c.answer ? 1u : 0u);
    }
}

TEST_F(Folders, TheCaptionedFormStartsAtTheRootWhenNoFolderIsGiven) {
    std::string folder;
    dialogs.Accept((root / "Grabs").string());
    // The captioned form takes the root and the caption separately. With an empty folder it starts
    // at the root.
    EXPECT_TRUE(SelectDirectory("Capture folder", root.string(), folder));
    EXPECT_EQ(dialogs.Asked()[0].caption, "Capture folder");
    EXPECT_EQ(dialogs.Asked()[0].value, root.string());
    EXPECT_EQ(folder, (root / "Grabs").string());
}

} // namespace

// ---- repeated lines without a screen ----

namespace {

using Seconds = std::chrono::duration<double>;

// The count line for `line`, repeated `times` more times over `seconds`.
std::string CountLine(const std::string& quoted, long long times, long long seconds) {
    // For example, CountLine("x", 2, 2) gives: ToviV2: "x" came 2 more times in 2 s. With times of
    // 1 the word is "time".
    return "ToviV2: \"" + quoted + "\" came " + std::to_string(times) + " more time" +
           (times == 1 ? "" : "s") + " in " + std::to_string(seconds) + " s";
}

// A printer with the test's clock and its own record of what it printed.
struct Printer {
    // The printer's callbacks append to printed and read now. Both are declared before lines, so
    // they are built first.
    Printer()
        : lines(
              "ToviV2", [this](const std::string& line) { printed.push_back(line); },
              [this] { return now; }) {}
    // Seconds are counted from the clock's zero epoch. They are converted to the steady clock's
    // tick type, so fractions such as 59.9 s survive.
    void At(double seconds) {
        now = TRepeatedLines::TimePoint() +
              std::chrono::duration_cast<std::chrono::steady_clock::duration>(Seconds(seconds));
    }

    TRepeatedLines::TimePoint now{};
    std::vector<std::string> printed;
    TRepeatedLines lines;
};

TEST(RepeatedLines, RepeatsWithinAMinuteAreCountedAndTheCountIsSaid) {
    // Each step: the time in seconds, then a line to print, or "due" (the second's FlushDue), or
    // "end" (the program's end).
    struct Step {
        double at;
        const char* what;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> printed;
    };
    const std::string warning = "[Tovi V2] Error while writing the log file...";
    const char* w = warning.c_str();
    std::vector<Step> everyTenSeconds;
    // Fourteen warnings, 10 s apart from 0 to 130 s, then the end at 131 s.
    for (int t = 0; t <= 130; t += 10)
        everyTenSeconds.push_back({double(t), w});
    everyTenSeconds.push_back({131, "end"});
    const Case cases[] = {
        {"a line once is printed, and the end adds nothing", {{0, w}, {5, "end"}}, {warning}},
        {"repeats within the minute are counted, said at the end",
         {{0, w}, {0.5, w}, {1.5, w}, {30, "end"}},
         {warning, CountLine(warning, 2, 2)}},
        {"while it goes on, the count is said once a minute",
         everyTenSeconds,
         {warning, CountLine(warning, 6, 60), CountLine(warning, 6, 60),
          CountLine(warning, 1, 10)}},
        {"once it stops, the count is said when its minute is over",
         {{0, w}, {5, w}, {20, "due"}, {59.9, "due"}, {60, "due"}, {61, "due"}, {62, "end"}},
         {warning, CountLine(warning, 1, 5)}},
        {"a repeat soon after the count line is counted again",
         {{0, w}, {5, w}, {60, "due"}, {70, w}, {130, "due"}},
         {warning, CountLine(warning, 1, 5), CountLine(warning, 1, 10)}},
        {"after a quiet minute the line is printed again",
         {{0, w}, {61, w}, {62, "end"}},
         {warning, warning}},
        {"a count pending from long ago is said before the line again",
         {{0, w}, {30, w}, {200, w}},
         {warning, CountLine(warning, 1, 30), warning}},
        {"another line first says the count of the last one",
         {{0, w}, {1, w}, {2, w}, {3, "[Tovi V2] Capture failed"}, {4, "end"}},
         {warning, CountLine(warning, 2, 2), "[Tovi V2] Capture failed"}},
        {"lines that take turns are each printed",
         {{0, w}, {1, "[Tovi] other"}, {2, w}, {3, "end"}},
         {warning, "[Tovi] other", warning}},
        {"a repeat in the same instant is counted as taking a second",
         {{7, w}, {7, w}, {7, "end"}},
         {warning, CountLine(warning, 1, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printer printer;
        for (const Step& step : c.steps) {
            printer.At(step.at);
            // Steps compare by text: "due" and "end" drive the flushes, and any other text is
            // printed.
            if (std::string(step.what) == "due")
                printer.lines.FlushDue();
            else if (std::string(step.what) == "end")
                printer.lines.Flush();
            else
                printer.lines.Print(step.what);
        }
        // The whole output is compared, so an extra or missing count line fails the case.
        EXPECT_EQ(printer.printed, c.printed);
    }
}

TEST(RepeatedLines, ALongOrManyLinedTextIsQuotedByItsStart) {
    const std::string twoLines =
        "[  Tovi] Unable to create the log file...\n\nEither directory invalid, or lack of "
        "permissions";
    const std::string longLine = "[Tovi V2] " + std::string(120, 'x');
    for (const std::string& text : {twoLines, longLine}) {
        Printer printer;
        printer.lines.Print(text);
        printer.lines.Print(text);
        printer.lines.Flush();
        ASSERT_EQ(printer.printed.size(), 2u);
        EXPECT_EQ(printer.printed[0], text) << "the line itself is printed whole";
        // The quoted start stops at 80 characters or at the first newline, whichever comes first.
        // For the long line find returns npos, so the limit is 80.
        const std::string start = text.substr(0, std::min<std::size_t>(80, text.find('\n')));
        // The shortened quote ends with " ...". The two prints in the same instant count as 1
        // repeat in 1 s.
        EXPECT_EQ(printer.printed[1], CountLine(start + " ...", 1, 1));
    }
}

// A log line per spectrum on a full disk: 770 warnings in 81 s, and the clock's FlushDue at
// every new second.
TEST(RepeatedLines, AWarningForEveryLineOfAFullDiskIsThreeLinesNotSevenHundred) {
    Printer printer;
    const std::string warning = "[Tovi V2] Error while writing the log file...";
    int second = 0;
    for (int i = 0; i < 770; ++i) {
        // The 770 warnings are spread evenly: warning i comes at 81 * i / 770 seconds. FlushDue is
        // called once each time the whole second changes.
        const double t = 81.0 * i / 770;
        printer.At(t);
        printer.lines.Print(warning);
        if (int(t) != second) {
            second = int(t);
            printer.lines.FlushDue();
        }
    }
    printer.At(81);
    printer.lines.Flush();
    ASSERT_EQ(printer.printed.size(), 3u) << ::testing::PrintToString(printer.printed);
    EXPECT_EQ(printer.printed[0], warning);
    // The minute's count at the first repeat past it (the 571st, at 60.07 s), the rest at the
    // end.
    const int firstMinute = int(std::ceil(60.0 * 770 / 81));
    EXPECT_EQ(printer.printed[1], CountLine(warning, firstMinute, 60));
    EXPECT_EQ(printer.printed[2], CountLine(warning, 769 - firstMinute, 21));
}

// The program's own printer takes the boxes shown without a screen.
TEST(RepeatedLines, BoxesWithoutAScreenGoThroughTheProgramsPrinter) {
    ASSERT_FALSE(HaveScreen());
    TRepeatedLines& lines = LinesWithoutScreen();
    lines.Flush(); // nothing of an earlier case
    TRepeatedLines::TimePoint now{};
    // The program's printer takes the test's clock here. The old clock is kept and put back after
    // the capture.
    const TRepeatedLines::Clock kept = lines.SetClock([&] { return now; });
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) {
        // The clock moves 2 s before each box, so the boxes come at 2 to 10 s: the first is
        // printed, and 4 repeats follow over 8 s.
        now += std::chrono::seconds(2);
        EXPECT_EQ(MessageBox(nullptr, "The disk is full", "Tovi V2", MB_OK | MB_ICONWARNING), IDOK);
    }
    lines.Flush();
    // A box answered from a script is the script's: neither printed nor counted.
    {
        MessageBoxScript script;
        MessageBox(nullptr, "The disk is full", "Tovi V2", MB_OK);
    }
    lines.Flush();
    const std::string printed = testing::internal::GetCapturedStderr();
    lines.SetClock(kept);
    // program_invocation_short_name is the glibc name of the running program, and the program's
    // printer uses it as the prefix of its count lines.
    EXPECT_EQ(printed, "[Tovi V2] The disk is full\n" + std::string(program_invocation_short_name) +
                           ": \"[Tovi V2] The disk is full\" came 4 more times in 8 s\n");
}

} // namespace
