// The portable block loop: plain C++ for any CPU, the 64 steps of md5_block.h.
#include "digest/md5_block.h"
#include "digest/md5_dispatch.h"

#include <cstring>

namespace digest::dispatch {

void PortableBlocks(TMD5Context &Context, const uint8_t *Bytes, std::size_t Blocks) {
  using namespace md5_block;
  TChain Chain{Context.State[0], Context.State[1], Context.State[2], Context.State[3]};
  for (; Blocks != 0; --Blocks, Bytes += sizeof Context.Buffer) {
    std::memcpy(Context.Buffer, Bytes, sizeof Context.Buffer);
    Materialise(Context.Buffer);
    uint32_t X[16];
    for (int K = 0; K < 16; ++K)
      X[K] = LoadLE32(Context.Buffer + 4 * K);
    Compress(Chain, X);
    std::memset(Context.Buffer, 0, sizeof Context.Buffer);
  }
  Context.State[0] = Chain.A;
  Context.State[1] = Chain.B;
  Context.State[2] = Chain.C;
  Context.State[3] = Chain.D;
}

} // namespace digest::dispatch
