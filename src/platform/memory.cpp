#include "platform/memory.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace scv::platform {
namespace {

// Callers hold the figure in signed 64 bits.
constexpr uint64_t kMost = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The whole of a small /proc file; empty when it cannot be read.
std::string ReadProcFile(const char* path) {
  std::string text;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > (1u << 20)) break;
  }
  ::close(fd);
  return text;
}

// Gives the soft limit, the one the kernel enforces. A failed call counts as no limit.
std::optional<uint64_t> Limit(int resource) {
  rlimit lim{};
  if (::getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<uint64_t>(lim.rlim_cur);
}

uint64_t Left(uint64_t limit, uint64_t used) {
  return limit > used ? limit - used : 0;
}

// What the system has available. MemAvailable is the kernel's own estimate, but composing /proc/meminfo
// costs more than the viewer's whole start may: where the free memory that one sysinfo call reports is
// ample, that figure stands for it (what is free is available, and every check here asks for far less).
std::optional<uint64_t> Available() {
  constexpr uint64_t kAmple = 256ull << 20;
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const uint64_t free = std::min<uint64_t>(info.freeram, kMost / unit) * unit;
    if (free >= kAmple) return free;
  }
  return ParseMemAvailable(ReadProcFile("/proc/meminfo"));
}

}  // namespace

std::optional<uint64_t> ParseMemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = meminfo.find(kKey);
  // The label must begin the text or a line, so a longer name that merely ends in it is not taken.
  if (at == std::string_view::npos || (at > 0 && meminfo[at - 1] != '\n')) return std::nullopt;
  size_t i = at + kKey.size();
  while (i < meminfo.size() && meminfo[i] == ' ') ++i;
  uint64_t kb = 0;
  size_t digits = 0;
  for (; i < meminfo.size() && meminfo[i] >= '0' && meminfo[i] <= '9'; ++i, ++digits) {
    // Stops before another digit and the factor 1024 could wrap the 64-bit product.
    if (kb > kMost / 10240) return kMost;
    kb = kb * 10 + static_cast<uint64_t>(meminfo[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return kb * 1024;
}

uint64_t LargestFreeBlockOf(const MemoryFacts& facts) {
  uint64_t most = kMost;
  if (facts.available) most = std::min(most, *facts.available);
  if (facts.as_limit) most = std::min(most, Left(*facts.as_limit, facts.address_space_used));
  if (facts.data_limit) most = std::min(most, Left(*facts.data_limit, facts.data_used));
  return most;
}

uint64_t LargestFreeBlock() {
  MemoryFacts facts;
  facts.available = Available();
  facts.as_limit = Limit(RLIMIT_AS);
  facts.data_limit = Limit(RLIMIT_DATA);
  if (facts.as_limit || facts.data_limit) {
    // statm: size resident shared text lib data dt, in pages.
    unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
    std::string statm = ReadProcFile("/proc/self/statm");
    if (std::sscanf(statm.c_str(), "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &data) ==
        6) {
      const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
      facts.address_space_used = size * page;
      facts.data_used = data * page;
    }
  }
  return LargestFreeBlockOf(facts);
}

}  // namespace scv::platform
