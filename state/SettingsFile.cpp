#include "SettingsFile.h"

#include "Dialogs.h"
#include "FormHeights.h"
#include "IniFiles.h"
#include "SysUtils.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <variant>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace {

const char* const Section = "GenParms";

std::string folderOverride;

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Characters, not bytes: the GUI is UTF-8.
std::size_t CharacterCount(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string CutToCharacters(const std::string& s, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == characters)
            return s.substr(0, i);
    }
    return s;
}

// A name that cannot leave the settings folder or end the path early. The length is left to
// the file system here: sets listed from the folder may have longer names than users may type.
bool UsableInFileName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

// A double as a whole number for the keys kept as integers: toward zero, within int's range.
int TruncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(std::trunc(value));
}

// ---- the key table ----

enum class TKeyType { Int, Bool, Float, String };

enum TKeyFlags : unsigned {
    NoFlags = 0,
    WrittenAsZero = 1u << 0, // PolyFFT, VFReal, VFDisp
    NeverRead = 1u << 1,     // not read and not given a default (VFReal, VFDisp, the version)
    CardKey = 1u << 2,       // read only while PromptsAllowed; the defaults always reset it
    CenteringKey = 1u << 3,  // read only while Centering is 0; the defaults leave it
    Cut127 = 1u << 4,        // texts cut to 127 characters
};

using THolder = std::variant<std::monostate, int*, std::atomic<int>*, bool*, double*, float*,
                             std::string*, char*>;

// A check that a read number must pass, else the key takes its default for a missing key. Each
// keeps a key that places, sizes, divides or bounds something within what the program's own
// controls and handlers can give it, so that a save and a load never change a value.
using TValidNumber = bool (*)(double);

bool Positive(double v) {
    return v > 0;
}

bool NotNegative(double v) {
    return v >= 0;
}

// The FFT sizes of the modes and of the band view are powers of two from 2048 to 2^23.
bool FftSize(double v) {
    if (v < 2048 || v > 8388608) return false;
    const auto n = static_cast<long>(v);
    return n == v && (n & (n - 1)) == 0;
}

// The processed rates of the modes and of the band view: 6000 S/s, 12000 in CW (NDB), 375 in the
// Res modes.
bool ProcessedRate(double v) {
    return v == 375 || v == 6000 || v == 12000;
}

// A window's place as the window system gives it: X11 coordinates are 16-bit.
bool WindowCoordinate(double v) {
    return v >= -32768 && v <= 32767;
}

// The start or the centre of a view: the slider, the dragged rulers and the mode's centring keep
// every view within the widest band, 0 to 6000 Hz (CW (NDB) at 12000 S/s).
bool ViewFrequency(double v) {
    return v >= 0 && v <= 6000;
}

// The 0 dB reference: below 0 none is chosen; a chosen one is at least 1e-6.
bool ReferencePower(double v) {
    return v < 0 || v >= 1e-6;
}

// The file log's setup dialog takes 0 to 9999 seconds.
bool LogInterval(double v) {
    return v >= 0 && v <= 9999;
}

struct TSettingKey {
    const char* Name;
    TKeyType Type;
    THolder Holder;
    std::string Missing; // as file text: the value of a key absent or unreadable in a valid file
    std::string NoFile;  // the value taken when there is no valid file
    unsigned Flags = NoFlags;
    TValidNumber Valid = nullptr;
    const char* Fixed = nullptr; // written as this text whatever holds (the validity keys)
};

