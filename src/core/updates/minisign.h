#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sodium.h>

#include "core/records/result.h"

namespace quarnel {

using MinisignKeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED": over the BLAKE2b-512 hash of the file; legacy "Ed": over the file itself
  MinisignKeyId key_id{};
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  std::string trusted_comment;
  std::array<unsigned char, crypto_sign_BYTES> global_signature{};
};

using Blake2b512 = std::array<unsigned char, crypto_generichash_blake2b_BYTES_MAX>;

// The setting holds the base64 of the whole public-key file (comment line, key line).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file);

// A manifest's "signature" is the base64 of the whole ".minisig" file.
Result<MinisignSignature> parse_minisign_signature(std::string_view base64_file);

// What can be checked before the package arrives: the signer's key id, the global
// signature over the signature and the trusted comment, and that the trusted
// comment names `version` ("version:{version}"), so that an older signed package
// cannot pass for a newer one. nullopt when all hold, else the refusal text.
std::optional<std::string> check_signature_envelope(const MinisignSignature& signature, const MinisignPublicKey& key,
                                                    std::string_view version);

// The package's hash, fed piece by piece as the bytes arrive.
class PackageHasher {
 public:
  PackageHasher();
  void update(std::string_view bytes);
  Blake2b512 finish();

 private:
  crypto_generichash_blake2b_state state_;
};

// Verifies a prehashed ("ED") signature against a digest computed as the file arrived.
bool verify_prehashed(const MinisignSignature& signature, const MinisignPublicKey& key, const Blake2b512& digest);

// Verifies the file on disk, read again from the start; the legacy form reads it whole.
std::optional<std::string> verify_package_file(const std::filesystem::path& file, const MinisignSignature& signature,
                                               const MinisignPublicKey& key);

inline constexpr const char* kBadSignature = "Signature de la mise à jour refusée";

}  // namespace quarnel
