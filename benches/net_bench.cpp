// Networking against the C library: address text both ways (inet_ntop / inet_pton),
// a 64-byte TCP echo round trip on 127.0.0.1 (raw send/recv on the same sockets), and
// a 1 MB Unix-stream transfer (raw write/read on the same sockets).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/net/net.hpp"
#include "zorv/std/os/unix/net/net.hpp"

using namespace zorv::net;
using zorv::usize;

namespace {

// The fixed seed gives every run the same addresses. The count of 1024 must stay a power of two
// matching the `& 1023` index masks in the timing loops.
std::vector<Ipv6Addr> random_v6() {
  std::mt19937_64 rng(1);
  std::vector<Ipv6Addr> v;
  for (int i = 0; i < 1024; ++i) {
    zorv::u16 s[8];
    // About one segment in four is zero, so neighbouring zeros are common and the texts include
    // the shortened `::` form as well as full ones.
    for (auto& x : s) x = rng() % 4 == 0 ? 0 : zorv::u16(rng());
    v.push_back(Ipv6Addr::from_segments(s));
  }
  return v;
}
std::vector<Ipv4Addr> random_v4() {
  std::mt19937_64 rng(2);
  std::vector<Ipv4Addr> v;
  for (int i = 0; i < 1024; ++i) v.push_back(Ipv4Addr::from_bits(zorv::u32(rng())));
  return v;
}
// Both parsers are later fed these same strings. Each is copied into a std::string, which outlives
// the local `s` and gives inet_pton the terminated text it needs.
template <class T>
std::vector<std::string> texts(const std::vector<T>& v) {
  std::vector<std::string> out;
  for (const T& a : v) {
    zorv::String s = zorv::format("{}", a);
    out.emplace_back(s.as_str().data(), s.len());
  }
  return out;
}

template <class T>
void BM_Display(benchmark::State& st, const std::vector<T>& v) {
  zorv::String s;
  usize i = 0;
  for (auto _ : st) {
    // Without this the texts would pile up in the one string shared by all iterations.
    s.clear();
    (void)zorv::write(s, "{}", v[i++ & 1023]);
    benchmark::DoNotOptimize(s.as_str().data());
  }
}
// `AF` must match `T`: `if constexpr` drops the other branch, so an address type needs only its
// own raw conversion. That conversion is inside the timed loop.
template <class T, int AF>
void BM_Ntop(benchmark::State& st, const std::vector<T>& v) {
  char buf[INET6_ADDRSTRLEN];
  usize i = 0;
  for (auto _ : st) {
    const T& a = v[i++ & 1023];
    if constexpr (AF == AF_INET6) {
      struct in6_addr raw = a.as_in6_addr();
      benchmark::DoNotOptimize(::inet_ntop(AF, &raw, buf, sizeof buf));
    } else {
      struct in_addr raw = a.as_in_addr();
      benchmark::DoNotOptimize(::inet_ntop(AF, &raw, buf, sizeof buf));
    }
  }
}
template <class T>
void BM_Parse(benchmark::State& st, const std::vector<std::string>& t) {
  usize i = 0;
  for (auto _ : st) {
    const std::string& s = t[i++ & 1023];
    auto r = zorv::parse<T>(zorv::Str(s.data(), s.size()));
    benchmark::DoNotOptimize(r);
  }
}
template <int AF>
void BM_Pton(benchmark::State& st, const std::vector<std::string>& t) {
  // Sixteen bytes hold an IPv6 address; IPv4 fills only the first four.
  unsigned char out[16];
  usize i = 0;
  for (auto _ : st) benchmark::DoNotOptimize(::inet_pton(AF, t[i++ & 1023].c_str(), out));
}

// These four are initialised in the order written, before main runs, so the texts must stay below
// the addresses they are made from.
const std::vector<Ipv6Addr> V6 = random_v6();
const std::vector<Ipv4Addr> V4 = random_v4();
const std::vector<std::string> T6 = texts(V6);
const std::vector<std::string> T4 = texts(V4);

void BM_Ipv6Display(benchmark::State& s) { BM_Display(s, V6); }
void BM_Ipv6InetNtop(benchmark::State& s) { BM_Ntop<Ipv6Addr, AF_INET6>(s, V6); }
void BM_Ipv6Parse(benchmark::State& s) { BM_Parse<Ipv6Addr>(s, T6); }
void BM_Ipv6InetPton(benchmark::State& s) { BM_Pton<AF_INET6>(s, T6); }
void BM_Ipv4Display(benchmark::State& s) { BM_Display(s, V4); }
void BM_Ipv4InetNtop(benchmark::State& s) { BM_Ntop<Ipv4Addr, AF_INET>(s, V4); }
void BM_Ipv4Parse(benchmark::State& s) { BM_Parse<Ipv4Addr>(s, T4); }
void BM_Ipv4InetPton(benchmark::State& s) { BM_Pton<AF_INET>(s, T4); }
BENCHMARK(BM_Ipv6Display);
BENCHMARK(BM_Ipv6InetNtop);
BENCHMARK(BM_Ipv6Parse);
BENCHMARK(BM_Ipv6InetPton);
BENCHMARK(BM_Ipv4Display);
BENCHMARK(BM_Ipv4InetNtop);
BENCHMARK(BM_Ipv4Parse);
BENCHMARK(BM_Ipv4InetPton);

// A connected pair on 127.0.0.1 with an echo thread that uses raw calls.
struct Echo {
  // Member order matters: port 0 lets the kernel pick a free port, which the connect on the next
  // line reads back. The connect completes through the listen queue, so one thread can connect
  // first and accept afterwards.
  TcpListener l = TcpListener::bind("127.0.0.1:0").unwrap();
  TcpStream c = TcpStream::connect(l.local_addr().unwrap()).unwrap();
  TcpListener::Accepted s = l.accept().unwrap();
  std::thread t;
  Echo() {
    (void)c.set_nodelay(true);
    (void)s.stream.set_nodelay(true);
    // The thread borrows the descriptor by value while `s` keeps ownership, so it must end before
    // `s` is destroyed.
    t = std::thread([fd = s.stream.as_raw_fd()] {
      char buf[64];
      for (;;) {
        // MSG_WAITALL gathers a whole 64-byte message before echoing; 0 at end of stream ends the
        // thread.
        ssize_t n = ::recv(fd, buf, sizeof buf, MSG_WAITALL);
        if (n <= 0) return;
        if (::send(fd, buf, size_t(n), MSG_NOSIGNAL) != n) return;
      }
    });
  }
  // The shutdown wakes the echo thread from its blocking recv. Joining here, before the members
  // are destroyed, keeps its descriptor open until it has finished.
  ~Echo() {
    (void)c.shutdown(Shutdown::Both);
    t.join();
  }
};

void BM_TcpEchoZorv(benchmark::State& st) {
  Echo e;
  zorv::u8 msg[64] = {}, back[64];
  for (auto _ : st) {
    (void)e.c.write_all(zorv::Slice<const zorv::u8>(msg, 64));
    (void)e.c.read_exact(back);
  }
}
void BM_TcpEchoRaw(benchmark::State& st) {
  Echo e;
  const int fd = e.c.as_raw_fd();
  char msg[64] = {}, back[64];
  for (auto _ : st) {
    (void)::send(fd, msg, 64, MSG_NOSIGNAL);
    (void)::recv(fd, back, 64, MSG_WAITALL);
  }
}
// Wall time is used because much of a round trip passes in the echo thread or blocked in the
// kernel, which this thread's CPU time would miss.
BENCHMARK(BM_TcpEchoZorv)->UseRealTime();
BENCHMARK(BM_TcpEchoRaw)->UseRealTime();

// 1 MB through a Unix stream pair, drained by a raw reader thread.
template <bool ZORV>
void BM_UnixTransfer(benchmark::State& st) {
  using zorv::os::unix_::net::UnixStream;
  UnixStream::Pair p = UnixStream::pair().unwrap();
  std::vector<char> block(1 << 20, 'x');
  // Something must drain the other end, or the writer would block once the socket buffer filled.
  std::thread reader([fd = p.second.as_raw_fd()] {
    std::vector<char> buf(1 << 16);
    while (::read(fd, buf.data(), buf.size()) > 0) {
    }
  });
  for (auto _ : st) {
    if constexpr (ZORV) {
      (void)p.first.write_all(zorv::Slice<const zorv::u8>(reinterpret_cast<const zorv::u8*>(block.data()), block.size()));
    } else {
      // A write may take only part of the block: after 200000 bytes, the next starts there with
      // 848576 left.
      usize off = 0;
      while (off < block.size()) off += usize(::write(p.first.as_raw_fd(), block.data() + off, block.size() - off));
    }
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(block.size()));
  (void)p.first.shutdown(Shutdown::Write);
  // Shutting down the write side first gives the reader its end of file; otherwise this join would
  // wait forever.
  reader.join();
}
void BM_UnixTransferZorv(benchmark::State& s) { BM_UnixTransfer<true>(s); }
void BM_UnixTransferRaw(benchmark::State& s) { BM_UnixTransfer<false>(s); }
BENCHMARK(BM_UnixTransferZorv)->UseRealTime();
BENCHMARK(BM_UnixTransferRaw)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
