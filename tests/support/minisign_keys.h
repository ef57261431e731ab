#pragma once

#include <sodium.h>

#include <array>
#include <string>
#include <string_view>

namespace quarnel::testing {

inline std::string to_base64(std::string_view bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

// A signing key written in the files' own layout, so that tests can sign packages
// without the minisign program (which the Windows test run does not have).
struct TestSigner {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};

  TestSigner() {
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(public_key.data(), secret_key.data());
    randombytes_buf(key_id.data(), key_id.size());
  }

  std::string raw(const unsigned char* bytes, std::size_t size) const {
    return std::string(reinterpret_cast<const char*>(bytes), size);
  }
  std::string sign_bytes(std::string_view message) const {
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), secret_key.data());
    return raw(signature.data(), signature.size());
  }

  // The setting's value: base64 of the two-line public-key file.
  std::string pubkey_setting() const {
    const std::string line = to_base64("Ed" + raw(key_id.data(), 8) + raw(public_key.data(), public_key.size()));
    return to_base64("untrusted comment: minisign public key\n" + line + "\n");
  }

  // The manifest's value: base64 of the whole ".minisig" file ("ED" hashes the package first).
  std::string signature_setting(std::string_view package, std::string_view trusted_comment,
                                bool prehashed = true) const {
    std::string signed_part(package);
    if (prehashed) {
      std::array<unsigned char, crypto_generichash_blake2b_BYTES_MAX> digest{};
      crypto_generichash_blake2b(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(package.data()),
                                 package.size(), nullptr, 0);
      signed_part = raw(digest.data(), digest.size());
    }
    const std::string signature = sign_bytes(signed_part);
    const std::string global = sign_bytes(signature + std::string(trusted_comment));
    const std::string file = "untrusted comment: signature\n" +
                             to_base64(std::string(prehashed ? "ED" : "Ed") + raw(key_id.data(), 8) + signature) +
                             "\ntrusted comment: " + std::string(trusted_comment) + "\n" + to_base64(global) + "\n";
    return to_base64(file);
  }
};

}  // namespace quarnel::testing
