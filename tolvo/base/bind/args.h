// How the routines of the tools module are reached from expression strings (VALID texts,
// pick-list columns, macros): one conversion from the runtime's argument list to the C++
// parameters, shared by every routine of the module.
#pragma once
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "xbase/core/error.h"
#include "xbase/core/value.h"
#include "xbase/expr/functions.h"

namespace tolvo {

// A number as the routines return it: whole numbers with the engine's integer width,
// others with two decimals.
xb::Value numberValue(double n);

// A number with the display width and decimals the engine carries along with it. A routine
// that returns a number read from a field returns it at the field's width (a counter of
// N 8 prints 8 wide, and STR() of it in a caller's key or screen is 8 wide too); a
// parameter declared Number receives the caller's value with its width. Width 0 is a
// computed number: it gets the width numberValue() gives.
struct Number {
  double value = 0;
  int width = 0;
  int dec = 0;

  Number() = default;
  Number(double v) : value(v) {}  // NOLINT: a plain double is a computed number
  Number(double v, int w, int d) : value(v), width(w), dec(d) {}
  // The number V holds, with its width; a value that is not a number is 0.
  static Number of(const xb::Value& v) {
    return v.isNumber() ? Number(v.num, v.width, v.dec) : Number();
  }
  operator double() const { return value; }  // NOLINT: C++ callers read the value
  xb::Value toValue() const {
    return width > 0 ? xb::Value::number(value, width, dec) : numberValue(value);
  }
};

namespace detail {

// Argument I of a call, Nil when the caller did not write it.
inline const xb::Value& argAt(std::span<xb::Value> a, std::size_t i) {
  static const xb::Value kNil;
  return i < a.size() ? a[i] : kNil;
}

[[noreturn]] void badArgument(const char* routine, std::size_t i);

template <class T> struct ArgOf;

template <> struct ArgOf<xb::Value> {
  static xb::Value get(const xb::Value& v, const char*, std::size_t) { return v; }
};
template <> struct ArgOf<std::string> {
  // An argument left out reads as the empty text, as the engine's NIL turns into "".
  static std::string get(const xb::Value& v, const char* r, std::size_t i) {
    if (v.isNil()) return {};
    if (!v.isText()) badArgument(r, i);
    return v.str;
  }
};
template <> struct ArgOf<double> {
  static double get(const xb::Value& v, const char* r, std::size_t i) {
    if (v.isNil()) return 0;
    if (!v.isNumber()) badArgument(r, i);
    return v.num;
  }
};
template <> struct ArgOf<Number> {
  static Number get(const xb::Value& v, const char* r, std::size_t i) {
    if (v.isNil()) return {};
    if (!v.isNumber()) badArgument(r, i);
    return Number::of(v);
  }
};
template <> struct ArgOf<int> {
  static int get(const xb::Value& v, const char* r, std::size_t i) {
    return static_cast<int>(std::trunc(ArgOf<double>::get(v, r, i)));
  }
};
template <> struct ArgOf<bool> {
  static bool get(const xb::Value& v, const char* r, std::size_t i) {
    if (v.isNil()) return false;
    if (!v.isLogical()) badArgument(r, i);
    return v.log;
  }
};
// Optional parameters: Nil means "not passed".
template <class T> struct ArgOf<std::optional<T>> {
  static std::optional<T> get(const xb::Value& v, const char* r, std::size_t i) {
    if (v.isNil()) return std::nullopt;
    return ArgOf<T>::get(v, r, i);
  }
};

inline xb::Value toValue(xb::Value v) { return v; }
inline xb::Value toValue(const std::string& s) { return xb::Value::text(s); }
inline xb::Value toValue(bool b) { return xb::Value::logical(b); }
inline xb::Value toValue(double n) { return numberValue(n); }
inline xb::Value toValue(const Number& n) { return n.toValue(); }
inline xb::Value toValue(int n) { return xb::Value::integer(n); }
inline xb::Value toValue(long n) { return xb::Value::integer(n); }
inline xb::Value toValue(long long n) { return xb::Value::integer(n); }

template <class R, class... P, std::size_t... I>
xb::Value callWith(R (*fn)(P...), [[maybe_unused]] const char* name,
                   [[maybe_unused]] std::span<xb::Value> a,
                   std::index_sequence<I...>) {
  // Converted arguments live in a tuple so that by-reference parameters (the entry's
  // TOCA1) bind to a temporary: expression strings cannot pass variables by reference.
  std::tuple<std::remove_cvref_t<P>...> args{
      ArgOf<std::remove_cvref_t<P>>::get(argAt(a, I), name, I)...};
  if constexpr (std::is_void_v<R>) {
    fn(std::get<I>(args)...);
    return xb::Value::nil();
  } else {
    return toValue(fn(std::get<I>(args)...));
  }
}

}  // namespace detail

// Registers FN under NAME in the runtime's function table.
template <class R, class... P>
void registerRoutine(const char* name, R (*fn)(P...)) {
  xb::registerFunction(name, [fn, name](std::span<xb::Value> a) -> xb::Value {
    return detail::callWith(fn, name, a, std::index_sequence_for<P...>{});
  });
}

}  // namespace tolvo
