// Every numeric key of a settings set at values that no control of the program can give it,
// each in the real program as an unattended grabber starts it: from "LastUsed" beside it,
// offscreen, acquiring from the paced test sound card and logging each spectrum line to a CSV
// file. Whatever the file says, the program must start, draw lines, keep its memory bounded and
// end on SIGTERM with exit status 0, or, when the value names no card it can open, end by itself
// with status 2. (The flags are left out: any value of theirs reads as on or off, which their
// menu items give.)

#include "ProgramRun.h"
#include "SoundRig.h"
#include "WaitBounds.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct TKeyRow {
    std::vector<std::string> Keys; // set to the same value in one program
    bool Integer;                  // read as an integer, else as a float
    bool BandView; // the layout whose view the keys set (band view also gives lines fastest)
    bool Lines;    // lines reach the CSV log whatever the value (not with the log's interval
                   // itself, nor with a device index that names another device)
    bool MayNameNoCard = false; // a value may name no card: the headless start cannot go on
};

// How test names show a row: by its keys.
void PrintTo(const TKeyRow& row, std::ostream* out) {
    for (const std::string& key : row.Keys)
        *out << (&key == &row.Keys.front() ? "" : " ") << key;
}

// Keys that share a row act apart from each other: none of them keeps another from being used.
const TKeyRow Keys[] = {
    {{"TopPos", "LeftPos", "SpTopPos", "SpLeftPos"}, true, true, true},
    {{"FRange"}, true, true, true},
    {{"UsrFreq"}, false, true, true},
    {{"UsrRate"}, true, true, true},
    {{"QRSMode"}, true, true, true},
    {{"Speed"}, true, true, true},
    // The choices of one menu group each (and the capture format's radio buttons).
    {{"Ticks", "TickInt", "TickPos", "Priv", "Gain", "GrStatus", "WichPal", "FTPPort", "Centering",
      "ImgType"},
     true,
     true,
     true},
    {{"UserTickInt"}, true, true, true},
    {{"RefVal"}, false, true, true},
    {{"CardRate"}, true, true, true},
    {{"SRate"}, true, true, true},
    {{"SpecSize"}, true, true, true},
    {{"HFInizio"}, false, true, true},
    {{"VFInizio"}, false, false, true},
    {{"FSliderPos"}, true, false, true},
    {{"SensitivityPosition", "ContrastPosition"}, true, true, true},
    {{"ProgNum", "WavChunk"}, true, true, true}, // kept in the file, used by nothing
    {{"CaptInt"}, true, true, true},
    {{"JPGQuality"}, true, true, true},
    {{"VOffset"}, false, true, true},  // the band view ruler's offset
    {{"HOffset"}, false, false, true}, // the normal view ruler's offset
    {{"HFReal", "HFDisp"}, false, true, true},
    {{"SampCorrFact"}, false, true, true},
    {{"VMId"}, false, false, true},
    {{"LogFileIntv"}, true, true, false},
    {{"VerticalInc"}, true, false, true},
    {{"DevIdInvW"}, true, true, false, true},
    {{"IBoxIdW"}, true, true, true},
    {{"AverageFactor"}, true, true, true},
    {{"PortNumOut", "PortNumIn"}, true, true, true},
};

// Beyond every range, not numbers at all, and the edges of what an integer key can hold. For
// an integer key, text that is no 32-bit integer (±1E308, NAN, INF, 2^31 alike) reads as the
// key's default; 2^31 stands for all of them.
const char* const FloatExtremes[] = {"1E308", "-1E308", "NAN", "INF", "-1", "2147483648", "0"};
const char* const IntegerExtremes[] = {"-1", "2147483648", "2147483647", "-2147483648", "0"};

// Far above what the program needs in band view (about 250 MB resident), far below what a
// program that piles up memory reaches in the time it is given. Built with a sanitizer, the
// program's memory is mostly the sanitizer's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long MemoryLimitKb = 3000 * 1024;
#else
constexpr long MemoryLimitKb = 1000 * 1024;
#endif

// A set that starts the grabber on the rig's device and logs every spectrum line, with the
// row's keys at `value`.
std::string Settings(const TProgramRun& run, int device, const TKeyRow& row,
                     const std::string& value) {
    const std::string folder = run.Folder().string();
    std::vector<std::pair<std::string, std::string>> keys = {
        {"Version", "V2_056"},
        {"Sanity_Level", "5"},
        {"AutoRun", "1"},
        {"InCardNameW", InputA},
        {"DevIdInvW", std::to_string(device)},
        {"IBoxIdW", "0"},
        {"QRSMode", "5"},
        {"Speed", "2"},
        {"FRange", "0"},
        {"BandView", row.BandView ? "1" : "0"},
        {"LogSetup", "1"},
        {"AutoStartLog", "1"},
        {"LogFileIntv", "0"},
        {"LogFileName", folder + "/tovilog.csv"},
        {"CaptFile", folder + "/grab"},
    };
    for (const std::string& key : row.Keys) {
        const auto at =
            std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.first == key; });
        if (at != keys.end())
            at->second = value;
        else
            keys.emplace_back(key, value);
    }
    std::ostringstream ini;
    ini << "[GenParms]\n";
    for (const auto& [name, text] : keys)
        ini << name << "=" << text << "\n";
    return ini.str();
}

