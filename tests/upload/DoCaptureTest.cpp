// The capture thread: every format saved and read back by a real reader, the locked name
// replaced only when complete, a failed save warned of once per kind, and the flags it may and
// may not touch.

#include "UploadRig.h"

#include "Dialogs.h"
#include "support/FtpServer.h"
#include "support/SpecialFiles.h"

#include <QImage>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

struct FormatCase {
    int imgType;
    const char* extension;
    int tolerance; // largest difference of a colour channel that the format may make
};

class CaptureFormats : public UploadRig, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CaptureFormats, EachFormatIsSavedAndReadsBack) {
    const FormatCase c = GetParam();
    StartCapture();
    ASSERT_TRUE(Capture(Job(folder / "qrss0000", c.imgType)));
    const std::string path = folder / ("qrss0000" + std::string(c.extension));
    EXPECT_EQ(capture->FileName(), path);

    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull()) << "no reader takes " << path;
    const TCapturePicture expected = TestPicture(160, 100);
    ASSERT_EQ(image.width(), expected.Width);
    ASSERT_EQ(image.height(), expected.Height);
    int worst = 0;
    long long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y);
            const std::uint32_t want = expected.Pixels[std::size_t(y) * expected.Width + x];
            for (int shift : {16, 8, 0}) {
                const int d = std::abs(int((got >> shift) & 255) - int((want >> shift) & 255));
                worst = std::max(worst, d);
                sum += d;
            }
        }
    if (c.tolerance == 0) {
        EXPECT_EQ(worst, 0) << "a lossless format changed a pixel";
    } else {
        const double mean = double(sum) / (3.0 * image.width() * image.height());
        EXPECT_LT(mean, c.tolerance) << "mean channel difference";
    }
    // Nothing but the picture is left in the folder (no temporary file).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureFormats,
                         ::testing::Values(FormatCase{0, ".jpg", 8}, FormatCase{1, ".bmp", 0},
                                           FormatCase{2, ".png", 0}, FormatCase{3, ".gif", 0},
                                           FormatCase{7, ".bmp", 0}),
                         [](const auto& info) {
                             return std::string(info.param.extension + 1) +
                                    std::to_string(info.param.imgType);
                         });

TEST_F(UploadRig, TheLockedNameIsReplacedOnlyWhenTheNewPictureIsComplete) {
    StartCapture();
    const std::string path = folder / "qrss.png";
    ASSERT_TRUE(Capture(Job(folder / "qrss", 2, 1)));
    // An upload that has the first picture open goes on reading the first picture whole.
    std::ifstream reading(path, std::ios::binary);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string first = ReadText(path);

    ASSERT_TRUE(Capture(Job(folder / "qrss", 2, 2)));
    const std::string stillRead{std::istreambuf_iterator<char>(reading), {}};
    EXPECT_TRUE(stillRead == first) << "the file being read was rewritten in place";
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the new picture was not renamed into place";
    EXPECT_TRUE(ReadText(path) != first) << "the second picture is not in place";
    EXPECT_EQ(QImage(QString::fromStdString(path)).pixel(0, 0), TestPicture(160, 100, 2).Pixels[0]);
}

TEST_F(UploadRig, TheCaptureThreadNeverWritesFtpBusy) {
    FtpBusy = true; // an upload runs while acquisition is started again
    PendingCaptures = 2;
    StartCapture();
    EXPECT_TRUE(FtpBusy) << "the constructor cleared FtpBusy: the exit would not wait";
    EXPECT_EQ(PendingCaptures, 0);
    UploadEnabled = true;
    ASSERT_TRUE(Capture(Job(folder / "qrss0000", 2)));
    EXPECT_TRUE(FtpBusy);
    capture.reset();
    EXPECT_TRUE(FtpBusy);
    FtpBusy = false;
}

