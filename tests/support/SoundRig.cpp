#include "SoundRig.h"

#include "ProcessGroup.h"

#include <jack/jack.h>
#include <portaudio.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// JACK keeps at most 8 servers per machine in a registry of its own, and a server that is
// killed (its test crashed or timed out) keeps its entry for good. A new server takes such an
// entry over only under the same name, so the rigs share 8 names: each rig holds a lock on
// its name for as long as it or its server lives, and a name that a crash left registered is
// cleaned up by the next server that uses it.
constexpr int ServerNames = 8;

std::string FindProgram(const std::string& name) {
    std::string found = FindInPath(name);
    if (found.empty())
        throw std::runtime_error(name + " is not installed (scripts/setup installs jackd2)");
    return found;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

// LeakSanitizer, for the tests that make no application (whose own hook, platform/vcl/Forms.cpp,
// names this library too and takes the place of this one): the JACK client library's Berkeley
// DB (libdb) keeps its allocations when the metadata database that every JACK server on the
// machine shares cannot be opened, as when another server has just removed it.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libdb-\n";
}

std::vector<float> RampSamples(int count) {
    std::vector<float> samples(count);
    // Exact in float and never repeating within 2^24 samples.
    for (int i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i % 16777216) / 16777216.0f;
    return samples;
}

std::vector<float> ToneSamples(double frequency, double seconds, int rate) {
    std::vector<float> samples(size_t(seconds * rate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.3 * std::sin(2 * M_PI * frequency * double(i) / rate));
    return samples;
}

int DeviceIndex(const std::string& name) {
    for (int i = 0; i < Pa_GetDeviceCount(); ++i)
        if (const PaDeviceInfo* info = Pa_GetDeviceInfo(i); info && name == info->name) return i;
    return -1;
}

void EndPortAudio() {
    for (int i = 0; i < 32 && Pa_Terminate() == paNoError; ++i) {
    }
}

int DeviceIndexForAProgram(const std::string& name) {
    if (Pa_Initialize() != paNoError) return -1;
    const int index = DeviceIndex(name);
    EndPortAudio();
    return index;
}

TSoundRig::TSoundRig(TRigOptions options) : options_(std::move(options)) {
    static std::atomic<int> counter{0};
    char pattern[] = "/tmp/tovi-sound-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    try {
        WriteConfiguration();
        ::setenv("ALSA_CONFIG_PATH", (fs::path(folder_) / "asound.conf").c_str(), 1);
        // Clients must never start a server of their own behind the test's back.
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        if (options_.StartServer) {
            StartServerUnderAFreeName();
        } else { // a name no server answers to
            serverName_ =
                "tovi-test-none-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            ::setenv("JACK_DEFAULT_SERVER", serverName_.c_str(), 1);
        }
    } catch (...) {
        StopServer();
        ReleaseServerName();
        fs::remove_all(folder_);
        throw;
    }
}

