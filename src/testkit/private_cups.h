// A CUPS scheduler of the test's own, for the tests that print for real: it listens on a socket in a
// scratch directory, has raw queues whose jobs land in files there, and is stopped by its pid at the
// end. The system's scheduler and printers are never touched. While it lives, this process and the
// programs it starts talk only to it (CUPS_SERVER), with no other default printer in the way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testkit/files.h"

namespace scv::testkit {

class PrivateCups {
 public:
  // Where a CUPS program is, looked for in PATH and in the administrators' folders; empty when absent.
  static std::string Tool(const std::string& name) {
    std::string dirs = getenv("PATH") ? getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/bin";
    for (size_t start = 0; start <= dirs.size();) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::string path = dirs.substr(start, end - start) + "/" + name;
      if (end > start && ::access(path.c_str(), X_OK) == 0) return path;
      start = end + 1;
    }
    return "";
  }
  // The tests that need a scheduler skip when there is none on the machine.
  static bool Installed() { return !Tool("cupsd").empty() && !Tool("lpadmin").empty(); }

  // Starts the scheduler with one queue, "scv", as its default destination.
  PrivateCups() {
    // The filters run as an unprivileged user, who must be able to reach them.
    ::chmod(dir_.path().c_str(), 0755);
    for (const char* sub : {"etc", "spool", "spool/tmp", "cache", "state", "log", "out"}) dir_.MakeDirectory(sub);
    ::chmod(dir_.Path("out").c_str(), 0777);
    dir_.Write("etc/cups-files.conf", "ServerRoot " + dir_.Path("etc") + "\nRequestRoot " + dir_.Path("spool") +
                                          "\nTempDir " + dir_.Path("spool/tmp") + "\nCacheDir " + dir_.Path("cache") +
                                          "\nStateDir " + dir_.Path("state") + "\nErrorLog " +
                                          dir_.Path("log/error_log") + "\nAccessLog " + dir_.Path("log/access_log") +
                                          "\nPageLog " + dir_.Path("log/page_log") + "\nFileDevice Yes\nPrintcap " +
                                          dir_.Path("printcap") + "\n");
    dir_.Write("etc/cupsd.conf", "Listen " + socket() +
                                     "\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\n"
                                     "WebInterface No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                                     "  </Limit>\n</Policy>\n");
    // The file device writes nothing unless a filter runs: this one passes the job through unchanged.
    const std::string passthru =
        dir_.WriteScript("passthru", "if [ -n \"$6\" ]; then exec cat -- \"$6\"; fi\nexec cat\n");
    dir_.Write("raw.ppd",
               "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
               "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"RAW.PPD\"\n"
               "*Manufacturer: \"Test\"\n*Product: \"(Raw)\"\n*ModelName: \"Raw\"\n*ShortNickName: \"Raw\"\n"
               "*NickName: \"Raw\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
               "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               "*cupsFilter: \"application/vnd.cups-raw 0 " +
                   passthru +
                   "\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                   "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                   "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n"
                   "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n");

    SetEnv("CUPS_SERVER", socket());
    // No client.conf, lpoptions or environment of this machine or user picks another default.
    SetEnv("CUPS_SERVERROOT", dir_.Path("etc"));
    SetEnv("HOME", dir_.path().string());
    SetEnv("PRINTER", std::nullopt);
    SetEnv("LPDEST", std::nullopt);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot start cupsd");
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 1);
      ::dup2(null, 2);
      const std::string cupsd = Tool("cupsd"), conf = dir_.Path("etc/cupsd.conf"),
                        files = dir_.Path("etc/cups-files.conf");
      ::execl(cupsd.c_str(), cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      ::_exit(127);
    }
    if (!Eventually([&] { return Run({"lpstat", "-r"}).find("is running") != std::string::npos; })) {
      Stop();
      throw std::runtime_error("the private cupsd did not start");
    }
    AddQueue("scv");
    Run({"lpadmin", "-d", "scv"});
  }

  ~PrivateCups() { Stop(); }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Stops the scheduler and gives the environment back; the scratch directory goes with the object.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
    saved_env_.clear();
  }

  std::string socket() const { return dir_.Path("cups.sock"); }
  // A socket where no scheduler listens.
  std::string dead_socket() const { return dir_.Path("nobody.sock"); }
  const ScratchDir& dir() const { return dir_; }

  // A raw queue whose jobs land in out/NAME.prn, each replacing the last.
  void AddQueue(const std::string& name) {
    Run({"lpadmin", "-p", name, "-v", "file://" + dir_.Path("out/" + name + ".prn"), "-P", dir_.Path("raw.ppd"), "-E"});
  }

  // Runs a CUPS program against this scheduler; what it wrote on its standard output.
  std::string Run(const std::vector<std::string>& argv) const {
    std::string command = Tool(argv[0]);
    for (size_t i = 1; i < argv.size(); ++i) command += " '" + argv[i] + "'";
    command += " 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      ::pclose(pipe);
    }
    return out;
  }

  // Every job the scheduler knows of, completed or not: one line each.
  int Jobs() const { return CountLines(Run({"lpstat", "-W", "all", "-o"})); }
  // Waits until `jobs` jobs in all have been printed, then what the queue's device received last (each
  // job replaces what the one before it left); empty when nothing came.
  std::string Printed(const std::string& queue = "scv", int jobs = 1) const {
    Eventually([&] { return CountLines(Run({"lpstat", "-W", "completed", "-o"})) >= jobs; });
    return dir_.Read("out/" + queue + ".prn");
  }
  bool Received(const std::string& queue = "scv") const {
    return ::access(dir_.Path("out/" + queue + ".prn").c_str(), F_OK) == 0;
  }

 private:
  template <typename Condition>
  static bool Eventually(Condition done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  static int CountLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
  }
  void SetEnv(const std::string& name, const std::optional<std::string>& value) {
    const char* old = ::getenv(name.c_str());
    saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  ScratchDir dir_;
  pid_t pid_ = -1;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace scv::testkit
