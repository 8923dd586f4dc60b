// The payload of a panic on its way from the panic site to the unwinder.
//
// A payload is one of: a static string view (`Str`), an owned string (`String`),
// or any other value given to `panicking::begin_panic` or `panic::resume_unwind`.
// Once the panic is raised the payload travels as an owned, type-erased heap object:
// `RawBoxAny`, the object's address and its operations table (`AnyVTable`). The
// owning C++ type over it is `BoxAny` (zorv/alloc/boxed_any.hpp); this layer only
// names the parts, since it cannot allocate or free.
#pragma once

#include "zorv/core/any.hpp"

namespace zorv::panic {

// The operations of an owned type-erased object: its destructor, the size and
// alignment of its heap block (size 0: the object owns no block), and its type.
struct AnyVTable {
  any::DynMeta meta;
  any::TypeId type_id;
};

// An owned type-erased heap object in raw form: two machine words. `vtable` is null
// for "no object" (a moved-from box).
struct RawBoxAny {
  void* data = nullptr;
  const AnyVTable* vtable = nullptr;

  any::AnyRef as_any() const { return {data, vtable ? vtable->type_id : any::TypeId{0}}; }
};

// A payload still owned by the panicking code. `take_box` hands the payload over as
// a new heap object and leaves this one empty; `get` shows it in place. Both run on
// the panicking thread inside the panic machinery, at most once each for `take_box`.
class BoxMeUp {
 public:
  virtual RawBoxAny take_box() = 0;
  virtual any::AnyRef get() = 0;

 protected:
  ~BoxMeUp() = default;
};

}  // namespace zorv::panic
