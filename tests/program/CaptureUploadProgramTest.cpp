// The real program as an unattended grabber: offscreen, its sound from the paced test card, it
// captures its window every few seconds and, with upload enabled at start, sends each picture to
// an FTP server on port 21. The test enters a network namespace of its own first (its loopback
// up), so the server on port 21 and the program never meet a service of the machine; everything
// it starts (the FTP server, the sound server, the program) inherits that namespace.

#include "FtpServer.h"
#include "ProgramRun.h"
#include "SoundRig.h"
#include "SpecialFiles.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <QImage>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

using namespace std::chrono_literals;

namespace {

bool WriteProcFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return bool(out.flush());
}

// A network namespace with only a loopback, which is brought up. As an ordinary user the
// namespace needs a user namespace of its own, in which we are root. Must run before the test
// starts any thread.
std::string EnterOwnNetwork() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNET) != 0) return "unshare(CLONE_NEWNET) failed";
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return "no user namespaces here";
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "cannot map our user into the namespace";
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &request) == 0);
    if (s >= 0) ::close(s);
    return up ? "" : "cannot bring the loopback up";
}

// A carrier in noise, so that the waterfall has texture to show.
std::vector<float> ToneInNoise(double frequency, double seconds, int rate = 48000) {
    std::vector<float> samples(size_t(seconds * rate));
    std::uint32_t seed = 1;
    for (size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1u << 24) - 0.5) * 0.02;
        samples[i] = float(0.3 * std::sin(2 * M_PI * frequency * double(i) / rate) + noise);
    }
    return samples;
}

std::string GrabberSettings(int device, const std::string& prefix, int port, int captInt = 3,
                            int imgType = 2) {
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=1\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=5\nSpeed=4\nFRange=0\nVMId=800\n"
        << "CaptSet=1\nAutoCapt=1\nCaptInt=" << captInt << "\nImgType=" << imgType
        << "\nCaptFile=" << prefix << "\n"
        << "AutoActivate=1\nServer=127.0.0.1\nuserName=tovi\nPassword=secret\nDirectory=/\n"
        << "FTPPort=" << port << "\n";
    return ini.str();
}

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The colours inside the waterfall's part of a grab (whatever the menu bar's height): its
// background alone until lines are drawn.
std::set<QRgb> WaterfallColours(const QImage& picture) {
    std::set<QRgb> colours;
    for (int y = 72; y < 500; ++y)
        for (int x = 20; x < 1080; ++x)
            colours.insert(picture.pixel(x, y));
    return colours;
}

TEST(ProgramGrabber, CapturesAndUploadsPicturesOfItsWaterfall) {
    const std::string network = EnterOwnNetwork();
    if (!network.empty()) GTEST_SKIP() << network;

    TFtpServerOptions options;
    options.Port = 21;
    TFtpServer server(options);
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneInNoise(800, 180)}}, {}, true});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int device = DeviceIndex(InputA);
    EndPortAudio();
    ASSERT_GE(device, 0);

    TProgramRun run(ProgramExecutable());
    run.WriteFile("ToviV2_LastUsed.ini",
                  GrabberSettings(device, (run.Folder() / "qrss").string(), 21));
    run.Start();

    // Each upload replaces qrss.png on the server: take every version seen.
    const std::filesystem::path remote = std::filesystem::path(server.Home()) / "qrss.png";
    std::vector<std::string> versions;
    WaitFor(
        [&] {
            if (std::filesystem::exists(remote)) {
                std::string bytes = ReadAll(remote);
                const QImage picture = QImage::fromData(
                    reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "PNG");
                // A version still being written reads as no picture; the next look takes it.
                if (!picture.isNull() && (versions.empty() || versions.back() != bytes))
                    versions.push_back(std::move(bytes));
            }
            return versions.size() >= 4 || !run.Running();
        },
        Scaled(60s));
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    ASSERT_GE(versions.size(), 4u) << "uploads seen\n" << server.Log() << run.ErrorOutput();

    for (size_t i = 0; i < versions.size(); ++i) {
        const QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(versions[i].data()),
                                                int(versions[i].size()), "PNG");
        ASSERT_FALSE(picture.isNull());
        EXPECT_GE(picture.width(), 1100) << "version " << i << ": the whole window";
        EXPECT_GE(picture.height(), 560) << "version " << i;
    }
    // By the last one the waterfall has filled with lines of noise around the carrier.
    const std::string& last = versions.back();
    const QImage picture =
        QImage::fromData(reinterpret_cast<const uchar*>(last.data()), int(last.size()), "PNG");
    EXPECT_GT(WaterfallColours(picture).size(), 8u) << "a waterfall, not an empty area";
    // The local captures are numbered and kept beside the program.
    EXPECT_TRUE(run.Exists("qrss0000.png"));
    EXPECT_TRUE(run.Exists("qrss0001.png"));

    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());
}

