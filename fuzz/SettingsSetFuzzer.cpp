// A settings set loaded from any file: the load never fails, and every value that places,
// sizes, divides or bounds something comes out within what the program's own controls give it,
// whatever the file says.

#include "SettingsFile.h"

#include "FuzzSupport.h"

#include <cmath>
#include <cstdlib>

namespace {

// The main window's part: the load's calls answered, nothing shown.
class FuzzWindows : public TSettingsWindows {
public:
    TScreenSizes ScreenSizes() override { return {1920, 1080, 1100, 400}; }
    TWindowSettings ReadWindowSettings() override { return {}; }
    void SetNameChanged() override {}
    void ShowDefaultsMessage() override {}
    void ApplyLoadedControls(const TLoadedControls&) override {}
    void ShowWriteError(const std::string&) override {}
};

bool PowerOfTwoFft(int n) {
    return n >= 2048 && n <= 8388608 && (n & (n - 1)) == 0;
}

bool Within(double v, double low, double high) {
    return v >= low && v <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TRecordingMainForm& form = FuzzMainForm();
    static const bool ready = [] {
        SetSettingsFolder(std::string(FuzzFolder()) + "/");
        return true;
    }();
    (void)ready;
    // "LastUsed" reads the most keys: the card's too.
    static const std::string path = SettingsFileName("LastUsed");
    WriteFuzzFile(path, data, size);

    FuzzWindows windows;
    form.Centering = 0; // so that the file's own value is read
    form.BaseHeights[0] = 640;
    LoadSettingsSet(form, "LastUsed", windows);

    if (!PowerOfTwoFft(SpecSize) || !(SRate > 0) || !(UsrRate > 0) || !(SampleRate > 0) ||
        !(form.SampCorrFact > 0) || !std::isfinite(form.BinWidth) || !(form.BinWidth > 0))
        std::abort();
    for (int position : {form.TopPos, form.LeftPos, form.SpTopPos, form.SpLeftPos})
        if (!Within(position, -32768, 32767)) std::abort();
    for (double frequency : {form.HFInizio, form.VFInizio, form.VMId})
        if (!Within(frequency, 0, 6000)) std::abort();
    if ((SRate != 375 && SRate != 6000 && SRate != 12000) || !std::isfinite(form.RefVal) ||
        (form.RefVal >= 0 && form.RefVal < 1e-6) || form.CaptInt < 0 ||
        !Within(form.LogFileIntv, 0, 9999) || !std::isfinite(form.SampCorrFact))
        std::abort();
    form.ClearActions();
    return 0;
}
