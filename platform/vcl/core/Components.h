#pragma once
// Handler binding and string lists of the class library.

#include "Classes.h"

#include <functional>
#include <string>
#include <vector>

// Binds a handler method to an object, as a form binds its published handlers:
// `Button->OnClick = Handler(this, &TMyForm::ButtonClick);`
template <class C, class R, class... A> auto Handler(C* self, R (C::*method)(A...)) {
    return [self, method](A... args) { return (self->*method)(args...); };
}

// A list of strings with change notification, as list boxes and sliders keep their labels.
class TStrings : public TObject {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetString(int i, const std::string& s);
    int Add(const std::string& s);
    void Insert(int i, const std::string& s);
    void Delete(int i);
    void Clear();
    int IndexOf(const std::string& s) const;
    void Assign(const TStrings& other);
    // Lines joined with "\n", each ended by it.
    std::string Text() const;
    void SetText(const std::string& text);

    TNotifyEvent OnChange;
    // Whether the change just reported was one line added at the end (Add), so that a list
    // shown live can add one line instead of showing all again.
    bool LastChangeAppended() const { return lastChangeAppended_; }

private:
    void Changed(bool appended = false);
    std::vector<std::string> items_;
    bool lastChangeAppended_ = false;
};

class TStringList : public TStrings {};
