#include "core/crc32.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/instruction_trial.h"
#include "platform/little_endian.h"

namespace scv::core {

namespace {

// The polynomial's terms below x^32 in reflected order: bit 31 is x^0, bit 0 is x^31. Every state and
// constant below is reflected the same way, as the bytes of the data are read least significant bit
// first.
constexpr uint32_t kPoly = 0xEDB88320;

// A bit at a time: for the few bytes too short for a block method, and for building the tables.
uint32_t BitwiseState(uint32_t state, const uint8_t* p, size_t n) {
  for (; n > 0; ++p, --n) {
    state ^= *p;
    for (int k = 0; k < 8; ++k) state = (state >> 1) ^ (kPoly & (0u - (state & 1)));
  }
  return state;
}

// Eight bytes a step through eight tables (8 KB), for processors without carry-less multiplication.
// They are built the first time this way is taken, in memory that costs the program file nothing and
// is never touched where the processor multiplies. Atomic, so that two threads building them at once
// store the same values without a race; on x86 a relaxed load or store is a plain move.
std::atomic<uint32_t> tables[8][256];
std::atomic<bool> tables_built;

uint32_t TableEntry(int k, uint32_t i) {
  return tables[k][i].load(std::memory_order_relaxed);
}

// Entry i of table k: the state after byte i and then k zero bytes, from a state of 0.
void BuildTables() {
  if (tables_built.load(std::memory_order_acquire)) return;
  for (uint32_t i = 0; i < 256; ++i) {
    const uint8_t byte = static_cast<uint8_t>(i);
    tables[0][i].store(BitwiseState(0, &byte, 1), std::memory_order_relaxed);
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t before = TableEntry(k - 1, i);
      tables[k][i].store(before >> 8 ^ TableEntry(0, before & 0xFF), std::memory_order_relaxed);
    }
  tables_built.store(true, std::memory_order_release);
}

uint32_t TableCrc(uint32_t crc, const uint8_t* p, size_t n) {
  BuildTables();
  uint32_t s = ~crc;
  for (; n >= 8; p += 8, n -= 8) {
    const uint32_t lo = platform::GetU32(p) ^ s;
    const uint32_t hi = platform::GetU32(p + 4);
    s = TableEntry(7, lo & 0xFF) ^ TableEntry(6, lo >> 8 & 0xFF) ^ TableEntry(5, lo >> 16 & 0xFF) ^
        TableEntry(4, lo >> 24) ^ TableEntry(3, hi & 0xFF) ^ TableEntry(2, hi >> 8 & 0xFF) ^
        TableEntry(1, hi >> 16 & 0xFF) ^ TableEntry(0, hi >> 24);
  }
  for (; n > 0; ++p, --n) s = s >> 8 ^ TableEntry(0, (s ^ *p) & 0xFF);
  return ~s;
}

#if defined(__x86_64__)

// Folding. The data is a polynomial whose first bit is its highest term. A 128-bit block B with d bits
// after it stands for B * x^d, and any value equal to that mod P and shorter than 128 bits may stand in
// for it, XORed into the block d bits on. With B's first and last 64 bits L and H, B * x^d =
// L * x^(d+64) + H * x^d, equal mod P to (L * (x^(d+32) mod P) + H * (x^(d-32) mod P)) * x^32, which is
// shorter than 64 + 32 + 32 bits. So the constants are x^(d+32) mod P and x^(d-32) mod P, reflected
// over 32 bits and shifted left once: a carry-less product of reflected numbers lands one place short
// in its register, and that place with the shift makes the x^32.
constexpr uint64_t XPowMod(int n) {
  uint32_t r = 0x80000000;  // x^0
  for (int i = 0; i < n; ++i) r = (r >> 1) ^ (kPoly & (0u - (r & 1)));
  return uint64_t{r} << 1;
}

constexpr uint64_t Reflect(uint64_t v, int bits) {
  uint64_t r = 0;
  for (int i = 0; i < bits; ++i)
    if (v >> i & 1) r |= uint64_t{1} << (bits - 1 - i);
  return r;
}

// P with its x^32 term, reflected over 33 bits.
constexpr uint64_t kFullPoly = uint64_t{kPoly} << 1 | 1;

// The last step divides a 64-bit remainder by P without dividing (Barrett): the quotient is the high
// half of (its high 32 bits * floor(x^64 / P)), here reflected over 33 bits like P.
constexpr uint64_t BarrettMu() {
  const uint64_t p = Reflect(kFullPoly, 33);  // bit i is x^i
  // x^64 divided by P a term at a time; the first term, x^32, leaves (P - x^32) * x^32.
  uint64_t q = uint64_t{1} << 32;
  uint64_t r = (p ^ uint64_t{1} << 32) << 32;
  for (int i = 63; i >= 32; --i)
    if (r >> i & 1) {
      q |= uint64_t{1} << (i - 32);
      r ^= p << (i - 32);
    }
  return Reflect(q, 33);
}

#define SCV_CLMUL __attribute__((target("pclmul"), always_inline)) inline
#define SCV_WIDE_CLMUL __attribute__((target("avx2,pclmul,vpclmulqdq"), always_inline)) inline
// The parts both widths share, kept out of line once.
#define SCV_CLMUL_SHARED __attribute__((target("pclmul"), noinline))

// A block folded kBits on: its low (first) half times x^(kBits+32), its high half times x^(kBits-32).
template <int kBits>
SCV_CLMUL __m128i FoldOn(__m128i x) {
  constexpr long long far = XPowMod(kBits + 32), near = XPowMod(kBits - 32);
  const __m128i k = _mm_set_epi64x(near, far);
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11));
}

