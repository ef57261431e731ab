/*
 * Turns the index file's envelope and manifest into JSON text, making the writer calls in the
 * order in which the keys are to appear. The payload goes into the envelope as an escaped string,
 * not as nested JSON, so a reader has to parse twice: first the envelope, then the text inside it.
 */
#include "core/records/index_writers.h"

#include "core/records/json_writer.h"
#include "core/records/record_writers.h"

namespace quarnel {

using records::JsonWriter;

std::string envelope_text(const Envelope& envelope) {
  JsonWriter out;
  out.begin_object();
  out.key("schema").unsigned_integer(envelope.schema);
  out.key("sha256").string(envelope.sha256);
  out.key("payload").string(envelope.payload);
  out.end_object();
  return out.take();
}

std::string manifest_text(const Manifest& manifest) {
  JsonWriter out;
  out.begin_object();
  out.key("schema").unsigned_integer(manifest.schema);
  out.key("root").string(manifest.root);
  out.key("identity").string(manifest.identity);
  out.key("saved_at_ms").unsigned_integer(manifest.saved_at_ms);
  out.key("files").begin_array();
  // Uses the same entry writer as the scan answers, so these objects have camelCase keys inside a
  // snake_case manifest, and renaming a key there changes the index file as well.
  for (const MusicEntry& entry : manifest.files) write_music_entry(out, entry);
  out.end_array();
  out.key("visited").unsigned_integer(manifest.visited);
  out.key("unreadable").unsigned_integer(manifest.unreadable);
  out.key("truncated").boolean(manifest.truncated);
  out.key("excluded_directories").unsigned_integer(manifest.excluded_directories);
  out.key("pending").unsigned_integer(manifest.pending);
  // A reader has to take a missing key as an empty list.
  if (!manifest.pending_paths.empty()) {
    out.key("pending_paths").begin_array();
    for (const std::string& path : manifest.pending_paths) out.string(path);
    out.end_array();
  }
  out.end_object();
  return out.take();
}

}  // namespace quarnel
