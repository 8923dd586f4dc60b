/*
 * Writes the debug form of structs, tuples, lists, sets and maps entry by entry, either on one
 * line or, in the alternate form, one entry per line. Each builder keeps the first write error in
 * its result, skips all later output and hands the error back from its finish call. In the
 * alternate form entries pass through a PadAdapter wrapped around the current buffer, so nested
 * values gain one indent per level while closing brackets go to the outer buffer.
 */
#include "zorv/core/fmt/builders.hpp"

#include "zorv/core/panic/panic.hpp"

namespace zorv::fmt {

namespace {
inline Result run(const void* value, DebugFn fn, Formatter& f) { return fn(value, f); }

}  // namespace

// Splits the text after each newline and indents lazily, just before the next chunk. From a line
// start, "a\nb" becomes "    a\n" and "    b", and the flag ends false so that a following write
// continues the same line. A trailing newline adds no spaces until more text arrives.
Result PadAdapter::write_str(Str s) {
  while (!s.is_empty()) {
    if (state_->at_line_start) ZORV_TRY(buf_->write_str("    "));
    const char* nl = static_cast<const char*>(std::memchr(s.data(), '\n', s.len()));
    usize take = s.len();
    if (nl != nullptr) {
      state_->at_line_start = true;
      // The newline stays in this chunk: "ab\ncd" takes 3 bytes, then 2.
      take = usize(nl - s.data()) + 1;
    } else {
      state_->at_line_start = false;
    }
    ZORV_TRY(buf_->write_str(s.slice_unchecked(0, take)));
    s = s.slice_unchecked(take, s.len() - take);
  }
  return Ok();
}

// ---- creation ------------------------------------------------------------------

DebugStruct Formatter::debug_struct(Str name) { return DebugStruct(this, write_str(name)); }
// The empty name is remembered because finish needs it to tell a plain one-element tuple from a
// named one.
DebugTuple Formatter::debug_tuple(Str name) { return DebugTuple(this, write_str(name), name.is_empty()); }
DebugList Formatter::debug_list() { return DebugList(this, write_str("[")); }
DebugSet Formatter::debug_set() { return DebugSet(this, write_str("{")); }
DebugMap Formatter::debug_map() { return DebugMap(this, write_str("{")); }

// ---- struct --------------------------------------------------------------------

DebugStruct& DebugStruct::field_erased(Str name, const void* value, DebugFn fn) {
  if (result_.is_ok()) {
    // The lambda gives ZORV_TRY something to return from: a failed write ends the lambda and lands
    // in result_, while the method itself still returns the builder for chaining.
    result_ = [&]() -> Result {
      if (is_pretty()) {
        // The brace waits for the first field, so a struct without fields prints as its name
        // alone.
        if (!has_fields_) ZORV_TRY(fmt_->write_str(" {\n"));
        PadAdapterState state;
        PadAdapter pad(fmt_->buf(), state);
        ZORV_TRY(pad.write_str(name));
        ZORV_TRY(pad.write_str(": "));
        // The value is formatted through the same pad as its name, so its first line follows the
        // colon and its later lines are indented.
        Formatter inner = fmt_->wrap_buf(pad);
        ZORV_TRY(run(value, fn, inner));
        return pad.write_str(",\n");
      }
      ZORV_TRY(fmt_->write_str(has_fields_ ? ", " : " { "));
      ZORV_TRY(fmt_->write_str(name));
      ZORV_TRY(fmt_->write_str(": "));
      return run(value, fn, *fmt_);
    }();
  }
  has_fields_ = true;
  return *this;
}

Result DebugStruct::finish() {
  // In the pretty form the last field already ended with a newline, so no space precedes the
  // brace.
  if (has_fields_ && result_.is_ok()) result_ = fmt_->write_str(is_pretty() ? "}" : " }");
  return result_;
}

// Unlike finish, this writes braces even without fields: a struct P gives "P { .. }", or "P { x:
// 1, .. }" after one field.
Result DebugStruct::finish_non_exhaustive() {
  if (result_.is_ok()) {
    result_ = [&]() -> Result {
      if (is_pretty()) {
        if (!has_fields_) ZORV_TRY(fmt_->write_str(" {\n"));
        PadAdapterState state;
        PadAdapter pad(fmt_->buf(), state);
        ZORV_TRY(pad.write_str("..\n"));
        return fmt_->write_str("}");
      }
      ZORV_TRY(fmt_->write_str(has_fields_ ? ", .." : " { .."));
      return fmt_->write_str(" }");
    }();
  }
  return result_;
}

// ---- tuple ---------------------------------------------------------------------

DebugTuple& DebugTuple::field_erased(const void* value, DebugFn fn) {
  if (result_.is_ok()) {
    result_ = [&]() -> Result {
      if (fmt_->alternate()) {
        if (fields_ == 0) ZORV_TRY(fmt_->write_str("(\n"));
        PadAdapterState state;
        PadAdapter pad(fmt_->buf(), state);
        Formatter inner = fmt_->wrap_buf(pad);
        ZORV_TRY(run(value, fn, inner));
        return pad.write_str(",\n");
      }
      ZORV_TRY(fmt_->write_str(fields_ == 0 ? "(" : ", "));
      return run(value, fn, *fmt_);
    }();
  }
  ++fields_;
  return *this;
}

Result DebugTuple::finish() {
  if (fields_ > 0 && result_.is_ok()) {
    result_ = [&]() -> Result {
      // An unnamed tuple holding 1 prints "(1,)", which sets it apart from a parenthesized value.
      // The alternate form has already written a comma after the element.
      if (fields_ == 1 && empty_name_ && !fmt_->alternate()) ZORV_TRY(fmt_->write_str(","));
      return fmt_->write_str(")");
    }();
  }
  return result_;
}

// ---- list and set --------------------------------------------------------------

void DebugInner::entry(const void* value, DebugFn fn) {
  if (result_.is_ok()) {
    result_ = [&]() -> Result {
      if (fmt_->alternate()) {
        // The opening bracket was written at creation, so only the line break is due here, and an
        // empty list stays "[]".
        if (!has_fields_) ZORV_TRY(fmt_->write_str("\n"));
        PadAdapterState state;
        PadAdapter pad(fmt_->buf(), state);
        Formatter inner = fmt_->wrap_buf(pad);
        ZORV_TRY(run(value, fn, inner));
        return pad.write_str(",\n");
      }
      if (has_fields_) ZORV_TRY(fmt_->write_str(", "));
      return run(value, fn, *fmt_);
    }();
  }
  has_fields_ = true;
}

Result DebugList::finish() {
  if (result_.is_ok()) result_ = fmt_->write_str("]");
  return result_;
}

Result DebugSet::finish() {
  if (result_.is_ok()) result_ = fmt_->write_str("}");
  return result_;
}

// ---- map -----------------------------------------------------------------------

DebugMap& DebugMap::key_erased(const void* key, DebugFn fn) {
  if (result_.is_ok()) {
    result_ = [&]() -> Result {
      ZORV_ASSERT(!has_key_, "attempted to begin a new map entry without completing the previous one");
      if (fmt_->alternate()) {
        if (!has_fields_) ZORV_TRY(fmt_->write_str("\n"));
        // The line state lives in the builder because key and value are written through separate
        // adapters. It is reset for each key, and the value then picks it up in mid-line; a fresh
        // state there could indent again after the colon.
        state_ = PadAdapterState{};
        PadAdapter pad(fmt_->buf(), state_);
        Formatter inner = fmt_->wrap_buf(pad);
        ZORV_TRY(run(key, fn, inner));
        ZORV_TRY(pad.write_str(": "));
      } else {
        if (has_fields_) ZORV_TRY(fmt_->write_str(", "));
        ZORV_TRY(run(key, fn, *fmt_));
        ZORV_TRY(fmt_->write_str(": "));
      }
      // Set only once the key and colon are written. The order checks run only while the result is
      // ok, so a failed write does not turn into a misuse report.
      has_key_ = true;
      return Ok();
    }();
  }
  return *this;
}

DebugMap& DebugMap::value_erased(const void* value, DebugFn fn) {
  if (result_.is_ok()) {
    result_ = [&]() -> Result {
      ZORV_ASSERT(has_key_, "attempted to format a map value before its key");
      if (fmt_->alternate()) {
        PadAdapter pad(fmt_->buf(), state_);
        Formatter inner = fmt_->wrap_buf(pad);
        ZORV_TRY(run(value, fn, inner));
        ZORV_TRY(pad.write_str(",\n"));
      } else {
        ZORV_TRY(run(value, fn, *fmt_));
      }
      has_key_ = false;
      return Ok();
    }();
  }
  // Set by the value rather than the key, since an entry counts only when both halves are done;
  // the next key uses it to choose its separator.
  has_fields_ = true;
  return *this;
}

Result DebugMap::finish() {
  if (result_.is_ok()) {
    // A key still waiting for its value must not be closed off by the brace.
    ZORV_ASSERT(!has_key_, "attempted to finish a map with a partial entry");
    result_ = fmt_->write_str("}");
  }
  return result_;
}

}  // namespace zorv::fmt
