/*
 * Fetches the update package into a freshly made, randomly named folder and hands back its path,
 * size and hash. The HTTP client drives the work: its callbacks check the size cap and the stop
 * flag, then pass each piece to a PackageSink, which writes and hashes it. A callback that stops
 * the transfer leaves its reason in a shared variable, read once the request has returned. When
 * download_package fails with the folder already made, it closes the sink before it removes that
 * folder.
 */
#include "core/updates/package_download.h"

#include "core/updates/package_sink.h"

#include <memory>
#include <system_error>

namespace quarnel {
namespace {

std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex also writes a closing NUL, hence the extra byte that pop_back drops again: 8
  // random bytes need 17 characters here and yield 16 hex digits.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  hex.pop_back();
  return hex;
}

Result<std::filesystem::path> private_folder(const std::filesystem::path& parent) {
  namespace fs = std::filesystem;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path folder = parent / ("quarnel-update-" + random_hex(8));
    std::error_code error;
    // create_directory returns false without an error when the folder already exists, so only that
    // case draws another name; an existing folder is not taken over.
    if (!fs::create_directory(folder, error)) {
      if (error) return failure("Dossier temporaire de mise à jour impossible : " + error.message());
      continue;  // the name was taken
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) {
      fs::remove_all(folder, error);
      return failure("Dossier temporaire de mise à jour impossible : " + error.message());
    }
    return folder;
  }
  return failure("Dossier temporaire de mise à jour impossible");
}

std::string too_large(std::uint64_t cap) {
  return "Paquet de mise à jour trop volumineux (plus de " + std::to_string(cap) + " octets)";
}

}  // namespace

std::string package_file_name(std::string_view url) {
  // Query and fragment are cut first because they may hold slashes: "p/app-1.run?from=a/b" gives
  // "app-1.run", not "b".
  url = url.substr(0, url.find_first_of("?#"));
  const std::size_t slash = url.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? url : url.substr(slash + 1);
  std::string name;
  for (const char c : last)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_')
      name += c;
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  // Leading dots are gone by now, so a segment such as ".." ends up empty and takes the fallback
  // instead of naming the parent folder.
  return name.empty() ? "quarnel-update" : name;
}

Result<DownloadedPackage> download_package(HttpClient& client, const PackageRequest& request) {
  namespace fs = std::filesystem;
  auto folder = private_folder(request.temp_parent);
  if (!folder) return failure(folder.take_error());
  DownloadedPackage package;
  package.folder = *folder;
  package.file = package.folder / package_file_name(request.url);
  const auto discard = [&package] {
    std::error_code ignored;
    fs::remove_all(package.folder, ignored);
  };

  constexpr const char* kWriteFailed = "Écriture du paquet de mise à jour impossible";
  auto sink = std::make_unique<PackageSink>(package.file);
  if (sink->failed()) {
    sink.reset();
    discard();
    return failure(kWriteFailed);
  }
  std::optional<std::uint64_t> declared;
  std::optional<std::string> refused;
  WebRequest web;
  web.url = request.url;
  web.headers = {{"Accept", "application/octet-stream"}};
  web.keep_body = false;
  web.on_length = [&](std::optional<std::uint64_t> length) {
    declared = length;
    if (length && *length > request.size_cap) refused = too_large(request.size_cap);
    return !refused;
  };
  web.on_chunk = [&](std::string_view piece) {
    if (request.stopping && request.stopping->load()) {
      refused = "Téléchargement de la mise à jour arrêté";
      return false;
    }
    // Tested before the append, so the file cannot grow past the cap: with a cap of 100 and 90
    // bytes stored, a piece of 20 is refused unwritten.
    if (package.size + piece.size() > request.size_cap) {
      refused = too_large(request.size_cap);
      return false;
    }
    if (!sink->append(piece)) {
      refused = kWriteFailed;
      return false;
    }
    package.size += piece.size();
    if (request.progress) request.progress(package.size, declared);
    return true;
  };

  auto response = client.get(web);
  const bool complete = !refused && response && response->status >= 200 && response->status <= 299;
  // Closed before anything is removed: an open file cannot be deleted everywhere.
  const std::optional<Blake2b512> digest = complete ? sink->finish() : std::nullopt;
  sink.reset();
  // The callbacks' own reason is looked at first, since a transfer they stopped may also come back
  // as a failed response with a vaguer text.
  if (refused) {
    discard();
    return failure(std::move(*refused));
  }
  if (!response) {
    discard();
    return failure("Téléchargement de la mise à jour interrompu : " + response.take_error());
  }
  if (response->status < 200 || response->status > 299) {
    discard();
    return failure("Téléchargement de la mise à jour : statut HTTP " + std::to_string(response->status));
  }
  // Disk writes lag behind append, so a failure in the last buffers shows up only here, as a
  // missing digest.
  if (!digest) {
    discard();
    return failure(kWriteFailed);
  }
  if (declared && *declared != package.size) {
    discard();
    return failure(std::string("Téléchargement de la mise à jour interrompu"));
  }
  package.digest = *digest;
  std::error_code error;
  // The package is the installer itself: only its owner may run it.
  fs::permissions(package.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec,
                  fs::perm_options::replace, error);
  return package;
}

}  // namespace quarnel
