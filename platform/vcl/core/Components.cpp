/*
 * Holds an ordered list of strings and runs OnChange after each change that goes through Changed.
 * Add reports its change as an append; every other change is reported as a plain one.
 */
#include "Components.h"

#include <algorithm>
#include <stdexcept>

// The append flag is set only while OnChange runs and is cleared once the handler returns.
void TStrings::Changed(bool appended) {
    lastChangeAppended_ = appended;
    if (OnChange) OnChange(this);
    lastChangeAppended_ = false;
}

void TStrings::SetString(int i, const std::string& s) {
    // at() throws std::out_of_range before anything is changed or reported.
    items_.at(static_cast<size_t>(i)) = s;
    Changed();
}

int TStrings::Add(const std::string& s) {
    items_.push_back(s);
    Changed(true);
    return Count() - 1;
}

void TStrings::Insert(int i, const std::string& s) {
    // i == Count() is allowed here and appends at the end, unlike in Delete.
    if (i < 0 || i > Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
    items_.insert(items_.begin() + i, s);
    Changed();
}

void TStrings::Delete(int i) {
    if (i < 0 || i >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
    items_.erase(items_.begin() + i);
    Changed();
}

void TStrings::Clear() {
    // Clearing an empty list reports no change.
    if (items_.empty()) return;
    items_.clear();
    Changed();
}

int TStrings::IndexOf(const std::string& s) const {
    auto it = std::find(items_.begin(), items_.end(), s);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::Assign(const TStrings& other) {
    items_ = other.items_;
    Changed();
}

std::string TStrings::Text() const {
    std::string text;
    // Every line ends with "\n", even the last: {"a","b"} gives "a\nb\n".
    for (const auto& s : items_)
        text += s + "\n";
    return text;
}

void TStrings::SetText(const std::string& text) {
    items_.clear();
    size_t start = 0;
    // A final newline adds no empty item: "a\r\nb\n" gives {"a","b"}. Empty text gives an empty
    // list, but Changed still runs.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        items_.push_back(line);
        start = end + 1;
    }
    Changed();
}
