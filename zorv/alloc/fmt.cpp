#include "zorv/alloc/fmt.hpp"

#include "zorv/alloc/raw_vec.hpp"

namespace zorv::fmt {

namespace {
using internal::Room;

char* base(String& s) { return reinterpret_cast<char*>(s.as_mut_vec().data()); }
// A string's spare capacity as room; it cannot grow without the string.
Room spare_room(String& s) {
  char* end = base(s) + s.capacity();
  return {base(s) + s.len(), end, base(s), end};
}
// Gives the string the bytes written into its room.
void settle(String& s, const Room& room) { s.as_mut_vec().set_len(usize(room.pos - base(s))); }
// Appends what did not fit in the room: the string grows as it would have, appended
// to piece by piece, and lends its new spare capacity.
void append(String& s, Room& room, Str text) {
  settle(s, room);
  s.push_str(text);
  room = spare_room(s);
}

// Appends to a string, lending its spare capacity to the engine. The length catches up
// with the room on each `write_str` and when the sink ends, also when a panic leaves
// the formatting, so the string holds what appending each piece would have left.
class StringSink final : public Write {
 public:
  explicit StringSink(String& s) : s_(&s), room_(spare_room(s)) {}
  StringSink(const StringSink&) = delete;
  StringSink& operator=(const StringSink&) = delete;
  ~StringSink() { settle(*s_, room_); }

  Result write_str(Str s) override {
    append(*s_, room_, s);
    return Ok();
  }

  Room* room() { return &room_; }

 private:
  String* s_;
  Room room_;
};

// Renders into a stack buffer first and allocates the string once at the end. The
// capacity it ends with is the one growing the string piece by piece would have
// given (the estimate, then the vector growth policy), so the result is the same as
// writing into the string directly, with one allocation instead of several. The room
// it lends ends at that capacity and grows inline as the capacity would, up to the
// stack buffer's end; a piece that would grow the capacity past the buffer comes
// through `write_str`, which grows it the same way and, past the buffer, moves the
// text into the string itself.
class StagedString final : public Write {
 public:
  explicit StagedString(usize capacity)
      : cap_(capacity), room_{stack_, stack_ + (capacity < sizeof stack_ ? capacity : sizeof stack_), stack_,
                              stack_ + sizeof stack_} {}

  Result write_str(Str s) override {
    if (spilled_) {
      append(out_, room_, s);
      return Ok();
    }
    const usize len = usize(room_.pos - stack_);
    cap_ = capacity();
    if (cap_ - len < s.len()) cap_ = raw_vec::amortized_capacity(cap_, len + s.len(), 1);
    if (len + s.len() <= sizeof stack_) {
      room_.end = stack_ + (cap_ < sizeof stack_ ? cap_ : sizeof stack_);
      room_.push(s);
      return Ok();
    }
    out_.reserve_exact(cap_);
    out_.push_str(Str(stack_, len));
    out_.push_str(s);
    spilled_ = true;
    room_ = spare_room(out_);
    return Ok();
  }

  String finish() && {
    if (spilled_) {
      settle(out_, room_);
      return std::move(out_);
    }
    // The staged text goes in by the room's inline copy (most results are short).
    // Reserved in place rather than made by `with_capacity` and moved: a smaller copy.
    const usize len = usize(room_.pos - stack_);
    String s;
    s.reserve_exact(capacity());
    Room out = spare_room(s);
    out.push(Str(stack_, len));
    settle(s, out);
    return s;
  }

  Room* room() { return &room_; }

 private:
  // The emulated capacity while staging: the room's, when it grew inline since
  // `write_str` last set `cap_` (a room past the buffer's end never grows).
  usize capacity() const {
    const usize grown = usize(room_.end - stack_);
    return grown > cap_ ? grown : cap_;
  }

  char stack_[256];
  usize cap_;
  bool spilled_ = false;
  String out_;
  Room room_;
};
// The room grows by the byte vectors' policy.
static_assert(Room::grown_capacity(0, 1) == raw_vec::amortized_capacity(0, 1, 1));
static_assert(Room::grown_capacity(6, 9) == raw_vec::amortized_capacity(6, 9, 1));
static_assert(Room::grown_capacity(6, 13) == raw_vec::amortized_capacity(6, 13, 1));
static_assert(Room::grown_capacity(100, 130) == raw_vec::amortized_capacity(100, 130, 1));
}  // namespace

String format(const Arguments& args) {
  if (args.is_compiled()) {
    // A compiled record from elsewhere than `zorv::format`: measure its literal text.
    usize text = 0, first_empty = 0, placeholders = 0;
    const char* s = args.format();
    for (usize i = 0; s[i] != '\0'; ++i) {
      if (s[i] == '{' && s[i + 1] != '{') {
        if (placeholders++ == 0 && text == 0) first_empty = 1;
        while (s[i] != '}') ++i;
      } else {
        if (s[i] == '{' || s[i] == '}') ++i;  // an escaped brace prints one
        ++text;
      }
    }
    if (args.newline()) ++text;
    usize capacity = text;
    if (placeholders != 0) capacity = first_empty && text < 16 ? 0 : 2 * text;
    return internal::format_with_capacity(args, capacity);
  }
  usize pieces_len = 0;
  for (Str p : args.pieces()) pieces_len += p.len();
  usize capacity = pieces_len;
  if (args.args().len() != 0) {
    // Leading placeholder with little literal text: no useful estimate.
    if (args.pieces()[0].is_empty() && pieces_len < 16) capacity = 0;
    else if (__builtin_mul_overflow(pieces_len, usize(2), &capacity)) capacity = 0;
  }
  return internal::format_with_capacity(args, capacity);
}

String internal::format_with_capacity(const Arguments& args, usize capacity) {
  StagedString staged(capacity);
  write_with_room(staged, staged.room(), args).expect("a formatting trait implementation returned an error");
  return std::move(staged).finish();
}

Result internal::write_string(String& s, const Arguments& args) {
  StringSink sink(s);
  return write_with_room(sink, sink.room(), args);
}

String to_string_erased(const void* value, FmtFn display) {
  String s;
  {
    StringSink sink(s);
    Formatter f(sink, sink.room());
    display(value, f).expect("a Display implementation returned an error unexpectedly");
  }
  return s;
}

}  // namespace zorv::fmt