TSoundRig::~TSoundRig() {
    StopServer();
    ReleaseServerName();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void TSoundRig::WriteConfiguration() {
    std::ofstream conf(fs::path(folder_) / "asound.conf");
    for (size_t i = 0; i < options_.Inputs.size(); ++i) {
        const TRigInput& input = options_.Inputs[i];
        const fs::path raw = fs::path(folder_) / ("input" + std::to_string(i) + ".raw");
        std::ofstream samples(raw, std::ios::binary);
        samples.write(reinterpret_cast<const char*>(input.Samples.data()),
                      static_cast<std::streamsize>(input.Samples.size() * sizeof(float)));
        if (!samples) throw std::runtime_error("cannot write " + raw.string());
        conf << "pcm." << Quoted(input.Name) << " {\n"
             << "    type file\n"
             << "    file \"/dev/null\"\n"
             << "    infile " << Quoted(raw) << "\n"
             << "    format \"raw\"\n"
             << "    slave.pcm {\n"
             << "        type jack\n"
             << "        capture_ports { 0 system:capture_1 }\n"
             << "    }\n"
             << "}\n";
    }
    for (const std::string& name : options_.OutputsOnly)
        conf << "pcm." << Quoted(name) << " {\n"
             << "    type jack\n"
             << "    playback_ports { 0 system:playback_1 }\n"
             << "}\n";
    // PortAudio 19.6 aborts while listing devices when the configuration has no "default"
    // PCM; an output-only one keeps the list of inputs exactly what the test defines.
    conf << "pcm.default {\n"
         << "    type jack\n"
         << "    playback_ports { 0 system:playback_1 }\n"
         << "}\n";
    if (!conf) throw std::runtime_error("cannot write the ALSA configuration");
}

void TSoundRig::StartServer() {
    const std::string jackd = FindProgram("jackd");
    const std::string log = (fs::path(folder_) / "jackd.log").string();
    const std::string rate = std::to_string(options_.Rate);
    std::vector<std::string> args = {jackd, "-n", serverName_, "--no-realtime", "-d", "dummy", "-r",
                                     rate,  "-p", "512"};
    // The server holds its name's lock too, so the name stays taken until it has ended.
    server_ = StartProcessGroup(args, {.LogPath = log, .InheritFd = nameLock_});
}

bool TSoundRig::ServerAnswers(const std::string& name) {
    // A probe that finds no server yet is what the wait expects: libjack's five lines about
    // it, each time, would bury a failing test's own report in its output.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    struct TRestoreMessages {
        ~TRestoreMessages() {
            jack_set_error_function([](const char* text) { std::fprintf(stderr, "%s\n", text); });
            jack_set_info_function([](const char* text) { std::fprintf(stderr, "%s\n", text); });
        }
    } restore;
    jack_status_t jackStatus{};
    jack_client_t* client = jack_client_open(
        "tovi-rig-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
        &jackStatus, name.c_str());
    if (!client) return false;
    const bool ready = jack_port_by_name(client, "system:capture_1") != nullptr;
    jack_client_close(client);
    return ready;
}

void TSoundRig::StartServerUnderAFreeName() {
    // A name that a server outside the rigs answers to, or whose registry entry still names a
    // live process (a killed server's pid since taken by another program), stays refused until
    // that process ends: use another name, so the test never talks to a server not its own.
    std::set<int> refused;
    for (;;) {
        TakeServerName(refused);
        if (ServerAnswers(serverName_)) {
            ReleaseServerName();
            refused.insert(serverIndex_);
            if (static_cast<int>(refused.size()) >= ServerNames)
                throw std::runtime_error("every JACK test server name is in use");
            continue;
        }
        ::setenv("JACK_DEFAULT_SERVER", serverName_.c_str(), 1);
        StartServer();
        try {
            WaitUntilReady();
            return;
        } catch (const std::runtime_error&) {
            const bool nameTaken = ServerLog().find("server already active") != std::string::npos;
            StopServer();
            ReleaseServerName();
            if (!nameTaken || static_cast<int>(refused.size()) + 1 >= ServerNames) throw;
            refused.insert(serverIndex_);
        }
    }
}

void TSoundRig::TakeServerName(const std::set<int>& refused) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        for (int k = 0; k < ServerNames; ++k) {
            if (refused.count(k)) continue;
            const std::string lock =
                "/tmp/tovi-jack-" + std::to_string(::getuid()) + "-" + std::to_string(k) + ".lock";
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0) throw std::runtime_error("cannot open " + lock);
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                nameLock_ = fd;
                serverIndex_ = k;
                serverName_ = "tovi-test-" + std::to_string(k);
                return;
            }
            ::close(fd);
        }
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("all " + std::to_string(ServerNames) +
                                     " JACK server names stayed in use for 60 s");
        std::this_thread::sleep_for(100ms);
    }
}

void TSoundRig::ReleaseServerName() {
    if (nameLock_ >= 0) ::close(nameLock_);
    nameLock_ = -1;
}

void TSoundRig::WaitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            throw std::runtime_error("jackd ended at start:\n" + ServerLog());
        }
        if (ServerAnswers(serverName_)) return;
        std::this_thread::sleep_for(50ms);
    }
    // JACK keeps at most 8 servers per machine; a ninth starts but never answers.
    throw std::runtime_error("jackd did not come up within 20 s (more than 8 JACK servers "
                             "running?):\n" +
                             ServerLog());
}

void TSoundRig::StopServer() {
    StopProcessGroup(server_);
}

void TSoundRig::KillServer(int signal) {
    if (server_ <= 0) return;
    ::kill(-server_, signal);
    // Reaped; what the signal has not ended within the stop's bound is killed.
    StopProcessGroup(server_);
}

std::string TSoundRig::ServerLog() const {
    return ReadTextFile((fs::path(folder_) / "jackd.log").string());
}