// Every key in the order a save writes it. Holders of the state, the process-wide variables, the
// card choice and `window` (the values that live in the controls).
std::vector<TSettingKey> KeyTable(TMainFormState& s, TWindowSettings& window,
                                  const TScreenSizes& screen) {
    using T = TKeyType;
    const std::string ham = HomeFolder() + "/Ham";
    const std::string zero = "0", one = "1";
    return {
        {"Version", T::String, {}, "", "", NeverRead, nullptr, "V2_056"},
        {"Sanity_Level", T::String, {}, "", "", NeverRead, nullptr, "5"},
        {"TopPos", T::Int, &s.TopPos, zero, zero, NoFlags, WindowCoordinate},
        {"LeftPos", T::Int, &s.LeftPos, "718",
         std::to_string(screen.ScreenWidth - screen.MainFormWidth), NoFlags, WindowCoordinate},
        {"SpTopPos", T::Int, &s.SpTopPos, zero,
         std::to_string(screen.ScreenHeight - screen.SpectrumHeight - 30), NoFlags,
         WindowCoordinate},
        {"SpLeftPos", T::Int, &s.SpLeftPos, zero, zero, NoFlags, WindowCoordinate},
        {"AvgBoth", T::Bool, &AvgBoth, zero, zero},
        {"ExclAudio", T::Bool, &s.ExclAudio, one, zero},
        {"BandView", T::Bool, &s.BandView, one, zero},
        {"Utime", T::Bool, &s.Utime, zero, zero},
        {"SeqLocked", T::Bool, &s.SeqLocked, zero, zero},
        {"UseTimeStamp", T::Bool, &s.UseTimeStamp, zero, zero},
        {"ShowSeconds", T::Bool, &s.ShowSeconds, one, one},
        {"AutoRun", T::Bool, &s.AutoRun, zero, zero},
        {"CaptSet", T::Bool, &s.CaptSet, zero, zero},
        {"AutoActivate", T::Bool, &s.AutoActivate, zero, zero},
        {"AutoCapt", T::Bool, &s.AutoCapt, zero, zero},
        {"AutoSync", T::Bool, &s.AutoSync, zero, zero},
        {"AutoStartLog", T::Bool, &s.AutoStartLog, zero, zero},
        {"LogSetup", T::Bool, &s.LogSetup, zero, zero},
        {"FRange", T::Int, &s.FRange, zero, zero},
        {"UsrFreq", T::Float, &s.UsrFreq, "600", "600"},
        {"UsrRate", T::Int, &UsrRate, "48000", "48000", NoFlags, Positive},
        {"QRSMode", T::Int, &s.QRSMode, "5", "5"},
        {"Speed", T::Int, &s.Speed, "2", "2"},
        {"Ticks", T::Int, &s.Ticks, one, one},
        {"TickInt", T::Int, &s.TickInt, zero, zero},
        {"TickPos", T::Int, &s.TickPos, one, one},
        {"Priv", T::Int, &s.Priv, zero, zero},
        {"UserTickInt", T::Int, &s.UserTickInt, "10", "10"},
        {"Gain", T::Int, &s.Gain, "2", "2"},
        {"GrStatus", T::Int, &s.GrStatus, zero, zero},
        {"WichPal", T::Int, &s.WichPal, zero, zero},
        {"RefVal", T::Float, &s.RefVal, "-1", "-1", NoFlags, ReferencePower},
        {"CardRate", T::Int, &SampleRate, "48000", "48000", NoFlags, Positive},
        {"SRate", T::Int, &SRate, "6000", "6000", NoFlags, ProcessedRate},
        {"SpecSize", T::Int, &SpecSize, "4096", "4096", NoFlags, FftSize},
        {"HFInizio", T::Float, &s.HFInizio, zero, zero, NoFlags, ViewFrequency},
        {"VFInizio", T::Float, &s.VFInizio, zero, zero, NoFlags, ViewFrequency},
        {"HVStyle", T::String, &s.HVStyle, "V", "V"},
        {"PolyFFT", T::Bool, &s.PolyFFT, zero, zero, WrittenAsZero},
        {"FSliderPos", T::Int, &window.FSliderPos, zero, zero},
        {"SensitivityPosition", T::Int, &window.SensitivityPosition, "40", "40"},
        {"ContrastPosition", T::Int, &window.ContrastPosition, "40", "40"},
        {"ProgNum", T::Int, &s.ProgNum, zero, zero},
        {"CaptInt", T::Int, &s.CaptInt, "60", "60", NoFlags, NotNegative},
        {"CaptFile", T::String, &s.CaptFile, ham, ham, Cut127},
        {"ImgType", T::Int, &s.ImgType, "3", zero},
        {"JPGQuality", T::Int, &s.JPGQuality, "75", "50"},
        {"VFReal", T::Float, &s.VFReal, "", "", WrittenAsZero | NeverRead},
        {"VFDisp", T::Float, &s.VFDisp, "", "", WrittenAsZero | NeverRead},
        {"VOffset", T::Float, &s.VOffset, zero, zero},
        {"HFReal", T::Float, &s.HFReal, "1000", "1000"},
        {"HFDisp", T::Float, &s.HFDisp, "1000", "1000"},
        {"SampCorrFact", T::Float, &s.SampCorrFact, one, one, NoFlags, Positive},
        {"HOffset", T::Float, &s.HOffset, zero, zero},
        {"VMId", T::Float, &s.VMId, "150", "800", NoFlags, ViewFrequency},
        {"LogFileIntv", T::Int, &s.LogFileIntv, "10", "10", NoFlags, LogInterval},
        {"VerticalInc", T::Int, &s.VerticalInc, zero, zero},
        {"FTPPort", T::Int, &s.FTPPort, "21", "21"},
        {"LogFileName", T::String, &s.LogFileName, ham + "/tovilog.csv", ham + "/tovilog.csv",
         Cut127},
        {"CallLoc", T::String, &window.CallLoc, "Call and Loc. not set", "Call and Loc. not set"},
        {"Server", T::String, &Server, "ftp.example.com", "ftp.example.com"},
        {"userName", T::String, &userName, "user", "user"},
        {"Password", T::String, &Password, "kumbelot", "kumbelot"},
        {"Directory", T::String, &Directory, "/", "/"},
        {"InCardNameW", T::String, &s.CardChoice.DeviceName, "", "", CardKey},
        {"DevIdInvW", T::Int, &s.CardChoice.ChosenDevice, "-1", "-1", CardKey},
        {"IBoxIdW", T::Int, &s.CardChoice.ListPos, zero, zero, CardKey},
        {"AverageFactor", T::Int, &AverageFactor, one, one},
        {"WavChunk", T::Int, &WavChunk, zero, zero},
        {"AutoRate", T::Bool, &AutoRate, one, one},
        {"IPAddress", T::String, &IPAddress, "127.0.0.1", "127.0.0.1"},
        {"PortNumOut", T::Int, &PortNumOut, "5678", "5678"},
        {"PortNumIn", T::Int, &PortNumIn, "8765", "8765"},
        {"Centering", T::Int, &s.Centering, one, "", CenteringKey},
    };
}

