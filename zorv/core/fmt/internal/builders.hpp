// Part of the formatting vocabulary, which every public header of zorv/core/fmt/
// includes whole: include one of those, never this file on its own.
//
// The structured debug builders, the one way composite values print their Debug
// form:
//
//   f.debug_struct("Foo").field("a", a).field("b", b).finish()   Foo { a: 1, b: 2 }
//   f.debug_tuple("Foo").field(a).field(b).finish()              Foo(1, 2)
//   f.debug_list().entries(v).finish()                           [1, 2]
//   f.debug_set().entry(a).entry(b).finish()                     {1, 2}
//   f.debug_map().entry(k, v).finish()                           {1: 2}
//
// With the alternate flag ("{:#?}") each field or entry goes on its own line,
// indented by four spaces per level and followed by ",". A builder writes as it
// goes, keeps the first error, and turns later calls into no-ops returning it.
#pragma once

#include "zorv/core/fmt/internal/interfaces.hpp"

namespace zorv::fmt {

// A sink that indents every line written through it by four spaces.
struct PadAdapterState {
  bool at_line_start = true;
};
class ZORV_API PadAdapter final : public Write {
 public:
  PadAdapter(Write& buf, PadAdapterState& state) : buf_(&buf), state_(&state) {}
  Result write_str(Str s) override;

 private:
  Write* buf_;
  PadAdapterState* state_;
};

class ZORV_API DebugStruct {
 public:
  template <class T>
  DebugStruct& field(Str name, const T& value) {
    return field_erased(name, &value, debug_fn_of<T>());
  }
  DebugStruct& field_erased(Str name, const void* value, DebugFn fmt);
  Result finish();
  // Ends with ".." in place of the fields not shown.
  Result finish_non_exhaustive();

 private:
  friend class Formatter;
  DebugStruct(Formatter* f, Result r) : fmt_(f), result_(r) {}
  bool is_pretty() const { return fmt_->alternate(); }
  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
};

class ZORV_API DebugTuple {
 public:
  template <class T>
  DebugTuple& field(const T& value) {
    return field_erased(&value, debug_fn_of<T>());
  }
  DebugTuple& field_erased(const void* value, DebugFn fmt);
  Result finish();

 private:
  friend class Formatter;
  DebugTuple(Formatter* f, Result r, bool empty_name) : fmt_(f), result_(r), empty_name_(empty_name) {}
  Formatter* fmt_;
  Result result_;
  usize fields_ = 0;
  bool empty_name_;
};

// The part shared by lists and sets.
class ZORV_API DebugInner {
 public:
  void entry(const void* value, DebugFn fmt);

 protected:
  DebugInner(Formatter* f, Result r) : fmt_(f), result_(r) {}
  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
};

class ZORV_API DebugList : private DebugInner {
 public:
  template <class T>
  DebugList& entry(const T& value) {
    DebugInner::entry(&value, debug_fn_of<T>());
    return *this;
  }
  // Every element of a range, in order.
  template <class R>
  DebugList& entries(const R& range) {
    for (const auto& v : range) entry(v);
    return *this;
  }
  Result finish();

 private:
  friend class Formatter;
  DebugList(Formatter* f, Result r) : DebugInner(f, r) {}
};

class ZORV_API DebugSet : private DebugInner {
 public:
  template <class T>
  DebugSet& entry(const T& value) {
    DebugInner::entry(&value, debug_fn_of<T>());
    return *this;
  }
  template <class R>
  DebugSet& entries(const R& range) {
    for (const auto& v : range) entry(v);
    return *this;
  }
  Result finish();

 private:
  friend class Formatter;
  DebugSet(Formatter* f, Result r) : DebugInner(f, r) {}
};

// `key` and `value` must alternate: a second key before the value panics with
// "attempted to begin a new map entry without completing the previous one", a value
// without a key with "attempted to format a map value before its key", and `finish`
// after a lone key with "attempted to finish a map with a partial entry".
class ZORV_API DebugMap {
 public:
  template <class K, class V>
  DebugMap& entry(const K& key, const V& value) {
    key_erased(&key, debug_fn_of<K>());
    return value_erased(&value, debug_fn_of<V>());
  }
  template <class K>
  DebugMap& key(const K& k) {
    return key_erased(&k, debug_fn_of<K>());
  }
  template <class V>
  DebugMap& value(const V& v) {
    return value_erased(&v, debug_fn_of<V>());
  }
  // Every pair of a range whose elements have `first` and `second`.
  template <class R>
  DebugMap& entries(const R& range) {
    for (const auto& kv : range) entry(kv.first, kv.second);
    return *this;
  }
  DebugMap& key_erased(const void* key, DebugFn fmt);
  DebugMap& value_erased(const void* value, DebugFn fmt);
  Result finish();

 private:
  friend class Formatter;
  DebugMap(Formatter* f, Result r) : fmt_(f), result_(r) {}
  Formatter* fmt_;
  Result result_;
  bool has_fields_ = false;
  bool has_key_ = false;
  PadAdapterState state_;
};

}  // namespace zorv::fmt
