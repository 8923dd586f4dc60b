// io::Error and io::ErrorKind: kinds and their texts, OS errors, custom errors and
// what they own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/std/error_support.hpp"
#include "zorv/alloc/fmt.hpp"
#include "zorv/std/io/error.hpp"
#include "zorv/std/sys/unix/os.hpp"

using namespace error_test;
using zorv_test::str;

// Checks an error value that comes in three forms: a bare kind, an operating system code, and a
// kind with a boxed error inside. The same queries (kind, text, code, inner error, source) go to
// each form, and the answers show which part supplies them. Ownership of the boxed error is
// followed by counting live instances while it is moved, unpacked and downcast. The function
// declared here is the C library's POSIX variant of strerror_r, which fills the given buffer; the
// GNU variant may return a pointer to other storage instead.
extern "C" int __xpg_strerror_r(int errnum, char* buf, size_t buflen);

// The check runs at compile time, so a larger error type breaks the build rather than failing a
// test. The three forms have to share the space of two pointers, 16 bytes on a 64-bit target.
TEST(IoError, IsTwoMachineWords) { static_assert(sizeof(Error) == 2 * sizeof(void*)); }

TEST(IoError, KindNamesDescriptionsAndValues) {
  struct Case {
    ErrorKind kind;
    int value;
    const char* name;
    const char* description;
  } cases[] = {
      {ErrorKind::NotFound, 0, "NotFound", "entity not found"},
      {ErrorKind::PermissionDenied, 1, "PermissionDenied", "permission denied"},
      {ErrorKind::ConnectionRefused, 2, "ConnectionRefused", "connection refused"},
      {ErrorKind::ConnectionReset, 3, "ConnectionReset", "connection reset"},
      {ErrorKind::ConnectionAborted, 4, "ConnectionAborted", "connection aborted"},
      {ErrorKind::NotConnected, 5, "NotConnected", "not connected"},
      {ErrorKind::AddrInUse, 6, "AddrInUse", "address in use"},
      {ErrorKind::AddrNotAvailable, 7, "AddrNotAvailable", "address not available"},
      {ErrorKind::BrokenPipe, 8, "BrokenPipe", "broken pipe"},
      {ErrorKind::AlreadyExists, 9, "AlreadyExists", "entity already exists"},
      {ErrorKind::WouldBlock, 10, "WouldBlock", "operation would block"},
      {ErrorKind::InvalidInput, 11, "InvalidInput", "invalid input parameter"},
      {ErrorKind::InvalidData, 12, "InvalidData", "invalid data"},
      {ErrorKind::TimedOut, 13, "TimedOut", "timed out"},
      {ErrorKind::WriteZero, 14, "WriteZero", "write zero"},
      {ErrorKind::Interrupted, 15, "Interrupted", "operation interrupted"},
      {ErrorKind::Other, 16, "Other", "other os error"},
      {ErrorKind::UnexpectedEof, 17, "UnexpectedEof", "unexpected end of file"},
  };
  for (const Case& c : cases) {
    // The numbers are fixed along with the names, so inserting or reordering a kind shows up here
    // even when all its texts are right.
    EXPECT_EQ(int(c.kind), c.value);
    EXPECT_EQ(debug(c.kind), c.name);
    Error e(c.kind);
    EXPECT_EQ(display(e), c.description);
    EXPECT_EQ(debug(e), std::string("Kind(") + c.name + ")");
    EXPECT_EQ(std::string_view(e.description()), c.description);
    EXPECT_EQ(e.kind(), c.kind);
    EXPECT_TRUE(e.raw_os_error().is_none());
    EXPECT_EQ(e.get_ref(), nullptr);
  }
}