// ---- holders ----

void SetNumber(const THolder& holder, double value) {
    if (auto p = std::get_if<int*>(&holder)) **p = TruncToInt(value);
    if (auto p = std::get_if<std::atomic<int>*>(&holder)) **p = TruncToInt(value);
    if (auto p = std::get_if<bool*>(&holder)) **p = value != 0;
    if (auto p = std::get_if<double*>(&holder)) **p = value;
    if (auto p = std::get_if<float*>(&holder)) **p = static_cast<float>(value);
}

double GetNumber(const THolder& holder) {
    if (auto p = std::get_if<int*>(&holder)) return **p;
    if (auto p = std::get_if<std::atomic<int>*>(&holder)) return **p;
    if (auto p = std::get_if<bool*>(&holder)) return **p ? 1 : 0;
    if (auto p = std::get_if<double*>(&holder)) return **p;
    if (auto p = std::get_if<float*>(&holder)) return **p;
    return 0;
}

// The layout letter is the one text kept as a character: only "H" or "V" mean a layout, and the
// line length of every waterfall array follows from it.
void SetText(const TSettingKey& key, const std::string& text) {
    if (auto p = std::get_if<std::string*>(&key.Holder))
        **p = key.Flags & Cut127 ? CutToCharacters(text, 127) : text;
    if (auto p = std::get_if<char*>(&key.Holder))
        **p = !text.empty() && (text[0] == 'H' || text[0] == 'V') ? text[0] : key.Missing[0];
}

