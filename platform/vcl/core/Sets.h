#pragma once
// The class library's small sets of enumeration values (font styles, shift states):
// `TFontStyles() << fsBold`, `Shift.Contains(ssShift)`.

template <class E> class TSet {
public:
    TSet() = default;
    TSet& operator<<(E e) {
        bits_ |= 1u << unsigned(e);
        return *this;
    }
    TSet& operator>>(E e) {
        bits_ &= ~(1u << unsigned(e));
        return *this;
    }
    bool Contains(E e) const { return (bits_ & (1u << unsigned(e))) != 0; }
    bool Empty() const { return bits_ == 0; }
    bool operator==(const TSet&) const = default;

private:
    unsigned bits_ = 0;
};