// The locked capture name is a link, as a user makes one to publish the picture elsewhere.
// While the grabber captures every second, the test puts behind it a named pipe, then a device
// node, then a regular file: the first two stay what they are, each with a warning; the file is
// replaced by each capture, and the link stays.
TEST(ProgramGrabber, ALockedNameLinkedToAPipeOrDeviceLeavesThemAsTheyAre) {
    namespace fs = std::filesystem;
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneInNoise(800, 60)}}, {}, true});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int device = DeviceIndex(InputA);
    EndPortAudio();
    ASSERT_GE(device, 0);

    TProgramRun run(ProgramExecutable());
    const fs::path www = run.Folder() / "www";
    fs::create_directory(www);
    std::vector<std::pair<const TSpecialFile*, fs::path>> nodes;
    for (const TSpecialFile& special : SpecialFiles) {
        const fs::path node = www / ("node" + std::to_string(nodes.size()));
        if (special.Make(node))
            nodes.emplace_back(&special, node);
        else
            std::printf("%s not tried: %s\n", special.Name, std::strerror(errno));
    }
    ASSERT_FALSE(nodes.empty());
    std::vector<TNodeAt> made;
    for (const auto& [special, node] : nodes)
        made.emplace_back(node.string());

    // The link is moved by renaming a new one over it, so the name is never free: the program
    // would write a file of its own there.
    const fs::path link = run.Folder() / "qrss.png";
    const auto pointTo = [&](const fs::path& target) {
        fs::create_symlink(target, run.Folder() / "next-link");
        fs::rename(run.Folder() / "next-link", link);
    };
    pointTo(nodes.front().second);
    std::ostringstream ini;
    ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=1\nPortNumIn=0\n"
        << "InCardNameW=" << InputA << "\nDevIdInvW=" << device << "\nIBoxIdW=0\n"
        << "QRSMode=5\nSpeed=4\nFRange=0\nVMId=800\n"
        << "CaptSet=1\nAutoCapt=1\nCaptInt=1\nImgType=2\nSeqLocked=1\n"
        << "CaptFile=" << (run.Folder() / "qrss").string() << "\n";
    run.WriteFile("ToviV2_LastUsed.ini", ini.str());
    run.Start();

    for (const auto& [special, node] : nodes) {
        SCOPED_TRACE(special->Name);
        pointTo(node);
        const std::string refusal = std::string(special->Name) + ", not a regular file";
        EXPECT_TRUE(WaitFor(
            [&] { return run.ErrorOutput().find(refusal) != std::string::npos || !run.Running(); },
            Scaled(30s)))
            << "no warning\n"
            << run.ErrorOutput();
        ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    }
    const fs::path picture = www / "picture.png";
    pointTo(picture);
    TNodeAt first(picture.string());
    const bool replaced = WaitFor(
        [&] {
            if (first.Type == 0) first = TNodeAt(picture.string());
            const TNodeAt now(picture.string());
            return (first.Type != 0 && now.Inode != first.Inode) || !run.Running();
        },
        Scaled(30s));
    ASSERT_TRUE(run.Running()) << run.ErrorOutput();
    EXPECT_TRUE(replaced) << "no two captures through the link to a file";
    EXPECT_EQ(first.Type, S_IFREG);
    run.Signal(SIGTERM);
    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();

    EXPECT_FALSE(QImage(QString::fromStdString(picture.string()), "PNG").isNull());
    EXPECT_EQ(fs::read_symlink(link), picture);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        EXPECT_TRUE(TNodeAt(nodes[k].second.string()) == made[k])
            << nodes[k].first->Name << " replaced";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(www))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names.size(), nodes.size() + 1) << "a temporary file was left";
}