TEST_F(UploadRig, AFailedSaveWarnsOncePerKindAndCapturingGoesOn) {
    MessageBoxScript boxes;
    StartCapture();
    // A missing folder, three intervals running, each capture under another name.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Capture(Job(folder / ("missing/qrss000" + std::to_string(i)), 0)))
            << "CaptureBusy stayed set after a failed save";
        Pump(20ms);
    }
    ASSERT_EQ(boxes.Shown().size(), 1u) << "one box for one kind of failure";
    EXPECT_NE(boxes.Shown()[0].text.find("The capture was not saved"), std::string::npos);
    EXPECT_NE(boxes.Shown()[0].text.find("No such file or directory"), std::string::npos);
    EXPECT_EQ(boxes.Shown()[0].caption, "Tovi V2");

    // Another kind: an empty grab.
    TCaptureJob empty = Job(folder / "qrss0009", 2);
    empty.Picture = {};
    ASSERT_TRUE(Capture(empty));
    Pump(20ms);
    EXPECT_EQ(boxes.Shown().size(), 2u);

    // Once the folder exists the next interval saves.
    std::filesystem::create_directory(folder / "missing");
    ASSERT_TRUE(Capture(Job(folder / "missing/qrss0003", 0)));
    EXPECT_TRUE(std::filesystem::exists(folder / "missing/qrss0003.jpg"));
    Pump(20ms);
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The locked name is a link into a web server's folder. Behind it there is first a named pipe,
// then a device node: neither is replaced, and each kind is warned of once. Once the link leads
// to a file (or to nothing) again, every capture replaces that file and the link stays.
TEST_F(UploadRig, ALinkToADeviceOrPipeIsLeftAsItIsAndALinkToAFileGoesOn) {
    MessageBoxScript boxes;
    std::filesystem::create_directory(folder / "www");
    const std::string target = folder / "www/qrss.png";
    std::filesystem::create_symlink(target, folder / "qrss.png");
    StartCapture();
    std::size_t kinds = 0;
    for (const TSpecialFile& special : SpecialFiles) {
        SCOPED_TRACE(special.Name);
        if (!special.Make(target)) {
            std::printf("%s not tried: %s\n", special.Name, std::strerror(errno));
            continue;
        }
        const TNodeAt before(target);
        for (unsigned seed : {1u, 2u})
            ASSERT_TRUE(Capture(Job(folder / "qrss", 2, seed))) << "CaptureBusy stayed set";
        EXPECT_TRUE(TNodeAt(target) == before) << "replaced by a picture";
        ++kinds;
        ASSERT_TRUE(PumpUntil([&] { return boxes.Shown().size() >= kinds; }));
        ASSERT_EQ(boxes.Shown().size(), kinds) << "one box for each kind";
        const std::string text = boxes.Shown().back().text;
        EXPECT_NE(text.find("The capture was not saved"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(special.Name) + ", not a regular file"), std::string::npos)
            << text;
        EXPECT_EQ(capture->FileName(), "") << "reported as saved";
        EXPECT_EQ(Listing(folder / "www"), std::set<std::string>{"qrss.png"})
            << "a temporary file was left";
        std::filesystem::remove(target);
    }

    for (unsigned seed : {3u, 4u}) {
        ASSERT_TRUE(Capture(Job(folder / "qrss", 2, seed)));
        EXPECT_EQ(QImage(QString::fromStdString(target)).pixel(0, 0),
                  TestPicture(160, 100, seed).Pixels[0]);
    }
    EXPECT_EQ(capture->FileName(), folder / "qrss.png");
    EXPECT_EQ(std::filesystem::read_symlink(folder / "qrss.png"), target);
    EXPECT_EQ(Listing(folder / "www"), std::set<std::string>{"qrss.png"});
    CheckSynchronize(); // a box queued by a failure would be shown here
    EXPECT_EQ(boxes.Shown().size(), kinds);
}

TEST_F(UploadRig, WithUploadDisabledNothingIsRequested) {
    TFtpServer server;
    StartUpload("127.0.0.1", server.Port(), server.User(), server.Password());
    UploadEnabled = false;
    StartCapture();
    ASSERT_TRUE(Capture(Job(folder / "qrss0000", 2)));
    Pump(300ms);
    EXPECT_TRUE(pane.empty());
    EXPECT_FALSE(std::filesystem::exists(server.Home() + "/qrss.png"));
}

TEST_F(UploadRig, ACaptureSavedAndUploadedArrivesByteForByte) {
    TFtpServer server;
    std::filesystem::create_directory(server.Home() + "/grabs");
    StartUpload("127.0.0.1", server.Port(), server.User(), server.Password(), "/grabs");
    StartCapture();
    for (int i = 0; i < 2; ++i) {
        pane.clear();
        const std::string name = folder / ("qrss000" + std::to_string(i));
        ASSERT_TRUE(Capture(Job(name, 0, unsigned(i + 1))));
        ASSERT_TRUE(WaitForLine("Disconnected")) << ::testing::PrintToString(pane);
        EXPECT_EQ(ReadText(server.Home() + "/grabs/qrss.jpg"), ReadText(name + ".jpg"))
            << "upload " << i << " is not the file saved";
    }
}

} // namespace
