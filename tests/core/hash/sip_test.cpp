// SipHash against the published test vectors of both variants, and the streaming
// hasher against a one-shot reference implementation written here from the
// algorithm's description.
#include "zorv/core/hash/sip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zorv/alloc/fmt.hpp"

namespace {

using zorv::u8;
using zorv::u64;
using zorv::usize;
using zorv::hash::sip::Hasher;
using zorv::hash::sip::Sip13Rounds;
using zorv::hash::sip::Sip24Rounds;
using zorv::hash::sip::SipHasher;
using zorv::hash::sip::SipHasher13;
using zorv::hash::sip::SipHasher24;

// The test vectors' key: the bytes 00 01 .. 0f, read as two little-endian words.
constexpr u64 K0 = 0x0706050403020100ull;
constexpr u64 K1 = 0x0f0e0d0c0b0a0908ull;

// SipHash-2-4 of the messages 00 01 .. (n-1) for n = 0 .. 63 under that key (the
// reference vectors; entry 15 is the worked example of the paper's appendix).
constexpr u64 VECTORS_24[64] = {
    0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
    0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
    0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
    0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull,
    0x3f2acc7f57c29bdbull, 0x699ae9f52cbe4794ull, 0x4bc1b3f0968dd39cull, 0xbb6dc91da77961bdull,
    0xbed65cf21aa2ee98ull, 0xd0f2cbb02e3b67c7ull, 0x93536795e3a33e88ull, 0xa80c038ccd5ccec8ull,
    0xb8ad50c6f649af94ull, 0xbce192de8a85b8eaull, 0x17d835b85bbb15f3ull, 0x2f2e6163076bcfadull,
    0xde4daaaca71dc9a5ull, 0xa6a2506687956571ull, 0xad87a3535c49ef28ull, 0x32d892fad841c342ull,
    0x7127512f72f27cceull, 0xa7f32346f95978e3ull, 0x12e0b01abb051238ull, 0x15e034d40fa197aeull,
    0x314dffbe0815a3b4ull, 0x027990f029623981ull, 0xcadcd4e59ef40c4dull, 0x9abfd8766a33735cull,
    0x0e3ea96b5304a7d0ull, 0xad0c42d6fc585992ull, 0x187306c89bc215a9ull, 0xd4a60abcf3792b95ull,
    0xf935451de4f21df2ull, 0xa9538f0419755787ull, 0xdb9acddff56ca510ull, 0xd06c98cd5c0975ebull,
    0xe612a3cb9ecba951ull, 0xc766e62cfcadaf96ull, 0xee64435a9752fe72ull, 0xa192d576b245165aull,
    0x0a8787bf8ecb74b2ull, 0x81b3e73d20b49b6full, 0x7fa8220ba3b2eceaull, 0x245731c13ca42499ull,
    0xb78dbfaf3a8d83bdull, 0xea1ad565322a1a0bull, 0x60e61c23a3795013ull, 0x6606d7e446282b93ull,
    0x6ca4ecb15c5f91e1ull, 0x9f626da15c9625f3ull, 0xe51b38608ef25f57ull, 0x958a324ceb064572ull,
};

// SipHash-1-3 of the same messages under the same key.
constexpr u64 VECTORS_13[64] = {
    0xabac0158050fc4dcull, 0xc9f49bf37d57ca93ull, 0x82cb9b024dc7d44dull, 0x8bf80ab8e7ddf7fbull,
    0xcf75576088d38328ull, 0xdef9d52f49533b67ull, 0xc50d2b50c59f22a7ull, 0xd3927d989bb11140ull,
    0x369095118d299a8eull, 0x25a48eb36c063de4ull, 0x79de85ee92ff097full, 0x70c118c1f94dc352ull,
    0x78a384b157b4d9a2ull, 0x306f760c1229ffa7ull, 0x605aa111c0f95d34ull, 0xd320d86d2a519956ull,
    0xcc4fdd1a7d908b66ull, 0x9cf2689063dbd80cull, 0x8ffc389cb473e63eull, 0xf21f9de58d297d1cull,
    0xc0dc2f46a6cce040ull, 0xb992abfe2b45f844ull, 0x7ffe7b9ba320872eull, 0x525a0e7fdae6c123ull,
    0xf464aeb267349c8cull, 0x45cd5928705b0979ull, 0x3a3e35e3ca9913a5ull, 0xa91dc74e4ade3b35ull,
    0xfb0bed02ef6cd00dull, 0x88d93cb44ab1e1f4ull, 0x540f11d643c5e663ull, 0x2370dd1f8c21d1bcull,
    0x81157b6c16a7b60dull, 0x4d54b9e57a8ff9bfull, 0x759f12781f2a753eull, 0xcea1a3bebf186b91ull,
    0x2cf508d3ada26206ull, 0xb6101c2da3c33057ull, 0xb3f47496ae3a36a1ull, 0x626b57547b108392ull,
    0xc1d2363299e41531ull, 0x667cc1923f1ad944ull, 0x65704ffec8138825ull, 0x24f280d1c28949a6ull,
    0xc2ca1cedfaf8876bull, 0xc2164bfc9f042196ull, 0xa16e9c9368b1d623ull, 0x49fb169c8b5114fdull,
    0x9f3143f8df074c46ull, 0xc6fdaf2412cc86b3ull, 0x7eaf49d10a52098full, 0x1cf313559d292f9aull,
    0xc44a30dda2f41f12ull, 0x36fae98943a71ed0ull, 0x318fb34c73f0bce6ull, 0xa27abf3670a7e980ull,
    0xb4bcc0db243c6d75ull, 0x23f8d852fdb71513ull, 0x8f035f4da67d8a08ull, 0xd89cd0e5b7e8f148ull,
    0xf6f4e6bcf7a644eeull, 0xaec59ad80f1837f2ull, 0xc3b2f6154b6694e0ull, 0x9d199062b7bbb3a8ull,
};

// A one-shot SipHash-c-d written from the description: pad the message with zeros to
// 7 mod 8 bytes and append the length's low byte, then compress every word.
u64 reference_siphash(int c, int d, u64 k0, u64 k1, const u8* msg, usize len) {
  // The amount b must stay within 1 to 63: with 0 the right shift would be by 64, which is
  // undefined for a 64-bit value.
  auto rotl = [](u64 x, int b) { return (x << b) | (x >> (64 - b)); };
  // k0 is mixed into v0 and v2, k1 into v1 and v3. With both keys zero the state is just these
  // four constants, which FreshStateAndDebugForms expects of a new hasher.
  u64 v0 = k0 ^ 0x736f6d6570736575ull, v1 = k1 ^ 0x646f72616e646f6dull;
  u64 v2 = k0 ^ 0x6c7967656e657261ull, v3 = k1 ^ 0x7465646279746573ull;
  // Works on v0 to v3 by reference. The statements depend on their order, since each one reads
  // words that the ones before it have just changed.
  auto round = [&] {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  // Padding makes the size a multiple of 8 and adds at least the length byte. Length 0 gives one
  // word, length 7 needs no zeros and also gives one word, and length 8 gets seven zeros plus the
  // length byte, so two words.
  std::vector<u8> padded(msg, msg + len);
  while (padded.size() % 8 != 7) padded.push_back(0);
  // Only the low byte of the length is kept, so 257 is stored as 1.
  padded.push_back(u8(len & 0xff));
  for (usize i = 0; i < padded.size(); i += 8) {
    u64 m = 0;
    // Assembles the word least significant byte first, whatever the host's byte order. The cast to
    // u64 must come before the shift, because a promoted u8 is only an int and the shift goes up
    // to 56.
    for (int b = 0; b < 8; ++b) m |= u64(padded[i + b]) << (8 * b);
    // Each word goes into v3 before the compression rounds and into v0 after them; both are needed
    // to get the published digests.
    v3 ^= m;
    for (int r = 0; r < c; ++r) round();
    v0 ^= m;
  }
  // Marks the end of the input, once all words are compressed and before the d finalisation
  // rounds.
  v2 ^= 0xff;
  for (int r = 0; r < d; ++r) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::vector<u8> counting_bytes(usize n) {
  std::vector<u8> v(n);
  for (usize i = 0; i < n; ++i) v[i] = u8(i);
  return v;
}

TEST(SipHash, PublishedVectorsBothVariants) {
  // Lengths 0 to 63 cover every remainder modulo 8, so each possible size of unfinished last word
  // is tried, including none at all.
  for (usize n = 0; n < 64; ++n) {
    std::vector<u8> msg = counting_bytes(n);
    SCOPED_TRACE(n);
    SipHasher24 h24(K0, K1);
    h24.write(msg.data(), n);
    EXPECT_EQ(h24.finish(), VECTORS_24[n]);
    // The unsuffixed SipHasher must give the 2-4 digests, not the 1-3 ones.
    SipHasher plain = SipHasher::new_with_keys(K0, K1);
    plain.write(msg.data(), n);
    EXPECT_EQ(plain.finish(), VECTORS_24[n]);
    SipHasher13 h13(K0, K1);
    h13.write(msg.data(), n);
    EXPECT_EQ(h13.finish(), VECTORS_13[n]);
    // The reference implementation agrees with the vectors, so it can judge the
    // inputs the vectors do not cover.
    EXPECT_EQ(reference_siphash(2, 4, K0, K1, msg.data(), n), VECTORS_24[n]);
    EXPECT_EQ(reference_siphash(1, 3, K0, K1, msg.data(), n), VECTORS_13[n]);
  }
}

// SipHash-1-3 with keys 0 and 0, as CPython 3.11 computes it for bytes objects under
// PYTHONHASHSEED=0 (an independent implementation of the same function).
TEST(SipHash, Sip13ZeroKeysMatchAnIndependentImplementation) {
  struct Case {
    const char* text;
    u64 digest;
  };
  // The texts have 1, 8 and 19 bytes: less than a word, exactly one word, and two words with three
  // bytes left over.
  const Case cases[] = {
      {"a", 0x407448d2b89b1813ull},
      {"abcdefgh", 0x3f7b849c0b8e35eaull},
      {"hello world, hashed", 0x3c67f77e7d25a52eull},
  };
  for (const Case& c : cases) {
    // The default constructor stands for keys 0 and 0 here.
    SipHasher13 h;
    h.write(c.text, std::strlen(c.text));
    EXPECT_EQ(h.finish(), c.digest) << c.text;
  }
}

// Any split of the input into writes, including integer writes of its bytes, gives
// the digest of the whole; lengths past 255 exercise the length byte's wrap.
template <class S>
void check_streaming(int c, int d) {
  // The fixed seed repeats the same messages, keys and splits on every run, so a reported length
  // and trial can be reproduced.
  std::mt19937_64 rng(20240613);
  // Most lengths sit at or next to a multiple of 8, where a word is completed or a tail begins.
  const usize lengths[] = {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 255, 256, 257, 300, 1000, 4099};
  for (usize len : lengths) {
    std::vector<u8> msg(len);
    for (u8& b : msg) b = u8(rng());
    u64 k0 = rng(), k1 = rng();
    const u64 want = reference_siphash(c, d, k0, k1, msg.data(), len);
    for (int trial = 0; trial < 20; ++trial) {
      Hasher<S> h(k0, k1);
      usize at = 0;
      while (at < len) {
        // Proposes a piece of 0 to 19 bytes, capped at what is left. A piece of 0 ends in an empty
        // write or a failed size check, and the loop draws again.
        usize n = std::min<usize>(len - at, rng() % 20);
        const u8* p = msg.data() + at;
        // An integer case runs only if its width fits in n, then advances by that width, not by n;
        // its continue goes to the while loop. Otherwise it breaks out to the byte write below.
        // With n = 5, case 2 writes 4 bytes and moves on by 4, while case 3 falls back to writing
        // all 5 bytes.
        switch (rng() % 7) {
          case 0: if (n >= 1) { h.write_u8(p[0]); at += 1; continue; } break;
          // memcpy is used because p may be unaligned for the integer type. The value holds the
          // message bytes in host order, so the expected digest assumes a little-endian machine.
          case 1: if (n >= 2) { zorv::u16 v; std::memcpy(&v, p, 2); h.write_u16(v); at += 2; continue; } break;
          case 2: if (n >= 4) { zorv::u32 v; std::memcpy(&v, p, 4); h.write_u32(v); at += 4; continue; } break;
          case 3: if (n >= 8) { u64 v; std::memcpy(&v, p, 8); h.write_u64(v); at += 8; continue; } break;
          case 4: if (n >= 16) { zorv::u128 v; std::memcpy(&v, p, 16); h.write_u128(v); at += 16; continue; } break;
          // Copying 8 bytes relies on usize being 64 bits wide.
          case 5: if (n >= 8) { usize v; std::memcpy(&v, p, 8); h.write_usize(v); at += 8; continue; } break;
          default: break;
        }
        h.write(p, n);  // possibly empty
        at += n;
      }
      // The full count is compared, not just its low byte: 300 must come back as 300. A failed
      // ASSERT leaves only this function, so the caller still goes on to the other variant.
      ASSERT_EQ(h.length(), len);
      ASSERT_EQ(h.finish(), want) << "length " << len << " trial " << trial;
    }
  }
}

TEST(SipHash, StreamingWritesMatchOneShot) {
  // The numbers must match the rounds type, since they configure the reference while the type
  // configures the hasher.
  check_streaming<Sip13Rounds>(1, 3);
  check_streaming<Sip24Rounds>(2, 4);
}

TEST(SipHash, SignedWritesAreTheirBitPatterns) {
  SipHasher13 a(1, 2), b(1, 2);
  // Both sides write the same widths in the same order, 39 bytes in all. In two's complement -n
  // equals ~(n - 1), so -4 pairs with ~3 and the 16-bit -2 with 0xfffe.
  a.write_i8(-1); a.write_i16(-2); a.write_i32(-3); a.write_i64(-4); a.write_i128(-5); a.write_isize(-6);
  b.write_u8(0xff); b.write_u16(0xfffe); b.write_u32(0xfffffffd); b.write_u64(~u64(3));
  b.write_u128(~zorv::u128(4)); b.write_usize(~usize(5));
  EXPECT_EQ(a.finish(), b.finish());
}

TEST(SipHash, FinishLeavesTheHasherUnchangedAndResetRestarts) {
  std::vector<u8> msg = counting_bytes(40);
  SipHasher24 h(K0, K1);
  // 13 bytes make one full word and a tail of five, so the next write has to continue a partly
  // filled word after finish has been called.
  h.write(msg.data(), 13);
  u64 early = h.finish();
  EXPECT_EQ(h.finish(), early);
  EXPECT_EQ(early, VECTORS_24[13]);
  h.write(msg.data() + 13, 27);
  EXPECT_EQ(h.finish(), VECTORS_24[40]);
  // A copy forks the stream.
  SipHasher24 fork = h;
  fork.write_u8(0);
  EXPECT_EQ(h.finish(), VECTORS_24[40]);
  EXPECT_NE(fork.finish(), h.finish());
  // Entry 0 is the digest of the empty message under K0 and K1, so reset must drop the input but
  // keep the keys.
  h.hasher.reset();
  EXPECT_EQ(h.finish(), VECTORS_24[0]);
}

TEST(SipHash, FreshStateAndDebugForms) {
  Hasher<Sip13Rounds> h(0, 0);
  EXPECT_EQ(h.state().v0, 0x736f6d6570736575ull);
  EXPECT_EQ(h.state().v1, 0x646f72616e646f6dull);
  EXPECT_EQ(h.state().v2, 0x6c7967656e657261ull);
  EXPECT_EQ(h.state().v3, 0x7465646279746573ull);
  const char* fresh =
      "Hasher { k0: 0, k1: 0, length: 0, state: State { v0: 8317987319222330741, v2: 7816392313619706465, "
      "v1: 7237128888997146477, v3: 8387220255154660723 }, tail: 0, ntail: 0 }";
  EXPECT_EQ(zorv::format("{:?}", h), fresh);
  // The doubled braces print as single ones, and {} inserts the expected text without quotes or
  // escapes.
  EXPECT_EQ(zorv::format("{:?}", SipHasher13()), zorv::format("SipHasher13 {{ hasher: {} }}", zorv::Str(fresh)));

  SipHasher24 partial(1, 2);
  partial.write("abc", 3);
  std::string dbg(std::string_view(zorv::format("{:?}", SipHasher(1, 2))));
  // rfind with position 0 can match only at the start, so this is a prefix check. It stops before
  // the state words, whose values depend on the keys.
  EXPECT_EQ(dbg.rfind("SipHasher(SipHasher24 { hasher: Hasher { k0: 1, k1: 2, length: 0, state: State { v0: ", 0), 0u) << dbg;
  std::string tail(std::string_view(zorv::format("{:?}", partial.hasher)));
  EXPECT_NE(tail.find("length: 3, state: State {"), std::string::npos) << tail;
  // 97 + 98 * 256 + 99 * 65536 = 6513249; three bytes do not fill a word, so they are still
  // waiting in the tail.
  EXPECT_NE(tail.find("tail: 6513249, ntail: 3 }"), std::string::npos) << tail;  // "abc" little-endian
  EXPECT_EQ(zorv::format("{:?} {:?}", Sip13Rounds{}, Sip24Rounds{}), "Sip13Rounds Sip24Rounds");
}

}  // namespace
