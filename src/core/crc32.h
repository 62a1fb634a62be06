// The CRC-32 of the integrity trailer: the reflected CRC of polynomial 0xEDB88320 that zlib, gzip and PNG
// use, so that files written before stay valid and any of those tools can check one. Computed by
// carry-less multiplication where the processor has it (256-bit registers, else 128-bit ones), else by
// tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scv::core {

// The value of n bytes following bytes whose value was crc (0 before the first byte): the value of a
// whole is that of its pieces taken in turn.
uint32_t Crc32(uint32_t crc, const void* data, size_t n);

// The ways of computing it, each giving the same value; Crc32 takes the fastest the processor runs.
// Named for the tests and the benchmark, which hold each way to the others.
enum class Crc32Way { kTable, kFold128, kFold256 };
bool Crc32Runs(Crc32Way way);
// Crc32 by that way, which must run here.
uint32_t Crc32By(Crc32Way way, uint32_t crc, const void* data, size_t n);

}  // namespace scv::core
