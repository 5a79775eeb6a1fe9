// Feeds the input to the engine in pieces the fuzzer chooses and compares the digest,
// the hex text and the wiped context with OpenSSL's MD5 of the same bytes.
#include "digest/md5.h"
#include "oracle.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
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
    std::fprintf(stderr, "mismatch for a message of %zu bytes\n", Message.size());
    std::abort();
  }
  return 0;
}
