#pragma once
// Puts the C library (and the global C++ locale) into a locale whose decimal separator is a
// comma, as Qt does from the environment of a German or French user, and back afterwards.
// Uses an installed locale (Debian package locales-all) or, failing that, one generated with
// localedef into a private folder; Available() is false only when neither can be had.

#include "support/TempFolder.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <string>

class CommaLocale {
public:
    CommaLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        saved_ = current ? current : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "it_IT.UTF-8"})
            if (Use(name)) return;
        Generate();
    }
    ~CommaLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
        std::locale::global(std::locale::classic());
        if (generated_) ::unsetenv("LOCPATH");
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    bool Available() const { return !name_.empty(); }
    const std::string& Name() const { return name_; }

private:
    // Taken only when the C library really writes a comma under it.
    bool Use(const std::string& name) {
        if (!std::setlocale(LC_ALL, name.c_str())) return false;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        if (std::string(text) != "1,5") {
            std::setlocale(LC_ALL, saved_.c_str());
            return false;
        }
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
        }
        name_ = name;
        return true;
    }

    void Generate() {
        folder_ = std::make_unique<TempFolder>("tovi-locale");
        const std::string target = *folder_ / "de_DE.UTF-8";
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        ::setenv("LOCPATH", folder_->path().c_str(), 1);
        generated_ = true;
        if (!Use("de_DE.UTF-8")) Use(target);
    }

    std::string saved_;
    std::string name_;
    std::unique_ptr<TempFolder> folder_;
    bool generated_ = false;
};