TEST(IoError, DecodeErrorKindTable) {
  struct Case {
    int code;
    ErrorKind kind;
  } cases[] = {
      {ENOENT, ErrorKind::NotFound},          {EPERM, ErrorKind::PermissionDenied},
      {EACCES, ErrorKind::PermissionDenied},  {ECONNREFUSED, ErrorKind::ConnectionRefused},
      {ECONNRESET, ErrorKind::ConnectionReset}, {ECONNABORTED, ErrorKind::ConnectionAborted},
      {ENOTCONN, ErrorKind::NotConnected},    {EADDRINUSE, ErrorKind::AddrInUse},
      {EADDRNOTAVAIL, ErrorKind::AddrNotAvailable}, {EPIPE, ErrorKind::BrokenPipe},
      {EEXIST, ErrorKind::AlreadyExists},     {EAGAIN, ErrorKind::WouldBlock},
      {EWOULDBLOCK, ErrorKind::WouldBlock},   {EINVAL, ErrorKind::InvalidInput},
      {ETIMEDOUT, ErrorKind::TimedOut},       {EINTR, ErrorKind::Interrupted},
      {ENOSPC, ErrorKind::Other},             {0, ErrorKind::Other},
      {-1, ErrorKind::Other},                 {100000, ErrorKind::Other},
  };
  // Distinct codes may share a kind, as EPERM and EACCES do. Zero, negative and unknown codes give
  // Other instead of failing, and the free function and the error built from the code have to
  // agree.
  for (const Case& c : cases) {
    EXPECT_EQ(zorv::sys::unix_::decode_error_kind(c.code), c.kind) << c.code;
    EXPECT_EQ(Error::from_raw_os_error(c.code).kind(), c.kind) << c.code;
  }
}

TEST(IoError, OsErrorForms) {
  Error e = Error::from_raw_os_error(2);
  EXPECT_EQ(e.raw_os_error(), zorv::Option<int>(zorv::Some(2)));
  EXPECT_EQ(e.kind(), ErrorKind::NotFound);
  // The expected text comes from the C library at run time, so the test does not depend on its
  // wording. Copying it into a string matters because strerror may reuse its buffer on a later
  // call.
  std::string msg = std::strerror(2);
  EXPECT_EQ(display(e), msg + " (os error 2)");
  EXPECT_EQ(debug(e), "Os { code: 2, kind: NotFound, message: \"" + msg + "\" }");
  // The description is the fixed text of the kind, not the system's message for the code.
  EXPECT_EQ(std::string_view(e.description()), "entity not found");
  EXPECT_TRUE(e.source().is_none());
  // The formatter's padding options do not reach the message.
  EXPECT_EQ(str(zorv::format("{:>60}", e)), msg + " (os error 2)");

  // A number the C library does not know shows whatever text it writes for it.
  char buf[128] = {};
  // The return value is ignored: the call may report the number as invalid, and only the text left
  // in the buffer is compared.
  __xpg_strerror_r(4242, buf, sizeof buf);
  EXPECT_EQ(display(Error::from_raw_os_error(4242)), std::string(buf) + " (os error 4242)");
  EXPECT_EQ(str(zorv::sys::unix_::os::error_string(4242)), buf);
}

TEST(IoError, LastOsErrorReadsErrno) {
  errno = EACCES;
  // Nothing may come between setting errno and this call, because another library call could
  // overwrite it.
  Error e = Error::last_os_error();
  EXPECT_EQ(e.raw_os_error(), zorv::Option<int>(zorv::Some(EACCES)));
  EXPECT_EQ(e.kind(), ErrorKind::PermissionDenied);
  zorv::sys::unix_::os::set_errno(ENOENT);
  EXPECT_EQ(zorv::sys::unix_::os::errno_(), ENOENT);
}

