#include "platform/printer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>
#include <vector>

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

// Stands between the printer and the scheduler on a socket of its own, passing bytes both ways, and cuts
// every connection that has carried more than `cut_after` bytes towards the scheduler: a connection lost
// part-way through a job's data.
class CuttingProxy {
 public:
  CuttingProxy(std::string upstream, std::string path, size_t cut_after)
      : upstream_(std::move(upstream)), path_(std::move(path)), cut_after_(cut_after) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(path_);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::pipe(stop_) != 0)
      ADD_FAILURE() << "no proxy socket";
    thread_ = std::thread([this] { Run(); });
  }
  ~CuttingProxy() {
    const ssize_t ignored = ::write(stop_[1], "x", 1);
    (void)ignored;
    thread_.join();
    for (int fd : {listener_, stop_[0], stop_[1]}) ::close(fd);
  }
  CuttingProxy(const CuttingProxy&) = delete;
  CuttingProxy& operator=(const CuttingProxy&) = delete;
  const std::string& path() const { return path_; }

 private:
  struct Link {
    int client, server;
    size_t carried = 0;
  };
  static sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
  }
  // Passes what waits on `from` to `to`: false once the connection is to end.
  static bool Pass(int from, int to, size_t* carried, size_t limit) {
    char buffer[16384];
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n <= 0) return false;
    if (carried != nullptr && (*carried += static_cast<size_t>(n)) > limit) return false;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (w <= 0) return false;
      done += w;
    }
    return true;
  }
  void Run() {
    std::vector<Link> links;
    for (;;) {
      std::vector<pollfd> fds = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
      for (const Link& link : links) {
        fds.push_back({link.client, POLLIN, 0});
        fds.push_back({link.server, POLLIN, 0});
      }
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      std::vector<Link> kept;
      for (size_t i = 0; i < links.size(); ++i) {
        Link& link = links[i];
        bool open = true;
        if (fds[2 + 2 * i].revents != 0) open = Pass(link.client, link.server, &link.carried, cut_after_);
        if (open && fds[3 + 2 * i].revents != 0) open = Pass(link.server, link.client, nullptr, 0);
        if (open) {
          kept.push_back(link);
        } else {
          ::close(link.client);
          ::close(link.server);
        }
      }
      links = std::move(kept);
      if (fds[1].revents & POLLIN) {
        const int client = ::accept(listener_, nullptr, nullptr);
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = Address(upstream_);
        if (::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
          links.push_back({client, server});
        } else {
          ::close(client);
          ::close(server);
        }
      }
    }
    for (const Link& link : links) {
      ::close(link.client);
      ::close(link.server);
    }
  }

  std::string upstream_, path_;
  size_t cut_after_;
  int listener_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// A connection lost part-way through the job's data: the reader is told the printout is not complete,
// and the job that was started does not wait in the queue for data that never comes.
TEST_F(CupsPrinterTest, AJobCutShortIsCancelled) {
  {
    CuttingProxy proxy(cups_->socket(), cups_->dir().Path("proxy.sock"), 64 * 1024);
    ::setenv("CUPS_SERVER", proxy.path().c_str(), 1);
    EXPECT_EQ(printer_.Print(std::string(1 << 20, 'x')), PrintOutcome::kFailed);
    ::setenv("CUPS_SERVER", cups_->socket().c_str(), 1);
  }
  EXPECT_EQ(cups_->Run({"lpstat", "-o"}), "") << "a job waits in the queue";
  EXPECT_EQ(printer_.Print("after\r\n"), PrintOutcome::kPrinted);
}

}  // namespace
}  // namespace scv::platform
