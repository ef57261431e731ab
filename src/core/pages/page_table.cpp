/*
 * Serves web files from a read-only table of Brotli streams. serve_request turns a request path
 * into a few candidate keys, find_page_entry locates each with two hashes and one key comparison,
 * and the first hit is decompressed and given a content type. The hash must agree with the one
 * that laid out the table, or lookups miss.
 */
#include "core/pages/page_table.h"

#include <brotli/decode.h>

#include <utility>

#include "core/records/utf8.h"

namespace quarnel {
namespace {

// The standard 32-bit FNV offset basis and prime.
constexpr std::uint32_t fnv_offset = 0x811c9dc5u;
constexpr std::uint32_t fnv_prime = 0x01000193u;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the sign, so "%41" becomes 4 * 16 + 1 = 65, "A", while "%4" and
    // "%zz" stay as written. The result is not decoded again: "%2541" gives "%41".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The table's key form: one leading "/", parts split at "/" and "\", empty and "." parts dropped.
std::string key_form(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is added as well: "a//./b" gives "/a/b".
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    std::string_view part = path.substr(start, i - start);
    if (!part.empty() && part != ".") key.append("/").append(part);
    start = i + 1;
  }
  return key.empty() ? "/" : key;
}

bool starts_with(std::string_view bytes, std::string_view signature, std::size_t at = 0) {
  // The length test comes first because substr throws when `at` lies beyond the end.
  return bytes.size() >= at + signature.size() && bytes.substr(at, signature.size()) == signature;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Signatures outrank extensions, so PNG bytes under a ".txt" key are still image/png. SVG is text
// without a signature here and goes by its key. Extensions match in lower case only.
std::string content_type(std::string_view key, std::string_view bytes) {
  if (ends_with(key, ".svg")) return "image/svg+xml";
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts_with(bytes, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return "image/webp";
  static constexpr std::pair<std::string_view, std::string_view> by_extension[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".txt", "text/plain"},     {".md", "text/markdown"},
  };
  for (const auto& [extension, type] : by_extension)
    if (ends_with(key, extension)) return std::string(type);
  return "application/octet-stream";
}

std::optional<std::string> decompress(const PageEntry& entry) {
  std::string out(entry.size, '\0');
  std::size_t out_size = out.size();
  auto result = BrotliDecoderDecompress(entry.content.size(), entry.content.data(), &out_size,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // Brotli reports failure when the output would not fit the buffer. The size comparison catches a
  // stream that ends short.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != entry.size) return std::nullopt;
  return out;
}

}  // namespace

std::uint32_t page_key_hash(std::string_view key, std::uint32_t seed) {
  std::uint32_t h = (fnv_offset ^ seed) * fnv_prime;
  // Bytes are read as unsigned, since a negative char would be sign-extended and change the hash
  // of non-ASCII keys.
  for (unsigned char byte : key) h = (h ^ byte) * fnv_prime;
  // These shifts and multiplications spread each bit over the word, as callers reduce the hash
  // with a modulo. Overflow wraps at 32 bits by definition.
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  return h;
}

const PageEntry* find_page_entry(const PageTableView& table, std::string_view key) {
  // An empty table would make the modulo below divide by zero.
  if (table.entries.empty() || table.seeds.empty()) return nullptr;
  const std::uint32_t seed = table.seeds[page_key_hash(key, 0) % table.seeds.size()];
  const PageEntry& entry = table.entries[page_key_hash(key, seed) % table.entries.size()];
  // Any key hashes to some slot, so only this comparison tells a hit from a miss.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::string> get_page(const PageTableView& table, std::string_view key) {
  const PageEntry* entry = find_page_entry(table, key);
  if (!entry) return std::nullopt;
  return decompress(*entry);
}

std::optional<ServedAsset> serve_request(const PageTableView& table, std::string_view request_path) {
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = records::lossy_utf8(percent_decode(request_path));
  // Expects a leading "/", as the first byte is dropped. "/docs/" becomes "docs", which is tried
  // as "/docs", "/docs.html", "/docs/index.html" and finally "/index.html".
  path = path.empty() ? "index.html" : path.substr(1);

  const std::string candidates[] = {key_form(path), key_form(path + ".html"), key_form(path + "/index.html"),
                                    "/index.html"};
  for (const std::string& key : candidates) {
    const PageEntry* entry = find_page_entry(table, key);
    if (!entry) continue;
    auto bytes = decompress(*entry);
    if (!bytes) return std::nullopt;  // a damaged stream fails the request
    // Goes by the key that was found, not the requested path, and must run before the bytes are
    // moved out.
    std::string type = content_type(entry->key, *bytes);
    return ServedAsset{std::move(*bytes), std::move(type)};
  }
  return std::nullopt;
}

}  // namespace quarnel