TEST(IoError, CustomFromStringForms) {
  Error e(ErrorKind::Other, "oh \"no\"");
  EXPECT_EQ(e.kind(), ErrorKind::Other);
  EXPECT_TRUE(e.raw_os_error().is_none());
  EXPECT_EQ(display(e), "oh \"no\"");
  // The debug form prints the message as a quoted string, so the quotes inside it come out
  // escaped.
  EXPECT_EQ(debug(e), "Custom { kind: Other, error: \"oh \\\"no\\\"\" }");
  EXPECT_EQ(std::string_view(e.description()), "oh \"no\"");
  ASSERT_NE(e.get_ref(), nullptr);
  EXPECT_EQ(display(*e.get_ref()), "oh \"no\"");
  // The string error is a private type, not a String.
  EXPECT_FALSE(e.get_ref()->is<String>());

  // The Display of a custom error uses the caller's formatter.
  Error owned(ErrorKind::InvalidData, String::from("abc"));
  // The width of 5 reaches the inner message and pads "abc" with two spaces, unlike the message of
  // an OS error, which ignores it.
  EXPECT_EQ(str(zorv::format("[{:>5}]", owned)), "[  abc]");

  Option<BoxError> inner = std::move(owned).into_inner();
  ASSERT_TRUE(inner.is_some());
  EXPECT_EQ(display(*inner), "abc");
  // Using the moved-from error is deliberate: the first call took the box out and must leave a
  // state that can be asked again and yields nothing.
  EXPECT_TRUE(std::move(owned).into_inner().is_none());  // nothing left to hand over twice
  EXPECT_TRUE(Error(ErrorKind::Other).get_mut() == nullptr);
}

TEST(IoError, InteriorNulMessage) {
  Error e = Error::interior_nul();
  EXPECT_EQ(e.kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(display(e), "data provided contains a nul byte");
}

TEST(IoError, CustomErrorOwnsAndDowncastsItsInnerError) {
  {
    Error e(ErrorKind::TimedOut, Counted(7));
    EXPECT_EQ(Counted::live, 1);
    EXPECT_EQ(display(e), "counted 7");
    EXPECT_EQ(debug(e), "Custom { kind: TimedOut, error: Counted(7) }");
    ASSERT_NE(e.get_mut(), nullptr);
    e.get_mut()->downcast_mut<Counted>()->id = 8;
    // The change made through the mutable reference is visible here, so both accessors reach the
    // same object and not a copy.
    EXPECT_EQ(e.get_ref()->downcast_ref<Counted>()->id, 8);
    EXPECT_EQ(e.get_ref()->downcast_ref<Wrapped>(), nullptr);

    Error moved = std::move(e);
    // Moving the error hands over the box without creating a second inner object.
    EXPECT_EQ(Counted::live, 1);
    BoxError inner = std::move(moved).into_inner().unwrap();
    auto wrong = std::move(inner).downcast<Wrapped>();
    ASSERT_TRUE(wrong.is_err());  // the box comes back intact
    // A downcast consumes the box, so the failed attempt has to return it inside its error;
    // otherwise the object could not be recovered for this second try.
    auto right = std::move(wrong).unwrap_err().downcast<Counted>();
    ASSERT_TRUE(right.is_ok());
    EXPECT_EQ(right.value()->id, 8);
    EXPECT_EQ(Counted::live, 1);
  }
  // The inner block has ended and destroyed its locals, the last owner among them. A count above 0
  // would mean a leak, one below 0 a double destruction.
  EXPECT_EQ(Counted::live, 0);
}

TEST(IoError, SourceAndCauseOfCustomAreTheInnerErrorsOwn) {
  Error e(ErrorKind::Other, Wrapped{Error::from_raw_os_error(ENOENT)});
  // Not the inner error itself, but what it names as its source.
  Option<DynError> src = e.source();
  ASSERT_TRUE(src.is_some());
  // The boxed object is a Wrapped, so this downcast would give null if the source were that object
  // itself. It succeeds because the source is the ENOENT error held inside it.
  ASSERT_NE(src->downcast_ref<Error>(), nullptr);
  EXPECT_EQ(src->downcast_ref<Error>()->raw_os_error(), zorv::Option<int>(zorv::Some(ENOENT)));
  ASSERT_TRUE(e.cause().is_some());
  EXPECT_TRUE(e.cause()->is<Error>());
  EXPECT_EQ(std::string_view(e.description()), "wrapped");
  EXPECT_TRUE(Error::from_raw_os_error(1).cause().is_none());
}