// Two blocks at once, each kBits on.
template <int kBits>
SCV_WIDE_CLMUL __m256i FoldOn(__m256i x) {
  constexpr long long far = XPowMod(kBits + 32), near = XPowMod(kBits - 32);
  const __m256i k = _mm256_set_epi64x(near, far, near, far);
  return _mm256_xor_si256(_mm256_clmulepi64_epi128(x, k, 0x00), _mm256_clmulepi64_epi128(x, k, 0x11));
}

SCV_CLMUL __m128i Load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The first 16 + (n mod 16) bytes, the state XORed into their first four, folded into one block, with p
// and n moved past them (n is then a multiple of 16). They are placed after zeros to fill two blocks:
// leading zeros leave a state of 0 as it is, and the state now lies in the data. Needs n >= 16.
SCV_CLMUL_SHARED __m128i Head(uint32_t crc, const uint8_t*& p, size_t& n) {
  const size_t odd = n % 16;
  alignas(16) uint8_t head[32] = {};
  uint8_t* start = head + 16 - odd;
  std::memcpy(start, p, 16 + odd);
  platform::PutU32(start, platform::GetU32(start) ^ ~crc);
  p += 16 + odd;
  n -= 16 + odd;
  return _mm_xor_si128(FoldOn<128>(Load(head)), Load(head + 16));
}

// The CRC of the data that the block x ends and the n bytes at p follow (n a multiple of 16): the blocks
// folded in one by one, then (x * x^32) mod P.
SCV_CLMUL_SHARED uint32_t Finish(__m128i x, const uint8_t* p, size_t n) {
  for (; n > 0; p += 16, n -= 16) x = _mm_xor_si128(FoldOn<128>(x), Load(p));
  constexpr long long x96 = XPowMod(96), x64 = XPowMod(64), mu = BarrettMu(), poly = kFullPoly;
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  // x * x^64, its low half folded on 128 bits (times x^96) onto its high half: 96 bits at the bottom.
  x = _mm_xor_si128(_mm_clmulepi64_si128(x, _mm_cvtsi64_si128(x96), 0x00), _mm_srli_si128(x, 8));
  // Its first 32 bits folded on 64 (times x^64) onto the other 64.
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_cvtsi64_si128(x64), 0x00), _mm_srli_si128(x, 4));
  // Barrett: the quotient from the first 32 bits; the remainder, x - quotient * P, in bits 32 to 63.
  const __m128i q = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), _mm_cvtsi64_si128(mu), 0x00), low32);
  x = _mm_xor_si128(x, _mm_clmulepi64_si128(q, _mm_cvtsi64_si128(poly), 0x00));
  return ~static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 4)));
}

// Four blocks abreast (64 bytes a step), so that the multiplier's latency is hidden.
__attribute__((target("pclmul"))) uint32_t Fold128(uint32_t crc, const uint8_t* p, size_t n) {
  if (n < 16) return ~BitwiseState(~crc, p, n);
  __m128i x = Head(crc, p, n);
  if (n >= 128) {
    __m128i x0 = _mm_xor_si128(FoldOn<128>(x), Load(p)), x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
    for (p += 64, n -= 64; n >= 64; p += 64, n -= 64) {
      x0 = _mm_xor_si128(FoldOn<512>(x0), Load(p));
      x1 = _mm_xor_si128(FoldOn<512>(x1), Load(p + 16));
      x2 = _mm_xor_si128(FoldOn<512>(x2), Load(p + 32));
      x3 = _mm_xor_si128(FoldOn<512>(x3), Load(p + 48));
    }
    x = _mm_xor_si128(FoldOn<128>(x0), x1);
    x = _mm_xor_si128(FoldOn<128>(x), x2);
    x = _mm_xor_si128(FoldOn<128>(x), x3);
  }
  return Finish(x, p, n);
}

