#pragma once
// TObject and TComponent: the class library's ownership model. A component deletes the
// components it owns when it goes, and a component that goes first leaves its owner's list, so
// either order is safe. Controls are created with `new TSomething(Owner)` and never deleted by
// hand unless they were made without an owner.

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Binds a handler method to an object, as a form binds its published handlers:
// `Button->OnClick = Handler(this, &TMyForm::ButtonClick);`
template <class C, class R, class... A> auto Handler(C* self, R (C::*method)(A...)) {
    return [self, method](A... args) { return (self->*method)(args...); };
}

enum TComponentStateFlag { csLoading = 1, csDesigning = 2, csDestroying = 4 };

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }

    // A component made while a form is designed would show design-time defaults; the program
    // never runs in a designer, so this holds none of csDesigning.
    int ComponentState() const { return state_; }
    bool Designing() const { return (state_ & csDesigning) != 0; }

    std::string Name;
    int Tag = 0;

protected:
    bool Destroying() const { return (state_ & csDestroying) != 0; }
    void MarkDestroying() { state_ |= csDestroying; }

private:
    void InsertComponent(TComponent* c) { components_.push_back(c); }
    void RemoveComponent(TComponent* c);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    int state_ = 0;
};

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

private:
    void Changed();
    std::vector<std::string> items_;
};

class TStringList : public TStrings {};
