/*
 * Serves the program's pictures by name from a fixed list of drawing functions. FindProgramPicture
 * matches names case-insensitively and draws a picture the first time it is asked for. It keeps
 * the RGB32 result in a cache and returns it from there afterwards. FindProgramCursor knows only
 * the hand pointer, with its hot spot at (6, 1), and ProgramPictureNames lists the registered
 * names in registration order.
 */
#include "ProgramResources.h"

#include "Artwork.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>

namespace {

std::string upper(std::string s) {
    // Casting through unsigned char keeps std::toupper defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

struct Entry {
    std::string name;
    std::function<QImage()> draw;
};

const std::vector<Entry>& entries() {
    static const std::vector<Entry> list = [] {
        std::vector<Entry> e;
        auto key = [&](const char* name, int width, bool down) {
            // Captures width and down by value, because the drawing runs later, after this
            // lambda's parameters are gone.
            e.push_back({name, [=] { return artwork::BlueKey(width, down); }});
        };
        key("BUTTON39ON", 39, true);
        key("BUTTON39OFF", 39, false);
        key("BUTTON63ON", 63, true);
        key("BUTTON63OFF", 63, false);
        key("BUTTON118ON", 118, true);
        key("BUTTON118OFF", 118, false);
        e.push_back({"GREYKEYOFF", [] { return artwork::GreyKey(); }});
        e.push_back({"LLED", [] { return artwork::Led(); }});
        e.push_back({"ABOUTPICTURE", [] { return artwork::Backdrop(420, 300); }});
        e.push_back({"MSGPICTURE", [] { return artwork::Backdrop(376, 184); }});
        for (const auto& thumb : artwork::Thumbs()) {
            e.push_back({thumb.name, [thumb] { return artwork::ThumbPicture(thumb); }});
            // Each thumb is registered twice: its picture under its own name and its mask under
            // that name plus Mask, such as Bar1 and Bar1Mask.
            e.push_back({thumb.name + "Mask", [thumb] { return artwork::ThumbMask(thumb); }});
        }
        return e;
    }();
    return list;
}

} // namespace

QImage FindProgramPicture(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, QImage> cache;
    const std::string k = upper(name);
    // Drawing happens while the lock is held, so two threads asking for the same new name draw it
    // only once.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(k); it != cache.end()) return it->second;
    for (const auto& e : entries()) {
        if (upper(e.name) == k) {
            QImage img = e.draw().convertToFormat(QImage::Format_RGB32);
            cache.emplace(k, img);
            return img;
        }
    }
    // Unknown names return a null image and are not cached, so each repeated request scans the
    // whole list again.
    return {};
}

ProgramCursor FindProgramCursor(const std::string& name) {
    if (upper(name) == "HANDPOINTER") return {artwork::HandPointer(), 6, 1};
    return {};
}

std::vector<std::string> ProgramPictureNames() {
    std::vector<std::string> names;
    for (const auto& e : entries())
        names.push_back(e.name);
    return names;
}
