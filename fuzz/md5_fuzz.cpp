// Feeds the input to the engine in pieces the fuzzer chooses and compares the digest,
// the hex text and the wiped context with OpenSSL's MD5 of the same bytes, once with each
// block loop this build and CPU have.
#include "digest/md5.h"
#include "digest/md5_dispatch.h"
#include "oracle.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void Check(const uint8_t *Data, size_t Size, digest::dispatch::TPath Path) {
  digest::dispatch::Use(Path);
  FuzzedDataProvider Provider(Data, Size);
  digest::TMD5Context Context;
  digest::MD5Init(Context);
  std::string Message;
  while (Provider.remaining_bytes() != 0) {
    const auto Length = Provider.ConsumeIntegralInRange<size_t>(0, 200);
    const std::string Piece = Provider.ConsumeBytesAsString(Length);
    digest::MD5Update(Context, Piece.data(), static_cast<uint32_t>(Piece.size()));
    Message += Piece;
  }
  uint8_t Digest[16];
  digest::MD5Final(Context, Digest);

  static const digest::TMD5Context Zero{};
  const auto Expected = oracle::MD5(Message);
  if (std::memcmp(Digest, Expected.data(), 16) != 0 ||
      std::memcmp(&Context, &Zero, sizeof Context) != 0 ||
      digest::MD5HexDigest(Message) != oracle::UpperHex(Expected)) {
    std::fprintf(stderr, "mismatch for a message of %zu bytes on the %s path\n", Message.size(),
                 digest::dispatch::Name(Path));
    std::abort();
  }
}

} // namespace

// Says in the log which paths the run checks.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  std::fprintf(stderr, "md5_fuzz: checking the portable path%s\n",
               digest::dispatch::Available(digest::dispatch::TPath::Avx512)
                   ? " and the AVX-512VL path"
                   : " only");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  for (const auto Path : {digest::dispatch::TPath::Portable, digest::dispatch::TPath::Avx512})
    if (digest::dispatch::Available(Path))
      Check(Data, Size, Path);
  return 0;
}
