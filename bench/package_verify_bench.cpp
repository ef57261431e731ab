// Verification of a 200 MB update package (the prehashed minisign form, read back
// from disk as before the installer starts) beside a bare BLAKE2b-512 hash of the
// same file with the same read size. Goal: at most 1.2x.
#include <sodium.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "../tests/support/minisign_keys.h"
#include "bench_timing.h"
#include "core/updates/minisign.h"

int main() {
  namespace fs = std::filesystem;
  using namespace quarnel;
  const fs::path file = fs::temp_directory_path() / "quarnel-package-verify-bench.run";
  std::string bytes(200u << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::ofstream(file, std::ios::binary) << bytes;

  testing::TestSigner signer;
  const auto key = *parse_minisign_public_key(signer.pubkey_setting());
  const auto signature = *parse_minisign_signature(signer.signature_setting(bytes, "version:4.0.45"));
  bytes.clear();
  bytes.shrink_to_fit();

  std::vector<double> verify;
  std::vector<double> hash;
  for (int round = 0; round < 5; ++round) {
    verify.push_back(bench::elapsed_ms([&] {
      if (verify_package_file(file, signature, key)) std::abort();
    }));
    hash.push_back(bench::elapsed_ms([&] {
      std::ifstream in(file, std::ios::binary);
      std::vector<char> piece(1u << 20);
      crypto_generichash_blake2b_state state;
      crypto_generichash_blake2b_init(&state, nullptr, 0, crypto_generichash_blake2b_BYTES_MAX);
      while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        crypto_generichash_blake2b_update(&state, reinterpret_cast<const unsigned char*>(piece.data()),
                                          static_cast<unsigned long long>(in.gcount()));
      unsigned char digest[crypto_generichash_blake2b_BYTES_MAX];
      crypto_generichash_blake2b_final(&state, digest, sizeof digest);
    }));
  }
  fs::remove(file);
  const double v = bench::median(verify);
  const double h = bench::median(hash);
  std::printf("verify 200 MB package   %8.1f ms\nbare BLAKE2b-512 hash    %8.1f ms\nratio %.2fx (goal <= 1.2x)\n", v, h,
              v / h);
}
