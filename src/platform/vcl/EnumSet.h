#pragma once
// A set of enumerators of one small enumeration, held as bits: the flag sets
// the component classes use (component state, control style, shift state).
//
//   state.Contains(csDestroying);  style << csOpaque;  shift = {ssLeft, ssShift};
#include <cstdint>
#include <initializer_list>

namespace vcl {

template <class E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  constexpr EnumSet(E e) : m_bits(Bit(e)) {}
  constexpr EnumSet(std::initializer_list<E> list) {
    for (E e : list) m_bits |= Bit(e);
  }

  constexpr bool Contains(E e) const { return (m_bits & Bit(e)) != 0; }
  constexpr bool Empty() const { return m_bits == 0; }
  constexpr std::uint64_t Bits() const { return m_bits; }

  constexpr EnumSet& operator<<(E e) {
    m_bits |= Bit(e);
    return *this;
  }
  constexpr EnumSet& operator>>(E e) {
    m_bits &= ~Bit(e);
    return *this;
  }
  constexpr EnumSet operator+(EnumSet o) const { return FromBits(m_bits | o.m_bits); }
  constexpr EnumSet operator-(EnumSet o) const { return FromBits(m_bits & ~o.m_bits); }
  constexpr EnumSet operator*(EnumSet o) const { return FromBits(m_bits & o.m_bits); }
  constexpr EnumSet& operator+=(EnumSet o) {
    m_bits |= o.m_bits;
    return *this;
  }
  constexpr EnumSet& operator-=(EnumSet o) {
    m_bits &= ~o.m_bits;
    return *this;
  }
  friend constexpr bool operator==(EnumSet a, EnumSet b) { return a.m_bits == b.m_bits; }

 private:
  static constexpr std::uint64_t Bit(E e) { return std::uint64_t(1) << unsigned(e); }
  static constexpr EnumSet FromBits(std::uint64_t bits) {
    EnumSet s;
    s.m_bits = bits;
    return s;
  }
  std::uint64_t m_bits = 0;
};

}  // namespace vcl
