// The control-message buffer: layout of appended messages, the walk over received
// ones, and unknown messages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zorv/alloc/fmt.hpp"
#include "zorv/std/os/unix/net/ancillary.hpp"

using namespace zorv::os::unix_::net;
using zorv::u8;
using zorv::usize;

TEST(SocketAncillary, AddFdsLayoutAndCapacity) {
  // The buffer holds cmsghdr records, whose first field is a size_t, hence the 8-byte alignment.
  alignas(8) u8 buf[64];
  // A non-zero fill makes untouched bytes stand out. Without it, the padding check on buf[28]
  // would pass even if nothing had been written there.
  std::memset(buf, 0xaa, sizeof buf);
  SocketAncillary anc(buf);
  EXPECT_EQ(anc.capacity(), 64u);
  const int fds[] = {3, 4, 5};
  ASSERT_TRUE(anc.add_fds(fds));
  EXPECT_EQ(anc.len(), 32u);  // 16-byte header + 12 bytes rounded up to 16
  struct cmsghdr h;
  std::memcpy(&h, buf, sizeof h);
  // cmsg_len counts the header and data, 16 + 12 = 28, but not the padding, while len() counts the
  // padded 32 bytes.
  EXPECT_EQ(h.cmsg_len, 28u);
  EXPECT_EQ(h.cmsg_level, SOL_SOCKET);
  EXPECT_EQ(h.cmsg_type, SCM_RIGHTS);
  EXPECT_EQ(buf[28], 0);  // the padding is zeroed

  // Needs 16 + 24 = 40 bytes, 32 remain: refused, nothing changed.
  u8 before[64];
  std::memcpy(before, buf, 64);
  const int many[] = {1, 2, 3, 4, 5, 6};
  EXPECT_FALSE(anc.add_fds(many));
  EXPECT_EQ(anc.len(), 32u);
  EXPECT_EQ(std::memcmp(before, buf, 64), 0);

  SocketCred c;
  c.set_pid(7);
  c.set_uid(8);
  c.set_gid(9);
  const SocketCred creds[] = {c};
  // One credential is three 4-byte ids, so it takes 16 + 12 = 28 bytes, padded to 32. With the 32
  // already used, that fills the 64 bytes exactly, and an exact fit is accepted.
  ASSERT_TRUE(anc.add_creds(creds));
  EXPECT_EQ(anc.len(), 64u);

  Messages m = anc.messages();
  // Each step gives an Option of a Result: none marks the end of the walk, while an error inside
  // marks one message that could not be decoded.
  auto first = m.next();
  ASSERT_TRUE(first.is_some() && first->is_ok());
  ASSERT_TRUE(first->value().is_rights());
  std::vector<int> got;
  for (int fd : first->value().rights()) got.push_back(fd);
  EXPECT_EQ(got, (std::vector<int>{3, 4, 5}));
  auto second = m.next();
  ASSERT_TRUE(second.is_some() && second->is_ok() && second->value().is_credentials());
  auto cred = second->value().credentials().next();
  ASSERT_TRUE(cred.is_some());
  EXPECT_EQ(cred->get_pid(), 7);
  EXPECT_EQ(cred->get_uid(), 8u);
  EXPECT_EQ(cred->get_gid(), 9u);
  EXPECT_TRUE(m.next().is_none());
  EXPECT_TRUE(m.next().is_none());

  anc.clear();
  EXPECT_EQ(anc.len(), 0u);
  EXPECT_FALSE(anc.truncated());
  EXPECT_TRUE(anc.messages().next().is_none());
}

TEST(SocketAncillary, UnknownMessagesAreErrorsAndTheWalkGoesOn) {
  alignas(8) u8 buf[64] = {};
  // A message of level 1 type 99 with 4 data bytes, then a rights message.
  struct cmsghdr h = {};
  h.cmsg_len = 20;
  h.cmsg_level = 1;
  h.cmsg_type = 99;
  std::memcpy(buf, &h, sizeof h);
  h.cmsg_len = 20;
  h.cmsg_level = SOL_SOCKET;
  h.cmsg_type = SCM_RIGHTS;
  // The first message is 20 bytes long, and the next header starts at the following multiple of 8,
  // which is 24. Its data then begins at 24 + 16 = 40.
  std::memcpy(buf + 24, &h, sizeof h);
  const int fd = 42;
  std::memcpy(buf + 40, &fd, 4);
  SocketAncillary anc(buf);
  // Stands in for a receive that delivered 44 bytes with nothing cut off. The last message ends at
  // 40 + 4 = 44, without trailing padding, and must still be found.
  anc.set_received(44, false);
  Messages m = anc.messages();
  auto a = m.next();
  ASSERT_TRUE(a.is_some() && a->is_err());
  EXPECT_EQ(zorv::format("{:?}", a->error()).as_str(), zorv::Str("Unknown { cmsg_level: 1, cmsg_type: 99 }"));
  auto b = m.next();
  ASSERT_TRUE(b.is_some() && b->is_ok());
  EXPECT_EQ(b->value().rights().next().unwrap_or(-1), 42);
  EXPECT_TRUE(m.next().is_none());

  // A header whose length runs past the data ends the walk.
  h.cmsg_len = 1000;
  std::memcpy(buf, &h, sizeof h);
  // The received length is still 44, so a first message claiming 1000 bytes cannot fit. The walk
  // stops there and does not reach the intact rights message at offset 24.
  EXPECT_TRUE(anc.messages().next().is_none());
  u8 two[2] = {0, 0};
  EXPECT_EQ(zorv::format("{:?}", SocketAncillary(two)).as_str(),
            zorv::Str("SocketAncillary { buffer: [0, 0], length: 0, truncated: false }"));
}
