// Channels in a whole program, by mode (first argument):
//   (none)    the user guide's example: workers send results over a channel, the
//             main thread sums them as they come
//   panics    a worker panics after two sends: its sender is destroyed while the
//             panic unwinds, so the receiver's iteration still ends
#include "zorv/prelude.hpp"
#include "zorv/std/sync/mpsc/mpsc.hpp"
#include "zorv/std/thread/thread.hpp"

namespace mpsc = zorv::sync::mpsc;

int guide_example() {
  auto [tx, rx] = mpsc::channel<zorv::u64>();
  zorv::Vec<zorv::thread::JoinHandle<void>> workers;
  for (zorv::u64 w = 0; w < 4; ++w) {
    workers.push(zorv::thread::spawn([w, tx = tx.clone()] {
      for (zorv::u64 i = w * 25; i < (w + 1) * 25; ++i) tx.send(i * i).unwrap();
    }));
  }
  { auto done = std::move(tx); }  // only the workers' copies keep the channel open

  zorv::u64 sum = 0, count = 0;
  for (zorv::u64 v : rx.iter()) {  // ends once every worker's sender is gone
    sum += v;
    ++count;
  }
  for (auto& h : workers) std::move(h).join().unwrap();
  zorv::println("{} results, sum {}", count, sum);

  // A bounded channel of one slot: try_send fails while it is full.
  auto [stx, srx] = mpsc::sync_channel<zorv::String>(1);
  stx.try_send(zorv::String::from("first")).unwrap();
  auto full = stx.try_send(zorv::String::from("second"));
  zorv::println("{}", full.error());
  zorv::println("got {:?}", srx.recv().unwrap());
  zorv::println("{:?}", srx.recv_timeout(zorv::time::Duration::from_millis(10)));
  return 0;
}

int panicking_worker() {
  auto [tx, rx] = mpsc::channel<int>();
  auto h = zorv::thread::spawn([tx = std::move(tx)] {
    tx.send(1).unwrap();
    tx.send(2).unwrap();
    ZORV_PANIC("worker failed");
  });
  int sum = 0;
  for (int v : rx.iter()) sum += v;
  zorv::println("received {}, then {}", sum, rx.recv().error());
  zorv::println("join is_err: {}", std::move(h).join().is_err());
  return 0;
}

int run() {
  zorv::env::Args args = zorv::env::args();
  args.next();
  zorv::Option<zorv::String> mode = args.next();
  if (mode && mode->as_str() == zorv::Str("panics")) return panicking_worker();
  return guide_example();
}
ZORV_MAIN(run)
