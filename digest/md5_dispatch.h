// The block loops MD5Update can compress whole blocks with, and the choice between them.
// Private to the engine, its tests, benchmarks and fuzz target: md5.h, the program's
// interface, offers no way to choose.
#pragma once

#include "digest/md5.h"

#include <cstddef>
#include <cstdint>

namespace digest::dispatch {

enum class TPath {
  Portable, // plain C++, any CPU (md5_portable.cpp)
  Avx512,   // AVX-512F/VL: three-input logic and a vector rotate, 4 operations a step
            // (md5_avx512.cpp)
};

// Whether this build has the path and this CPU can run it.
bool Available(TPath Path);
// The path MD5Update uses. Chosen once, at the first whole block, from the CPU's features
// and family: the AVX-512 loop where it is available and known to be the faster, else the
// portable one.
TPath Current();
// For tests and benchmarks only: use Path from now on. Path must be available.
void Use(TPath Path);
const char *Name(TPath Path);

// A block loop: for each of Blocks blocks at Bytes, copy it into Context.Buffer, compress
// it into the chaining words and empty the buffer; Context.State holds the result at the
// end. Context.BufLen must be 0.
using TBlockLoop = void (*)(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);
// The loop of the path in use.
TBlockLoop BlockLoop();
void PortableBlocks(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);
#if defined(MD5TEXT_AVX512)
void Avx512Blocks(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks);
#endif

} // namespace digest::dispatch
