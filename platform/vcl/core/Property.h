#pragma once
// Class-library properties: a member that reads through a getter and writes through a setter of
// the class that holds it, so that `Bar->Position = 1500` runs the class's clamping setter and
// `Label->Font->Color = clRed` repaints the label, as the class library's properties do.

#include <ostream>
#include <type_traits>
#include <utility>

namespace vcl_detail {

template <class M> struct MemberOf;
template <class C, class R> struct MemberOf<R (C::*)() const> { using Class = C; };
template <class C, class A> struct MemberOf<void (C::*)(A)> { using Class = C; };

// Lets `prop->member` reach members of a value held by value (a copy is made).
template <class T> struct ArrowProxy {
    T value;
    const T* operator->() const { return &value; }
};

template <class T> auto Arrow(T value) {
    if constexpr (std::is_pointer_v<T>)
        return value;
    else
        return ArrowProxy<T>{std::move(value)};
}

} // namespace vcl_detail

// Get is `T (C::*)() const`, Set is `void (C::*)(A)` where A is T or const T&.
template <class T, auto Get, auto Set> class Property {
    using C = typename vcl_detail::MemberOf<decltype(Get)>::Class;
    using SetClass = typename vcl_detail::MemberOf<decltype(Set)>::Class;

public:
    Property(SetClass* self) : self_(self) {}
    Property(const Property&) = delete;

    Property& operator=(const T& value) {
        (self_->*Set)(value);
        return *this;
    }
    // Assigning one property to another copies the value, not the binding.
    Property& operator=(const Property& other) { return *this = T(other); }
    template <class U>
    requires(!std::is_same_v<std::decay_t<U>, T> && std::is_convertible_v<U, T> &&
             !std::is_same_v<std::decay_t<U>, Property>) Property&
    operator=(U&& value) {
        return *this = T(std::forward<U>(value));
    }

    operator T() const { return (static_cast<const C*>(self_)->*Get)(); }
    T operator()() const { return T(*this); }

    auto operator->() const { return vcl_detail::Arrow(T(*this)); }

    friend bool operator==(const Property& p, const T& v) { return T(p) == v; }

    template <class U> Property& operator+=(const U& d) { return *this = T(T(*this) + d); }
    template <class U> Property& operator-=(const U& d) { return *this = T(T(*this) - d); }

private:
    SetClass* self_;
};

template <class T, auto Get> class ReadOnlyProperty {
    using C = typename vcl_detail::MemberOf<decltype(Get)>::Class;

public:
    ReadOnlyProperty(const C* self) : self_(self) {}
    ReadOnlyProperty(const ReadOnlyProperty&) = delete;
    ReadOnlyProperty& operator=(const ReadOnlyProperty&) = delete;
    operator T() const { return (self_->*Get)(); }
    T operator()() const { return T(*this); }
    auto operator->() const { return vcl_detail::Arrow(T(*this)); }
    friend bool operator==(const ReadOnlyProperty& p, const T& v) { return T(p) == v; }

private:
    const C* self_;
};

template <class T, auto G, auto S>
std::ostream& operator<<(std::ostream& os, const Property<T, G, S>& p) {
    return os << T(p);
}
template <class T, auto G>
std::ostream& operator<<(std::ostream& os, const ReadOnlyProperty<T, G>& p) {
    return os << T(p);
}