std::string GetText(const THolder& holder) {
    if (auto p = std::get_if<std::string*>(&holder)) return **p;
    if (auto p = std::get_if<char*>(&holder)) return std::string(1, **p);
    return "";
}

// A default given as file text, into the key's holder.
void SetDefault(const TSettingKey& key, const std::string& text) {
    switch (key.Type) {
    case TKeyType::Int:
    case TKeyType::Bool:
        SetNumber(key.Holder, StrToIntDef(text, 0));
        break;
    case TKeyType::Float:
        SetNumber(key.Holder, StrToFloatDef(text, 0));
        break;
    case TKeyType::String:
        SetText(key, text);
        break;
    }
}

void ReadKey(const TIniFile& ini, const TSettingKey& key) {
    switch (key.Type) {
    case TKeyType::Int: {
        const int fallback = StrToIntDef(key.Missing, 0);
        const int value = ini.ReadInteger(Section, key.Name, fallback);
        SetNumber(key.Holder, key.Valid && !key.Valid(value) ? fallback : value);
        break;
    }
    case TKeyType::Bool:
        SetNumber(key.Holder, ini.ReadBool(Section, key.Name, key.Missing == "1"));
        break;
    case TKeyType::Float: {
        const double fallback = StrToFloatDef(key.Missing, 0);
        const double value = ini.ReadFloat(Section, key.Name, fallback);
        SetNumber(key.Holder, key.Valid && !key.Valid(value) ? fallback : value);
        break;
    }
    case TKeyType::String:
        SetText(key, ini.ReadString(Section, key.Name, key.Missing));
        break;
    }
}

void WriteKey(TIniFile& ini, const TSettingKey& key) {
    if (key.Fixed) {
        ini.WriteString(Section, key.Name, key.Fixed);
    } else if (key.Flags & WrittenAsZero) {
        ini.WriteString(Section, key.Name, "0");
    } else {
        switch (key.Type) {
        case TKeyType::Int: // also the doubles and the float kept as integers: truncated
            ini.WriteInteger(Section, key.Name, TruncToInt(GetNumber(key.Holder)));
            break;
        case TKeyType::Bool:
            ini.WriteBool(Section, key.Name, GetNumber(key.Holder) != 0);
            break;
        case TKeyType::Float:
            ini.WriteFloat(Section, key.Name, GetNumber(key.Holder));
            break;
        case TKeyType::String:
            ini.WriteString(Section, key.Name, GetText(key.Holder));
            break;
        }
    }
}

// Version's second character "2", its fourth to sixth characters a decimal number of at least
// 22, Sanity_Level exactly "5". A version without such a number is invalid too.
bool ValidSettingsFile(const TIniFile& ini) {
    const std::string version = ini.ReadString(Section, "Version", "");
    if (version.size() < 2 || version[1] != '2') return false;
    const std::string number = version.size() > 3 ? version.substr(3, 3) : "";
    if (number.empty()) return false;
    for (char c : number)
        if (c < '0' || c > '9') return false;
    if (std::stoi(number) < 22) return false;
    return ini.ReadString(Section, "Sanity_Level", "") == "5";
}

// The capture prefix: what follows the last "/" of CaptFile, or all of it.
std::string LastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::string SettingsFolder() {
    if (!folderOverride.empty()) return folderOverride;
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path()) return "./";
    std::string folder = exe.parent_path().string();
    if (folder.back() != '/') folder += '/';
    return folder;
}

void SetSettingsFolder(const std::string& folder) {
    folderOverride = folder;
    if (!folderOverride.empty() && folderOverride.back() != '/') folderOverride += '/';
}

std::string SettingsFileName(const std::string& setName) {
    return SettingsFolder() + "ToviV2_" + setName + ".ini";
}

bool ValidSetName(const std::string& name) {
    return UsableInFileName(name) && !StartsWith(name, "*") &&
           CharacterCount(name) <= MaxSetNameLength;
}

