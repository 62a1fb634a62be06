#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/cups_printer.h"
#include "testkit/private_cups.h"
#include "testkit/scripted_printer.h"

namespace scv::platform {
namespace {

using testkit::PrivateCups;
using testkit::ScriptedPrinter;

TEST(PrintTextLines, LinesEndInCrLfAndTheJobInAFormFeed) {
  ScriptedPrinter printer;
  EXPECT_EQ(PrintTextLines(printer, {"first", "", "last ~|"}), PrintOutcome::kPrinted);
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0], "first\r\n\r\nlast ~|\r\n\f\r\n");

  printer.ready = false;
  EXPECT_EQ(PrintTextLines(printer, {"first"}), PrintOutcome::kNotReady);
  EXPECT_EQ(printer.jobs().size(), 1u);

  printer.ready = true;
  printer.fail_after = 3;
  EXPECT_EQ(PrintTextLines(printer, {"first"}), PrintOutcome::kFailed);
  EXPECT_EQ(printer.jobs().back(), "fir");
  EXPECT_STREQ(PrintFailureText(PrintOutcome::kNotReady), "Printer not ready");

  // A program that set up no printer has one that is never ready.
  EXPECT_EQ(PrintTextLines(NoPrinter(), {"first"}), PrintOutcome::kNotReady);
}

class CupsPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateCups::Installed()) GTEST_SKIP() << "cupsd is not installed: no private scheduler to print to";
    cups_.emplace();
  }
  std::optional<PrivateCups> cups_;
  CupsPrinter printer_;
};

TEST_F(CupsPrinterTest, AJobArrivesAsItsBytesWereSent) {
  ASSERT_TRUE(printer_.Ready());
  const std::string bytes(
      "line\r\n\f\r\n\x1b"
      "E\0\xff\xfe end",
      16);
  EXPECT_EQ(printer_.Print(bytes), PrintOutcome::kPrinted);
  EXPECT_EQ(cups_->Printed(), bytes);
  EXPECT_EQ(cups_->Jobs(), 1);
}

TEST_F(CupsPrinterTest, PrinterAndLpdestChooseTheDestination) {
  cups_->AddQueue("other");
  ::setenv("PRINTER", "other", 1);
  EXPECT_EQ(printer_.Print("to the other\r\n"), PrintOutcome::kPrinted);
  EXPECT_EQ(cups_->Printed("other"), "to the other\r\n");
  EXPECT_FALSE(cups_->Received("scv"));

  ::setenv("LPDEST", "missing", 1);  // LPDEST comes before PRINTER
  EXPECT_FALSE(printer_.Ready());
  EXPECT_EQ(printer_.Print("lost\r\n"), PrintOutcome::kNotReady);
  ::unsetenv("LPDEST");
  ::unsetenv("PRINTER");
}

// Whatever keeps the destination from printing, the printer is not ready and a job sent anyway is
// refused whole: nothing reaches the device and no job waits in the queue.
TEST_F(CupsPrinterTest, NotReadyWhenStoppedRejectingMissingOrWithoutScheduler) {
  struct Case {
    const char* what;
    std::vector<std::string> command, undo;
    const char* printer_env;
    bool dead_scheduler;
  };
  const Case cases[] = {
      {"stopped", {"cupsdisable", "scv"}, {"cupsenable", "scv"}, nullptr, false},
      {"rejecting", {"cupsreject", "scv"}, {"cupsaccept", "scv"}, nullptr, false},
      {"no such destination", {}, {}, "nosuch", false},
      {"no scheduler", {}, {}, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.command.empty()) cups_->Run(c.command);
    if (c.printer_env) ::setenv("PRINTER", c.printer_env, 1);
    if (c.dead_scheduler) ::setenv("CUPS_SERVER", cups_->dead_socket().c_str(), 1);
    EXPECT_FALSE(printer_.Ready());
    EXPECT_EQ(printer_.Print("nothing\r\n"), PrintOutcome::kNotReady);
    ::setenv("CUPS_SERVER", cups_->socket().c_str(), 1);
    ::unsetenv("PRINTER");
    if (!c.undo.empty()) cups_->Run(c.undo);
    EXPECT_EQ(cups_->Jobs(), 0);
    EXPECT_FALSE(cups_->Received());
  }
  // Put right again, the same printer prints.
  EXPECT_TRUE(printer_.Ready());
}

// A scheduler that takes the connection and never answers costs a pause, not the program.
TEST_F(CupsPrinterTest, ASchedulerThatNeverAnswersIsNotReady) {
  const std::string path = cups_->dir().Path("silent.sock");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);  // connections wait in the backlog, never accepted
  ::setenv("CUPS_SERVER", path.c_str(), 1);
  EXPECT_FALSE(printer_.Ready());
  ::close(listener);
}

}  // namespace
}  // namespace scv::platform
