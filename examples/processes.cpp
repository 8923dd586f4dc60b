// Running other programs and using the environment.
//
// Runs `tr` with its input and output piped: feeds it a line, reads what it wrote and
// how it ended; runs a shell command with an extra variable and collects its output;
// sets and reads a variable of this process. Exits with 0 when all went as shown.
#include "zorv/prelude.hpp"
#include "zorv/std/env.hpp"
#include "zorv/std/process.hpp"

using zorv::process::Command;
using zorv::process::Stdio;

zorv::Result<zorv::Unit, zorv::io::Error> run() {
  // A child with its standard input and output piped to us.
  zorv::process::Child child = ZORV_TRY(Command("tr").arg("a-z").arg("A-Z").stdin(Stdio::piped()).stdout(Stdio::piped()).spawn());
  ZORV_TRY(child.stdin->write_all("hello from the parent\n"));
  // Collecting the output closes the child's input first, so `tr` sees the end.
  zorv::process::Output out = ZORV_TRY(std::move(child).wait_with_output());
  zorv::print("tr wrote: {}", zorv::String::from_utf8_lossy(out.stdout.as_slice()));
  zorv::println("tr ended with {}", out.status);

  // An extra variable for the child only, and its output and status at once.
  zorv::process::Output sh = ZORV_TRY(Command("sh").args({"-c", "echo \"GREETING=$GREETING\"; exit 3"}).env("GREETING", "hi").output());
  zorv::print("sh wrote: {}", zorv::String::from_utf8_lossy(sh.stdout.as_slice()));
  zorv::println("sh ended with {} (code {:?})", sh.status, sh.status.code());

  // A program that does not exist is an error, not a crash.
  zorv::io::Result<zorv::process::ExitStatus> missing = Command("no-such-program-here").status();
  if (missing.is_err()) zorv::println("no-such-program-here: {}", missing.error());

  // This process's own environment.
  zorv::env::set_var("ZORV_EXAMPLE", "42");
  zorv::Result<zorv::String, zorv::env::VarError> v = zorv::env::var("ZORV_EXAMPLE");
  zorv::println("ZORV_EXAMPLE = {}", v.unwrap());
  zorv::env::remove_var("ZORV_EXAMPLE");
  zorv::println("after remove_var: {:?}", zorv::env::var("ZORV_EXAMPLE"));
  zorv::println("temp dir: {}, running {}", zorv::env::temp_dir().display(), ZORV_TRY(zorv::env::current_exe()).display());
  return zorv::Ok();
}

ZORV_MAIN(run)