void TSettingsWindows::ShowWriteError(const std::string&) {
    ShowSettingsWriteError();
}

void ShowSettingsWriteError() {
    MessageBox(MsgOwner,
               "Unable to write the INI file. Check the permissions.\n\nHave you perhaps "
               "(wrongly) installed the program in the sacred 'Program Files' folder ?",
               "ToviV2 problem", MB_OK | MB_ICONERROR);
}

void LoadSettingsSet(TMainFormState& state, const std::string& name, TSettingsWindows& windows) {
    PromptsAllowed = StartsWith(name, "*") || name.find("LastUsed") != std::string::npos;
    state.SetName = name;
    windows.SetNameChanged();

    TWindowSettings window;
    bool loaded = false;
    if (!StartsWith(name, "*")) {
        // A name that is no file name (only a program error could pass one) finds no file.
        const TIniFile ini(UsableInFileName(name) ? SettingsFileName(name) : std::string());
        if (ini.Existed()) state.IniPath = ini.FileName();
        loaded = ini.Existed() && !ini.Refused() && ValidSettingsFile(ini);
        if (loaded) {
            for (const TSettingKey& key : KeyTable(state, window, {})) {
                if (key.Flags & NeverRead) continue;
                if ((key.Flags & CardKey) && !PromptsAllowed) continue;
                if ((key.Flags & CenteringKey) && state.Centering != 0) continue;
                ReadKey(ini, key);
            }
        } else {
            windows.ShowDefaultsMessage();
        }
    }
    if (!loaded) {
        for (const TSettingKey& key : KeyTable(state, window, windows.ScreenSizes()))
            if (!(key.Flags & (NeverRead | CenteringKey))) SetDefault(key, key.NoFile);
    }

    // The waterfall's size and the bin width follow from these; nothing else checks them.
    state.VerticalInc = ClampVerticalInc(state.VerticalInc, state.BaseHeights[0]);
    state.ProcessedRate = SRate;
    state.BinWidth = state.ProcessedRate / SpecSize;

    TLoadedControls controls;
    controls.DefaultsTaken = !loaded;
    controls.FSliderPos = window.FSliderPos;
    controls.SensitivityPosition = window.SensitivityPosition;
    controls.ContrastPosition = window.ContrastPosition;
    controls.CallLoc = window.CallLoc;
    controls.CaptPrefixName = LastComponent(state.CaptFile);
    windows.ApplyLoadedControls(controls);
}

bool SaveSettingsSet(TMainFormState& state, const std::string& name, TSettingsWindows& windows) {
    if (name != "Wine") {
        state.SetName = name;
        windows.SetNameChanged();
    }
    TWindowSettings window = windows.ReadWindowSettings();
    state.TopPos = window.TopPos;
    state.LeftPos = window.LeftPos;
    state.SpTopPos = window.SpTopPos;
    state.SpLeftPos = window.SpLeftPos;
    // The rulers decide what is stored, also when the user has dragged them.
    state.HFInizio = window.HFreqStart;
    state.VFInizio = window.VFreqStart;

    try {
        if (!UsableInFileName(name))
            throw EIniFileException("\"" + name + "\" cannot be part of a file name");
        if (StartsWith(name, "*"))
            throw EIniFileException("\"" + name + "\" would load the defaults, not the set");
        const std::string path = SettingsFileName(name);
        TIniFile ini(path);
        if (ini.Existed() && (ini.Refused() || !ValidSettingsFile(ini))) {
            KeepFileAside(path, ".invalid");
            ini.Clear();
        }
        std::vector<std::string> names;
        for (const TSettingKey& key : KeyTable(state, window, {})) {
            WriteKey(ini, key);
            names.emplace_back(key.Name);
        }
        // A file that loaded can always be saved again: what does not fit beside the keys is
        // the lines of others, and the last of them give way.
        ini.KeepWithin(TIniFile::MaxFileSize, Section, names);
        ini.UpdateFile();
        return true;
    } catch (const EIniFileException& e) {
        windows.ShowWriteError(e.Message());
        return false;
    }
}
