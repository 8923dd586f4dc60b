// Scripted readers and writers for the stream tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/show.hpp"
#include "zorv/std/io/traits.hpp"

namespace zorv_test {

using zorv::Slice;
using zorv::u8;
using zorv::usize;
namespace io = zorv::io;

inline std::string str(const zorv::Vec<u8>& v) { return std::string(reinterpret_cast<const char*>(v.data()), v.len()); }
// The slice borrows the string's storage, so the string must outlive it and stay unmodified; a
// temporary argument lasts only to the end of the full expression.
inline Slice<const u8> bytes(const std::string& s) { return {reinterpret_cast<const u8*>(s.data()), s.size()}; }
inline zorv::Vec<u8> vec(const std::string& s) {
  zorv::Vec<u8> v;
  for (char c : s) v.push(u8(c));
  return v;
}

// A reader that plays a script: each step is a chunk of bytes (delivered, possibly
// over several reads when the destination is smaller) or an error kind. After the
// script it reports end of stream.
class ScriptReader : public io::BufRead {
 public:
  using Step = std::variant<std::string, io::ErrorKind>;
  explicit ScriptReader(std::vector<Step> steps, bool nop = false) : steps_(steps.begin(), steps.end()), nop_(nop) {}

  io::Result<usize> read(Slice<u8> buf) override {
    ++reads;
    read_sizes.push_back(buf.len());
    // An empty script changes no state here, so end of stream can be read again and again.
    if (steps_.empty()) return zorv::Ok(usize(0));
    if (auto* k = std::get_if<io::ErrorKind>(&steps_.front())) {
      // Copy the kind first: k points into the front step, which pop_front destroys.
      io::ErrorKind kind = *k;
      steps_.pop_front();
      return zorv::Err(io::Error(kind));
    }
    std::string& chunk = std::get<std::string>(steps_.front());
    // A large chunk is handed out piecemeal: "abcde" read into 2 bytes gives "ab" and leaves "cde"
    // in front. An empty chunk yields Ok(0) once and is then dropped, which looks like an end of
    // stream in mid-script.
    usize n = std::min(chunk.size(), buf.len());
    for (usize i = 0; i < n; ++i) buf[i] = u8(chunk[i]);
    chunk.erase(0, n);
    if (chunk.empty()) steps_.pop_front();
    return zorv::Ok(n);
  }
  io::Initializer initializer() const override { return nop_ ? io::Initializer::nop() : io::Initializer::zeroing(); }

  // The buffered view: the front chunk, or the front error.
  io::Result<Slice<const u8>> fill_buf() override {
    if (steps_.empty()) return zorv::Ok(Slice<const u8>());
    if (auto* k = std::get_if<io::ErrorKind>(&steps_.front())) {
      io::ErrorKind kind = *k;
      // The error is dropped as it is reported, so a retry sees the next step.
      steps_.pop_front();
      return zorv::Err(io::Error(kind));
    }
    const std::string& chunk = std::get<std::string>(steps_.front());
    // The slice points into the front chunk and is valid only until consume or read alters that
    // chunk.
    return zorv::Ok(Slice<const u8>(reinterpret_cast<const u8*>(chunk.data()), chunk.size()));
  }
  void consume(usize amt) override {
    // Returning early for zero matters when an error is in front, since std::get would throw on
    // it.
    if (steps_.empty() || amt == 0) return;
    std::string& chunk = std::get<std::string>(steps_.front());
    chunk.erase(0, amt);
    if (chunk.empty()) steps_.pop_front();
  }

  int reads = 0;
  std::vector<usize> read_sizes;

 private:
  std::deque<Step> steps_;
  bool nop_;
};

// A writer that takes at most `limit` bytes per call, with scripted errors before
// given calls (call index -> kind). Records every call's offered data and result.
class ScriptWriter : public io::Write {
 public:
  explicit ScriptWriter(usize limit = SIZE_MAX, bool vectored = false) : limit(limit), vectored(vectored) {}

  io::Result<usize> write(Slice<const u8> buf) override {
    // Recorded before the error check, so offered also holds the data of calls that fail.
    offered.emplace_back(reinterpret_cast<const char*>(buf.data()), buf.len());
    if (auto e = take_error()) return zorv::Err(io::Error(*e));
    usize n = std::min(limit, buf.len());
    out.append(reinterpret_cast<const char*>(buf.data()), n);
    return zorv::Ok(n);
  }
  io::Result<usize> write_vectored(Slice<const io::IoSlice> bufs) override {
    if (!vectored) return io::default_write_vectored(*this, bufs);
    std::vector<std::string> call;
    for (const io::IoSlice& b : bufs) call.emplace_back(reinterpret_cast<const char*>(b.data()), b.len());
    offered_vectored.push_back(call);
    if (auto e = take_error()) return zorv::Err(io::Error(*e));
    usize n = 0;
    for (const std::string& s : call) {
      // The loop leaves as soon as n reaches limit, so the subtraction cannot wrap. With limit 5
      // and "abc", "", "defg" it takes 3, 0 and 2 bytes and returns 5.
      usize take = std::min(limit - n, s.size());
      out += s.substr(0, take);
      n += take;
      if (n == limit) break;
    }
    return zorv::Ok(n);
  }
  bool is_write_vectored() const override { return vectored; }
  io::Result<zorv::Unit> flush() override {
    ++flushes;
    return zorv::Ok();
  }

  std::optional<io::ErrorKind> take_error() {
    // Failed calls use up an index too, and write and write_vectored share the one counter; flush
    // does not touch it.
    int call = calls++;
    for (auto it = errors.begin(); it != errors.end(); ++it)
      if (it->first == call) {
        // Copied before the erase, which invalidates the iterator; returning at once keeps the
        // loop from using it again.
        io::ErrorKind k = it->second;
        errors.erase(it);
        return k;
      }
    return std::nullopt;
  }

  usize limit;
  bool vectored;
  int calls = 0;
  int flushes = 0;
  std::vector<std::pair<int, io::ErrorKind>> errors;
  std::string out;
  // Holds what callers offered, while out holds only the bytes accepted after the limit was
  // applied.
  std::vector<std::string> offered;
  std::vector<std::vector<std::string>> offered_vectored;
};

}  // namespace zorv_test
