#pragma once
// A paced sound card for tests. A JACK server with the dummy driver keeps time; an ALSA
// configuration of our own (ALSA_CONFIG_PATH, so nothing of the machine's configuration is
// seen) offers PCMs through it:
// - a file input: a `file` PCM whose `infile` is a raw 32-bit float sample file, over a JACK
//   capture port. It is paced by the JACK server and delivers the file's samples exactly.
// - an output-only PCM, which must never show up where inputs are listed.
// PortAudio names each device after its PCM.
//
// The environment is set in the constructor, so the rig must exist before PortAudio is
// initialised. The destructor stops the server (its whole process group); the server is also
// killed when the test process dies, so a crashed test leaves nothing running. Servers are named
// from a pool of 8 shared by every test on the machine (see SoundRig.cpp), so a killed server
// never costs one of JACK's 8 server places for good.

#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

// Names the tests give their PCMs (and so PortAudio its devices).
inline const std::string InputA = "Tovi test input A";
inline const std::string InputB = "Tovi test input B";
inline const std::string OutputOnly = "Tovi test output";

struct TRigInput {
    std::string Name;
    std::vector<float> Samples; // delivered from the first callback on; keep it long enough
};

struct TRigOptions {
    int Rate = 48000;
    std::vector<TRigInput> Inputs;
    std::vector<std::string> OutputsOnly;
    // Without a server the PCMs cannot open: PortAudio then finds no device at all.
    bool StartServer = true;
};

class TSoundRig {
public:
    // Throws std::runtime_error (with the server's log) when the server does not come up.
    explicit TSoundRig(TRigOptions options);
    ~TSoundRig();
    TSoundRig(const TSoundRig&) = delete;
    TSoundRig& operator=(const TSoundRig&) = delete;

    std::string ServerLog() const;
    // Ends the server with the signal as a crash or a user would (SIGKILL, SIGTERM), and waits
    // until it has gone; its clients are left to find out.
    void KillServer(int signal);
    const std::string& Folder() const { return folder_; }

private:
    static bool ServerAnswers(const std::string& name);
    void StartServerUnderAFreeName();
    void TakeServerName(const std::set<int>& refused);
    void ReleaseServerName();
    void WriteConfiguration();
    void StartServer();
    void WaitUntilReady();
    void StopServer();

    TRigOptions options_;
    std::string folder_;
    std::string serverName_;
    pid_t server_ = -1;
    int nameLock_ = -1; // held while the server name is ours
    int serverIndex_ = -1;
};

// A test signal: a ramp of distinct values, so that a lost, repeated or shifted sample shows.
std::vector<float> RampSamples(int count);
// A sine tone at 0.3 of full scale.
std::vector<float> ToneSamples(double frequency, double seconds, int rate = 48000);

// PortAudio's index of the device with that name, or -1.
int DeviceIndex(const std::string& name);
// Ends PortAudio however often it was initialised, so the next case starts from nothing.
void EndPortAudio();
// The index of the device with that name as a program started now sees it (PortAudio started
// for the look and ended again), or -1.
int DeviceIndexForAProgram(const std::string& name);