std::size_t LogLines(const TProgramRun& run) {
    const std::string log = run.ReadFile("tovilog.csv");
    std::size_t lines = 0;
    for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2))
        ++lines;
    return lines;
}

// The most memory the process has held resident so far, in kB (0 once it has ended).
long PeakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

struct TValueRun {
    std::string Value;
    std::unique_ptr<TProgramRun> Run;
    long PeakKb = 0;
};

// Notes the program's peak memory and kills it once it is past the limit, so that the test never
// takes the machine's memory. True when the program has come as far as asked (its sound stream
// open, or lines drawn), has ended, or has been killed.
bool Settled(TValueRun& r, bool lines) {
    r.PeakKb = std::max(r.PeakKb, PeakResidentKb(r.Run->Pid()));
    if (r.PeakKb >= MemoryLimitKb) {
        r.Run->Signal(SIGKILL);
        return true;
    }
    if (!r.Run->Running()) return true;
    // The program writes the set "Wine" once it has opened its sound stream.
    return lines ? LogLines(*r.Run) >= 3 : r.Run->Exists("ToviV2_Wine.ini");
}

class ExtremeSettingsKey : public ::testing::TestWithParam<TKeyRow> {};

TEST_P(ExtremeSettingsKey, NeitherHangsNorCrashesNorPilesUpMemory) {
    const TKeyRow& row = GetParam();
    TSoundRig rig(TRigOptions{48000, {{InputA, ToneSamples(800, 120)}}, {}, true});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int device = DeviceIndex(InputA);
    EndPortAudio();
    ASSERT_GE(device, 0);

    // One program for each value, each started once the one before has opened its sound stream
    // or has ended: the JACK client library can deadlock when several programs open and close
    // the clients PortAudio probes with at the same moment.
    std::vector<TValueRun> runs;
    const std::vector<std::string> values =
        row.Integer
            ? std::vector<std::string>(std::begin(IntegerExtremes), std::end(IntegerExtremes))
            : std::vector<std::string>(std::begin(FloatExtremes), std::end(FloatExtremes));
    for (const std::string& value : values) {
        runs.push_back({value, std::make_unique<TProgramRun>(ProgramExecutable())});
        TProgramRun& run = *runs.back().Run;
        run.WriteFile("ToviV2_LastUsed.ini", Settings(run, device, row, value));
        run.Start({}, {{"HOME", run.Folder().string()}});
        WaitFor([&] { return Settled(runs.back(), false); }, Scaled(30s));
    }
    std::vector<bool> settled(runs.size(), false);
    WaitFor(
        [&] {
            for (std::size_t i = 0; i < runs.size(); ++i)
                settled[i] = settled[i] || Settled(runs[i], row.Lines);
            return std::all_of(settled.begin(), settled.end(), [](bool s) { return s; });
        },
        Scaled(90s));

    for (TValueRun& r : runs) {
        TProgramRun& run = *r.Run;
        SCOPED_TRACE(row.Keys.front() + (row.Keys.size() > 1 ? " and the others" : "") + "=" +
                     r.Value);
        const bool running = run.Running();
        r.PeakKb = std::max(r.PeakKb, running ? PeakResidentKb(run.Pid()) : 0);
        EXPECT_LT(r.PeakKb, MemoryLimitKb) << "kB resident at the most";
        if (row.Lines) {
            EXPECT_GE(LogLines(run), 3u) << "lines drawn; " << run.ErrorOutput();
            EXPECT_TRUE(running) << "ended by itself";
        }

        run.Signal(SIGTERM);
        EXPECT_TRUE(run.WaitExit(Scaled(30s))) << "the program did not end after SIGTERM";
        EXPECT_EQ(run.TermSignal(), 0) << run.ErrorOutput();
        // Without its card a headless start ends by itself, with the status that says so.
        EXPECT_EQ(run.ExitStatus(), !running && row.MayNameNoCard ? 2 : 0) << run.ErrorOutput();
        EXPECT_FALSE(run.GroupAlive()) << "a process of the program outlived it";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryNumericKey, ExtremeSettingsKey, ::testing::ValuesIn(Keys),
                         [](const ::testing::TestParamInfo<TKeyRow>& info) {
                             std::string name;
                             for (const std::string& key : info.param.Keys)
                                 name += key;
                             return name;
                         });

} // namespace
