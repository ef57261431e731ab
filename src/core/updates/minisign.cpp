/*
 * Reads minisign public keys and signatures and checks update packages against them. The parsers
 * turn base64 text into fixed-size fields, check_signature_envelope covers the key id, trusted
 * comment and version, and the package bytes are checked separately, either by verify_package_file
 * or by feeding a PackageHasher and giving its digest to verify_prehashed. Passing the envelope
 * check says nothing about the package, so both are needed. Where an optional text is returned,
 * nullopt means accepted and a text is the refusal.
 */
#include "core/updates/minisign.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace quarnel {
namespace {

constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kReadPiece = 1u << 20;

void ensure_sodium() {
  // A function-local static is initialised once, and threads arriving meanwhile wait for it, so
  // each entry point can call this freely.
  static const int ready = sodium_init();
  (void)ready;
}

std::optional<std::string> base64_decode(std::string_view text) {
  // Four characters give three bytes, and the extra three cover an incomplete last group: 56
  // characters reserve 45 bytes and decode to at most 42. The resize then trims to the real
  // length.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  // Blanks and line ends are skipped. With no end pointer passed, libsodium fails on input it
  // cannot consume entirely, so trailing foreign characters are refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(length);
  return out;
}

// The lines are views into `text`, so the decoded string must outlive them; the parsers keep it in
// a local for that. A final line break adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_bytes(std::array<unsigned char, N>& to, std::string_view from) {
  // Reads N bytes whatever the size of `from`, so callers check the decoded length beforehand.
  std::memcpy(to.data(), from.data(), N);
}

bool names_version(std::string_view comment, std::string_view version) {
  const std::string wanted = "version:" + std::string(version);
  constexpr std::string_view blanks = " \t";
  while (!comment.empty()) {
    const std::size_t start = comment.find_first_not_of(blanks);
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    const std::size_t end = comment.find_first_of(blanks);
    // Compares whole blank-separated words, so asking for 1.2 does not match "version:1.2.3".
    if (comment.substr(0, end) == wanted) return true;
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end);
  }
  return false;
}

std::string refusal(std::string_view why) { return std::string(kBadSignature) + " : " + std::string(why); }

}  // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_file) {
  ensure_sodium();
  const auto file = base64_decode(base64_file);
  if (!file) return failure("Clé publique de mise à jour illisible");
  const auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with("untrusted comment:"))
    return failure("Clé publique de mise à jour illisible");
  // Base64 is applied twice: the outer layer wraps the whole key file, and its second line is
  // encoded again. That line holds 2 bytes of algorithm, 8 of key id and 32 of key, 42 in all,
  // which is why the key starts at offset 10.
  const auto key_line = base64_decode(lines[1]);
  if (!key_line || key_line->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || key_line->substr(0, 2) != "Ed")
    return failure("Clé publique de mise à jour illisible");
  MinisignPublicKey key;
  copy_bytes(key.key_id, std::string_view(*key_line).substr(2, 8));
  copy_bytes(key.key, std::string_view(*key_line).substr(10));
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view base64_file) {
  ensure_sodium();
  const auto file = base64_decode(base64_file);
  if (!file) return failure(refusal("illisible"));
  const auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with("untrusted comment:") || !lines[2].starts_with(kTrustedPrefix))
    return failure(refusal("illisible"));
  const auto signature_line = base64_decode(lines[1]);
  if (!signature_line || signature_line->size() != 2 + 8 + crypto_sign_BYTES) return failure(refusal("illisible"));
  const std::string_view algorithm = std::string_view(*signature_line).substr(0, 2);
  // Case carries the meaning: "ED" signs the BLAKE2b-512 digest of the package, "Ed" the package
  // bytes themselves.
  if (algorithm != "ED" && algorithm != "Ed") return failure(refusal("algorithme inconnu"));
  const auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return failure(refusal("illisible"));

  MinisignSignature signature;
  signature.prehashed = algorithm == "ED";
  copy_bytes(signature.key_id, std::string_view(*signature_line).substr(2, 8));
  copy_bytes(signature.signature, std::string_view(*signature_line).substr(10));
  // The prefix is dropped because the global signature covers only the comment text after it.
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  copy_bytes(signature.global_signature, *global);
  return signature;
}

std::optional<std::string> check_signature_envelope(const MinisignSignature& signature, const MinisignPublicKey& key,
                                                    std::string_view version) {
  if (signature.key_id != key.key_id) return refusal("autre clé");
  // The global signature is made over the 64 signature bytes followed by the comment, so this
  // order must be kept. It ties the two together: a comment taken from another signature fails
  // here.
  std::string signed_part(signature.signature.begin(), signature.signature.end());
  signed_part += signature.trusted_comment;
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(),
                                  key.key.data()) != 0)
    return refusal("commentaire de confiance altéré");
  // The version is read only once the comment has been verified; before that it is unproven text.
  if (!names_version(signature.trusted_comment, version)) return refusal("version différente");
  return std::nullopt;
}

PackageHasher::PackageHasher() {
  ensure_sodium();
  // Unkeyed, with a 64-byte result. BLAKE2b mixes the output length into its starting state, so
  // finish must ask for the same length.
  crypto_generichash_blake2b_init(&state_, nullptr, 0, crypto_generichash_blake2b_BYTES_MAX);
}

void PackageHasher::update(std::string_view bytes) {
  crypto_generichash_blake2b_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Call it once, after the last update; another package needs a new hasher.
Blake2b512 PackageHasher::finish() {
  Blake2b512 digest{};
  crypto_generichash_blake2b_final(&state_, digest.data(), digest.size());
  return digest;
}

bool verify_prehashed(const MinisignSignature& signature, const MinisignPublicKey& key, const Blake2b512& digest) {
  // A signature that is not prehashed covers the file bytes, so it can never be checked against a
  // digest and is refused.
  return signature.prehashed && signature.key_id == key.key_id &&
         crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) == 0;
}

std::optional<std::string> verify_package_file(const std::filesystem::path& file, const MinisignSignature& signature,
                                               const MinisignPublicKey& key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "Paquet de mise à jour illisible";
  std::vector<char> piece(kReadPiece);
  if (signature.prehashed) {
    PackageHasher hasher;
    // The last short read sets the failure state but still delivers bytes, so gcount keeps the
    // loop going for them. A file of 2.5 MiB is hashed as 1, 1 and 0.5 MiB, and the next read
    // delivers nothing and ends the loop.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
      hasher.update(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    // A read error ends the loop as well; only reaching the end of the file shows that all of it
    // was hashed.
    if (!in.eof()) return "Paquet de mise à jour illisible";
    if (!verify_prehashed(signature, key, hasher.finish())) return refusal("paquet altéré");
    return std::nullopt;
  }
  // The legacy form signs the bytes themselves: the whole file, held within the size cap.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return "Paquet de mise à jour illisible";
  if (signature.key_id != key.key_id ||
      crypto_sign_verify_detached(signature.signature.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size(), key.key.data()) != 0)
    return refusal("paquet altéré");
  return std::nullopt;
}

}  // namespace quarnel