// An FTP server on port 21 of the test's own network that takes connections and never says a
// word, as a server that hangs. It notes when each connection came.
class SilentFtpServer {
public:
    using Time = std::chrono::steady_clock::time_point;

    SilentFtpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(21);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 || ::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("no server on port 21");
        thread_ = std::thread([this] { Serve(); });
    }
    ~SilentFtpServer() {
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], "x", 1);
        thread_.join();
        for (const int fd : held_)
            ::close(fd);
        for (const int fd : {listener_, stop_[0], stop_[1]})
            ::close(fd);
    }
    SilentFtpServer(const SilentFtpServer&) = delete;
    SilentFtpServer& operator=(const SilentFtpServer&) = delete;

    std::vector<Time> Connections() {
        std::lock_guard lock(mutex_);
        return connections_;
    }

private:
    void Serve() {
        for (;;) {
            pollfd fds[2] = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[0].revents) return;
            if (!fds[1].revents) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            connections_.push_back(std::chrono::steady_clock::now());
            held_.push_back(fd);
        }
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::vector<int> held_; // closed at the end
    std::mutex mutex_;
    std::vector<Time> connections_;
    std::thread thread_;
};

// SIGTERM while a capture is being saved (here the capture thread is held in the opening of the
// picture's temporary file until the end has stopped acquisition, and so has begun): the capture
// is finished, but once the end has been asked for, no upload begins. The server never answers,
// so an upload begun then would hold the program's end for the client's 20 s time-out.
TEST(ProgramGrabber, AnEndAskedForWhileACaptureIsSavedBeginsNoUpload) {
    const std::string network = EnterOwnNetwork();
    if (!network.empty()) GTEST_SKIP() << network;

    SilentFtpServer server;
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneInNoise(800, 180)}}, {}, true});
    const int device = DeviceIndexForAProgram(InputA);
    ASSERT_GE(device, 0);

    TProgramRun run(ProgramExecutable());
    // The number locked: every capture is qrss.png, written through ".qrss.png.<pid>-<n>.tmp".
    run.WriteFile("ToviV2_LastUsed.ini",
                  GrabberSettings(device, (run.Folder() / "qrss").string(), 21, 1) +
                      "SeqLocked=1\n");
    const std::string release = (run.Folder() / "release").string();
    ASSERT_EQ(::mkfifo(release.c_str(), 0600), 0);
    const char* asan = std::getenv("ASAN_OPTIONS");
    run.Start({}, {{"LD_PRELOAD", TOVI_HOLD_OPEN_LIBRARY},
                   {"TOVI_HOLD_OPEN", ".qrss.png.*"},
                   {"TOVI_HOLD_RELEASE", release},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}});
    // A writer that asks not to wait gets in only while a reader is there: the capture thread,
    // held in the opening.
    struct Writer {
        int fd = -1;
        ~Writer() {
            if (fd >= 0) ::close(fd);
        }
    } writer;
    ASSERT_TRUE(WaitFor(
        [&] {
            writer.fd = ::open(release.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer.fd >= 0 || !run.Running();
        },
        Scaled(60s)))
        << run.ErrorOutput();
    ASSERT_GE(writer.fd, 0) << "no capture was held: " << run.ErrorOutput();
    ASSERT_TRUE(server.Connections().empty()) << "an upload before the first capture was saved";

    // The end stops the sound stream first (its threads go), then waits for the capture thread.
    const int acquiring = run.ThreadCount();
    const auto signalled = std::chrono::steady_clock::now();
    run.Signal(SIGTERM);
    ASSERT_TRUE(
        WaitFor([&] { return run.ThreadCount() < acquiring || !run.Running(); }, Scaled(30s)))
        << "the end never stopped acquisition\n"
        << run.ErrorOutput();
    ::close(std::exchange(writer.fd, -1)); // the capture goes on

    ASSERT_TRUE(run.WaitExit(Scaled(60s))) << "the program did not end after SIGTERM";
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(run.ExitStatus(), 0) << run.ErrorOutput();
    EXPECT_FALSE(run.GroupAlive());
    EXPECT_TRUE(run.Exists("qrss.png")) << "the capture begun before the end was saved";
    EXPECT_EQ(server.Connections().size(), 0u) << "an upload began after the signal";
    EXPECT_LT(took, 15s) << "the end waited for an upload to a server that does not answer\n"
                         << run.ErrorOutput();
}

} // namespace
