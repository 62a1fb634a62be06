#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <errno.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/ignored_signal.h"
#include "platform/loaded_library.h"

namespace scv::platform {

namespace {

// The part of libcups the printer uses, found in the library at run time: the programs that print
// must start where libcups is not installed, so they are not linked against it. The header gives the
// types only.
struct CupsLibrary {
  decltype(&::cupsSetServer) set_server;
  decltype(&::cupsServer) server;
  decltype(&::ippPort) port;
  decltype(&::cupsEncryption) encryption;
  decltype(&::httpConnect2) connect;
  decltype(&::httpSetTimeout) set_timeout;
  decltype(&::httpClose) close;
  decltype(&::cupsGetNamedDest) get_named_dest;
  decltype(&::cupsFreeDests) free_dests;
  decltype(&::cupsGetOption) get_option;
  decltype(&::cupsCopyDestInfo) copy_dest_info;
  decltype(&::cupsFreeDestInfo) free_dest_info;
  decltype(&::cupsCreateDestJob) create_dest_job;
  decltype(&::cupsStartDestDocument) start_dest_document;
  decltype(&::cupsWriteRequestData) write_request_data;
  decltype(&::cupsFinishDestDocument) finish_dest_document;
  decltype(&::cupsCancelDestJob) cancel_dest_job;
};

// The library's functions; nothing when it or one of them is missing.
std::optional<CupsLibrary> LoadCups() {
  return LoadLibrary<CupsLibrary>("libcups.so.2", [](void* library, CupsLibrary& cups) {
    return BindSymbol(library, cups.set_server, "cupsSetServer") && BindSymbol(library, cups.server, "cupsServer") &&
           BindSymbol(library, cups.port, "ippPort") && BindSymbol(library, cups.encryption, "cupsEncryption") &&
           BindSymbol(library, cups.connect, "httpConnect2") &&
           BindSymbol(library, cups.set_timeout, "httpSetTimeout") && BindSymbol(library, cups.close, "httpClose") &&
           BindSymbol(library, cups.get_named_dest, "cupsGetNamedDest") &&
           BindSymbol(library, cups.free_dests, "cupsFreeDests") &&
           BindSymbol(library, cups.get_option, "cupsGetOption") &&
           BindSymbol(library, cups.copy_dest_info, "cupsCopyDestInfo") &&
           BindSymbol(library, cups.free_dest_info, "cupsFreeDestInfo") &&
           BindSymbol(library, cups.create_dest_job, "cupsCreateDestJob") &&
           BindSymbol(library, cups.start_dest_document, "cupsStartDestDocument") &&
           BindSymbol(library, cups.write_request_data, "cupsWriteRequestData") &&
           BindSymbol(library, cups.finish_dest_document, "cupsFinishDestDocument") &&
           BindSymbol(library, cups.cancel_dest_job, "cupsCancelDestJob");
  });
}

// The library, loaded when first asked for and never changed after; nullptr when it is missing.
const CupsLibrary* Cups() {
  static const std::optional<CupsLibrary> kLoaded = LoadCups();
  return kLoaded ? &*kLoaded : nullptr;
}

// One connection to the scheduler with its default destination. Every wait on the connection is
// limited, so that a scheduler that is gone or does not answer costs the reader a pause, not the
// program.
class Session {
 public:
  explicit Session(const CupsLibrary& cups) : cups_(cups) {
    // The scheduler is looked up afresh for every print command ($CUPS_SERVER, client.conf), as the
    // destination is: the library would otherwise keep the first one it found.
    cups_.set_server(nullptr);
    http_ = cups_.connect(cups_.server(), cups_.port(), nullptr, AF_UNSPEC, cups_.encryption(), 1,
                          CupsPrinter::kTimeLimitMs, nullptr);
    if (http_ == nullptr) return;
    cups_.set_timeout(http_, CupsPrinter::kTimeLimitMs / 1000.0, nullptr, nullptr);
    dest_ = cups_.get_named_dest(http_, nullptr, nullptr);
  }
  ~Session() {
    if (info_ != nullptr) cups_.free_dest_info(info_);
    if (dest_ != nullptr) cups_.free_dests(1, dest_);
    if (http_ != nullptr) cups_.close(http_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool DestinationReady() const {
    if (dest_ == nullptr) return false;
    const char* state = cups_.get_option("printer-state", dest_->num_options, dest_->options);
    const char* accepting = cups_.get_option("printer-is-accepting-jobs", dest_->num_options, dest_->options);
    if (state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED) return false;
    return accepting == nullptr || std::strcmp(accepting, "false") != 0;
  }

  PrintOutcome Print(std::string_view bytes) {
    if (!DestinationReady()) return PrintOutcome::kNotReady;
    info_ = cups_.copy_dest_info(http_, dest_);
    if (info_ == nullptr) return PrintOutcome::kNotReady;
    const char* title = program_invocation_short_name;
    int job = 0;
    if (cups_.create_dest_job(http_, dest_, info_, &job, title, 0, nullptr) != IPP_STATUS_OK)
      return PrintOutcome::kNotReady;
    if (cups_.start_dest_document(http_, dest_, info_, job, title, CUPS_FORMAT_RAW, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE) {
      cups_.cancel_dest_job(http_, dest_, job);
      return PrintOutcome::kNotReady;
    }
    constexpr size_t kChunk = 16384;
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
      const size_t n = std::min(kChunk, bytes.size() - at);
      if (cups_.write_request_data(http_, bytes.data() + at, n) != HTTP_STATUS_CONTINUE) return Abandon(job);
    }
    // The job is the printer's only once the scheduler has acknowledged the whole document.
    if (cups_.finish_dest_document(http_, dest_, info_) != IPP_STATUS_OK) return Abandon(job);
    return PrintOutcome::kPrinted;
  }

  // A job whose document did not arrive whole is cancelled, so that it neither waits in the queue for the
  // rest nor prints a part. The connection it went over is in the middle of that request, or lost: the
  // cancel goes over a new one.
  PrintOutcome Abandon(int job) {
    http_t* http = cups_.connect(cups_.server(), cups_.port(), nullptr, AF_UNSPEC, cups_.encryption(), 1,
                                 CupsPrinter::kTimeLimitMs, nullptr);
    if (http != nullptr) {
      cups_.set_timeout(http, CupsPrinter::kTimeLimitMs / 1000.0, nullptr, nullptr);
      cups_.cancel_dest_job(http, dest_, job);
      cups_.close(http);
    }
    return PrintOutcome::kFailed;
  }

 private:
  // A scheduler that goes away while we write to it must fail the job, not end the program.
  IgnoredSignal broken_pipe_{SIGPIPE};
  const CupsLibrary& cups_;
  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
};

}  // namespace

bool CupsPrinter::Ready() {
  const CupsLibrary* cups = Cups();
  return cups != nullptr && Session(*cups).DestinationReady();
}

PrintOutcome CupsPrinter::Print(std::string_view bytes) {
  const CupsLibrary* cups = Cups();
  if (cups == nullptr) return PrintOutcome::kNotReady;
  return Session(*cups).Print(bytes);
}

}  // namespace scv::platform
