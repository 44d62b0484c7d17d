// A demonstration signal for a machine without a receiver: a JACK client that plays, forever
// and paced by the JACK server, what a receiver tuned to a slow-CW band would give: a steady
// carrier, a beacon keying "TOVI" in three-second dots a little above it, and noise.
//
//   tovi_demo_beacon SERVER-NAME
//
// The client registers as "beacon" with one output port, "beacon:out"; the ALSA PCM that the
// program opens reads that port. It writes "ready" on its standard output once the port plays.

#include <jack/jack.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double Carrier = 760.0; // Hz
constexpr double Beacon = 820.0;  // Hz
constexpr double Dot = 3.0;       // seconds, QRSS 3

// The key pattern of "TOVI" in dot units: 1 key down, 0 key up.
std::vector<int> KeyPattern() {
    const char* letters[] = {"-", "---", "...-", ".."};
    std::vector<int> units;
    for (const char* letter : letters) {
        for (const char* e = letter; *e; ++e) {
            const int length = *e == '-' ? 3 : 1;
            units.insert(units.end(), length, 1);
            units.push_back(0);
        }
        units.insert(units.end(), 2, 0); // three units between letters
    }
    units.insert(units.end(), 4, 0); // seven between words
    return units;
}

struct Generator {
    double rate = 48000;
    double carrierPhase = 0, beaconPhase = 0;
    std::uint64_t sample = 0;
    std::uint32_t noise = 12345;
    std::vector<int> pattern = KeyPattern();
    double envelope = 0;

    float Next() {
        const double t = double(sample++) / rate;
        const size_t unit = size_t(t / Dot) % pattern.size();
        // Soft keying: the envelope follows the key in about 50 ms, so the trace has no clicks.
        envelope += (pattern[unit] - envelope) * (1.0 / (0.05 * rate));
        carrierPhase = std::fmod(carrierPhase + 2 * M_PI * Carrier / rate, 2 * M_PI);
        beaconPhase = std::fmod(beaconPhase + 2 * M_PI * Beacon / rate, 2 * M_PI);
        noise = noise * 1664525u + 1013904223u; // uniform noise from a linear congruence
        const double white = (double(noise >> 8) / double(1u << 24) - 0.5) * 0.2;
        return float(0.004 * std::sin(carrierPhase) + 0.01 * envelope * std::sin(beaconPhase) +
                     white);
    }
};

Generator generator;
jack_port_t* port = nullptr;
std::atomic<bool> stop{false};

int Process(jack_nframes_t frames, void*) {
    auto* out = static_cast<jack_default_audio_sample_t*>(jack_port_get_buffer(port, frames));
    for (jack_nframes_t i = 0; i < frames; ++i)
        out[i] = generator.Next();
    return 0;
}

void OnSignal(int) { stop = true; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SERVER-NAME\n", argv[0]);
        return 2;
    }
    jack_status_t status{};
    jack_client_t* client = jack_client_open(
        "beacon", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, argv[1]);
    if (!client) {
        std::fprintf(stderr, "tovi_demo_beacon: no JACK server named %s\n", argv[1]);
        return 1;
    }
    generator.rate = jack_get_sample_rate(client);
    port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!port || jack_set_process_callback(client, Process, nullptr) != 0 ||
        jack_activate(client) != 0) {
        std::fprintf(stderr, "tovi_demo_beacon: cannot start the client\n");
        jack_client_close(client);
        return 1;
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // Whoever started us may connect to "beacon:out" from now on.
    std::puts("ready");
    std::fflush(stdout);
    while (!stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    jack_client_close(client);
    return 0;
}
