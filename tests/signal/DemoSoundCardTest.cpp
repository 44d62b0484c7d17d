// The demonstration sound card of scripts/run --demo, on a JACK server of the test's own: its
// ALSA configuration as the script uses it.

#include "SoundRig.h"
#include "Wasapi.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <portaudio.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// What the process writes to its error stream (fd 2) while it lives.
class ErrorStreamCapture {
public:
    ErrorStreamCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        char name[] = "/tmp/tovi-stderr-XXXXXX";
        file_ = ::mkstemp(name);
        path_ = name;
        ::dup2(file_, 2);
    }
    ~ErrorStreamCapture() {
        Restore();
        ::close(file_);
        ::unlink(path_.c_str());
    }
    std::string Text() {
        Restore();
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    int file_ = -1;
    std::string path_;
};

// What the JACK client library says while it lives, instead of on the error stream: on a busy
// machine it tells of its server's slow answers (a client that timed out, a socket read that
// failed), which is the machine's state, not a fault of the configuration under test.
class JackMessages {
public:
    JackMessages() {
        jack_set_error_function(&Keep);
        jack_set_info_function(&Keep);
    }
    ~JackMessages() {
        jack_set_error_function([](const char* text) { std::fprintf(stderr, "%s\n", text); });
        jack_set_info_function([](const char* text) { std::fprintf(stderr, "%s\n", text); });
    }
    static std::string Text() {
        const std::lock_guard lock(mutex_);
        return text_;
    }

private:
    static void Keep(const char* text) {
        const std::lock_guard lock(mutex_);
        text_ += std::string(text) + "\n";
    }
    static inline std::mutex mutex_;
    static inline std::string text_;
};

TEST(DemoSoundCard, ListingTheDevicesPrintsNothingAndOffersTheBeaconAsAnInput) {
    // The rig's server; its configuration gives way to the demonstration's.
    TSoundRig rig(TRigOptions{48000, {}, {}, true});
    ::setenv("ALSA_CONFIG_PATH", TOVI_DEMO_ASOUND_CONF, 1);
    // ALSA's complaints about the configuration (its JACK plugin's missing port sections among
    // them) still come on the error stream, and so does anything else of ours.
    const JackMessages jack;
    ErrorStreamCapture printed;
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int beacon = DeviceIndex("Tovi demo beacon");
    const PaDeviceInfo* info = beacon >= 0 ? Pa_GetDeviceInfo(beacon) : nullptr;
    const bool soundHostApi = info && Pa_GetHostApiInfo(info->hostApi)->type == SoundHostApi;
    const int inputs = info ? info->maxInputChannels : 0;
    EndPortAudio();
    const std::string text = printed.Text();

    EXPECT_EQ(text, "") << "a newcomer's terminal shows only what matters; the JACK client "
                           "library said:\n"
                        << JackMessages::Text();
    EXPECT_TRUE(soundHostApi) << "the beacon is a device of the sound host API";
    EXPECT_GE(inputs, 1) << "the beacon is an input";
}

} // namespace
