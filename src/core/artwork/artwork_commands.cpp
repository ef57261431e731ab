/*
 * Serves cover pictures to the page through four commands. Extraction finds the authorized root of
 * the audio file, reads the embedded picture through the file gate and stores it in the cache; the
 * key it answers can then be passed to the cached read or the fingerprints. Each body reports
 * failure as text, and the bindings turn that into an error answer or a JSON one. A file without a
 * cover and a missing cache entry are ordinary answers.
 */
#include "core/artwork/artwork_commands.h"

#include "core/app/host_services.h"
#include "core/artwork/artwork_cache.h"
#include "core/artwork/embedded_artwork.h"
#include "core/dispatch/dispatcher.h"
#include "core/file_access/gated_operations.h"
#include "core/music_folders/music_file_check.h"
#include "core/records/json_writer.h"
#include "core/records/record_writers.h"

namespace quarnel {

Result<ArtworkResult> extract_local_artwork(const SavedFolderPlace& place, const std::filesystem::path& local_data,
                                            const std::string& absolute_path, bool include_data_url) {
  // The root comes first because the check of the path is made against it; later steps use only
  // the checked file, not the text received.
  auto root = authorized_root_for_path(place, absolute_path);
  if (!root) return failure(root.take_error());
  auto checked = embedded_artwork_for_path(place.gate, *root, absolute_path);
  if (!checked) return failure(checked.take_error());
  auto picture = extract_embedded_artwork(place.gate, *checked);
  if (!picture) return failure(picture.take_error());
  // The outer result failed only if reading went wrong; an empty optional means the file carries
  // no picture, so nothing is cached and no key is answered.
  if (!*picture)
    return ArtworkResult{false, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, "embedded-none"};

  auto audio = gated_metadata(place.gate, checked->canonical, gate_op::metadata, false);
  if (!audio) return failure(audio.error().text);
  // Built from the canonical path, so two spellings that resolve to the same file share one entry.
  const std::string key = artwork_cache_entry_name(checked->canonical, *audio, (*picture)->mime);
  auto folder = artwork_cache_dir(local_data);
  if (!folder) return failure(folder.take_error());
  auto entry = cache_path_for_key(*folder, key);
  if (!entry) return failure(entry.take_error());
  // An entry that already exists counts as success, so repeated extraction of an unchanged file is
  // harmless. A real write failure fails the command, even though the picture is in memory.
  if (auto error = write_cache_entry(*entry, (*picture)->data)) return failure("Cache pochette impossible : " + *error);

  // The values are positional: the third is the data URL, filled in below only when asked for,
  // since base64 makes the picture about a third larger.
  ArtworkResult result{
      true, std::nullopt, std::nullopt, (*picture)->mime, key, (*picture)->data.size(), "embedded-tag-cache"};
  if (include_data_url) result.data_url = data_url((*picture)->mime, (*picture)->data);
  return result;
}

Result<ArtworkResult> read_cached_artwork(const std::filesystem::path& local_data, const std::string& key) {
  auto folder = artwork_cache_dir(local_data);
  if (!folder) return failure(folder.take_error());
  // The key comes from the page, so its shape is checked here before any file is touched.
  auto entry = cache_path_for_key(*folder, key);
  if (!entry) return failure(entry.take_error());
  auto bytes = read_cache_entry(*entry);
  if (!bytes) return failure(bytes.take_error());
  // The key is handed back with the miss, so the caller can tell which entry has to be extracted
  // again.
  if (!*bytes) return ArtworkResult{false, std::nullopt, std::nullopt, std::nullopt, key, 0, "cache-miss"};
  // The type is derived from the key's extension alone; the picture's bytes are not inspected.
  const std::string mime = mime_for_cache_key(key);
  return ArtworkResult{true, std::nullopt, data_url(mime, **bytes), mime, key, (*bytes)->size(), "embedded-cache"};
}

Result<std::string> artwork_fingerprints_body(const std::filesystem::path& local_data,
                                              const std::vector<std::string>& keys) {
  // Only a cache folder that cannot be created fails the whole call; keys without a usable entry
  // are just absent from the object.
  auto folder = artwork_cache_dir(local_data);
  if (!folder) return failure(folder.take_error());
  records::JsonWriter out;
  out.begin_object();
  for (const auto& [key, fingerprint] : artwork_cache_fingerprints(*folder, keys)) out.key(key).string(fingerprint);
  out.end_object();
  return out.take();
}

namespace {

Answer artwork_answer(Result<ArtworkResult> result) {
  if (!result) return Answer::error(result.take_error());
  return Answer::json(artwork_result_body(*result));
}

}  // namespace

void bind_artwork_commands(Dispatcher& dispatcher) {
  dispatcher.bind("native_extract_local_artwork", [](const CommandContext& context, const DecodedArgs& args) {
    HostServices& services = context.services;
    // Leaving the argument out means the data URL is included.
    const bool include_data_url = args.optional_boolean("includeDataUrl").value_or(true);
    return artwork_answer(extract_local_artwork({services.folders.app_data, services.file_gate, services.asset_scope},
                                                services.folders.local_data, args.text("absolutePath"),
                                                include_data_url));
  });
  dispatcher.bind_on_pool("native_read_cached_artwork", [](const CommandContext& context, const DecodedArgs& args) {
    return artwork_answer(read_cached_artwork(context.services.folders.local_data, args.text("cacheKey")));
  });
  dispatcher.bind("native_artwork_cache_fingerprints", [](const CommandContext& context, const DecodedArgs& args) {
    auto body = artwork_fingerprints_body(context.services.folders.local_data, args.texts("keys"));
    if (!body) return Answer::error(body.take_error());
    return Answer::json(std::move(*body));
  });
  dispatcher.bind("native_clear_vexmora_cache", [](const CommandContext& context, const DecodedArgs&) {
    auto removed = clear_artwork_cache(context.services.folders.local_data);
    if (!removed) return Answer::error(removed.take_error());
    // A bare decimal number is already valid JSON.
    return Answer::json(std::to_string(*removed));
  });
}

}  // namespace quarnel