SCV_WIDE_CLMUL __m256i Load256(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight blocks abreast in four 256-bit registers (128 bytes a step).
__attribute__((target("avx2,pclmul,vpclmulqdq"))) uint32_t Fold256(uint32_t crc, const uint8_t* p, size_t n) {
  if (n < 256) return Fold128(crc, p, n);
  __m128i x = Head(crc, p, n);
  __m256i y0 = _mm256_xor_si256(_mm256_zextsi128_si256(FoldOn<128>(x)), Load256(p)), y1 = Load256(p + 32),
          y2 = Load256(p + 64), y3 = Load256(p + 96);
  for (p += 128, n -= 128; n >= 128; p += 128, n -= 128) {
    y0 = _mm256_xor_si256(FoldOn<1024>(y0), Load256(p));
    y1 = _mm256_xor_si256(FoldOn<1024>(y1), Load256(p + 32));
    y2 = _mm256_xor_si256(FoldOn<1024>(y2), Load256(p + 64));
    y3 = _mm256_xor_si256(FoldOn<1024>(y3), Load256(p + 96));
  }
  y0 = _mm256_xor_si256(FoldOn<256>(y0), y1);
  y0 = _mm256_xor_si256(FoldOn<256>(y0), y2);
  y0 = _mm256_xor_si256(FoldOn<256>(y0), y3);
  x = _mm_xor_si128(FoldOn<128>(_mm256_castsi256_si128(y0)), _mm256_extracti128_si256(y0, 1));
  return Finish(x, p, n);
}

// Each way run on a block that takes it through its instructions: a processor without them, or a system
// that does not save the 256-bit registers, faults on the first.
// Not watched by the address sanitizer: a trial left by the fault's jump would leave the guards of its
// block on the stack.
volatile uint32_t trial_sink;

__attribute__((no_sanitize("address"))) void Try256() {
  const uint8_t zeros[256] = {};
  trial_sink = Fold256(0, zeros, sizeof zeros);
}

__attribute__((no_sanitize("address"))) void Try128() {
  const uint8_t zeros[16] = {};
  trial_sink = Fold128(0, zeros, sizeof zeros);
}
#endif

// Each way tried in turn, widest first (see instruction_trial.h for why not CPUID).
Crc32Way Fastest() {
#if defined(__x86_64__)
  if (platform::RunsWithoutFault(Try256)) return Crc32Way::kFold256;
  return platform::RunsWithoutFault(Try128) ? Crc32Way::kFold128 : Crc32Way::kTable;
#else
  return Crc32Way::kTable;
#endif
}

using Kernel = uint32_t (*)(uint32_t, const uint8_t*, size_t);

Kernel KernelOf(Crc32Way way) {
#if defined(__x86_64__)
  if (way == Crc32Way::kFold256) return Fold256;
  if (way == Crc32Way::kFold128) return Fold128;
#endif
  (void)way;
  return TableCrc;
}

uint32_t ChooseAndRun(uint32_t crc, const uint8_t* p, size_t n);

// Chosen on the first call rather than at start: a program that checks nothing pays nothing.
std::atomic<Kernel> chosen{ChooseAndRun};

uint32_t ChooseAndRun(uint32_t crc, const uint8_t* p, size_t n) {
  const Kernel kernel = KernelOf(Fastest());
  chosen.store(kernel, std::memory_order_relaxed);
  return kernel(crc, p, n);
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t n) {
  return chosen.load(std::memory_order_relaxed)(crc, static_cast<const uint8_t*>(data), n);
}

// A processor that folds on 256-bit registers folds on 128-bit ones too.
bool Crc32Runs(Crc32Way way) {
  return way <= Fastest();
}

uint32_t Crc32By(Crc32Way way, uint32_t crc, const void* data, size_t n) {
  return KernelOf(way)(crc, static_cast<const uint8_t*>(data), n);
}

}  // namespace scv::core
