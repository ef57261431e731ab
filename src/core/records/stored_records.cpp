/*
 * Turns the bytes of stored JSON records, or one value that is already parsed, into typed structs.
 * Each reader hands its input and a constant schema to the strict reader, which checks keys, types
 * and ranges; a lambda then copies the checked fields out by name. Schema and lambda have to
 * agree, because a const nlohmann::json object may not be indexed by a key it does not hold. The
 * caller gets either a completely filled struct or the strict reader's failure text, which is
 * passed on unchanged.
 */
#include "core/records/stored_records.h"

#include "core/records/strict_reader.h"

namespace quarnel {

using records::FieldKind;
using records::RecordSchema;
using records::UnknownKeys;

namespace {

// The order of the fields counts as well as their names: the strict reader also accepts a record
// written as an array and matches its elements to the fields by position.
const RecordSchema kMusicEntry{"MusicEntry",
                               {{"absolutePath", FieldKind::Text},
                                {"relativePath", FieldKind::Text},
                                {"bytes", FieldKind::U64},
                                {"modifiedMs", FieldKind::U64}}};

// The trailing true marks extra as defaulted, so a record without it reads as an empty list, while
// a missing schema or root is a failure. A schema of 256 does not fit the U8 and is refused.
const RecordSchema kSavedFolder{
    "SavedFolder",
    {{"schema", FieldKind::U8}, {"root", FieldKind::Text}, {"extra", FieldKind::TextList, nullptr, true}}};

const RecordSchema kLiveWindowPrefs{"LiveWindowPrefs", {{"pinned", FieldKind::Boolean}}};

// x and y are signed and may be negative; a width of -1 is refused as out of range for u32. The
// F64 field also takes a whole number, so a scale_factor of 2 reads as 2.0.
const RecordSchema kCompanionGeometry{"CompanionGeometry",
                                      {{"x", FieldKind::I32},
                                       {"y", FieldKind::I32},
                                       {"width", FieldKind::U32},
                                       {"height", FieldKind::U32},
                                       {"scale_factor", FieldKind::F64}}};

// Refuse turns a key that is not listed here into a failure, so adding a key to the written form
// means adding it here too.
const RecordSchema kEnvelope{"Envelope",
                             {{"schema", FieldKind::U32}, {"sha256", FieldKind::Text}, {"payload", FieldKind::Text}},
                             UnknownKeys::Refuse};

// Unknown keys are refused at this level; the entries of files follow the rules of kMusicEntry
// instead. Only pending_paths may be absent, and then reads as an empty list.
const RecordSchema kManifest{"Manifest",
                             {{"schema", FieldKind::U32},
                              {"root", FieldKind::Text},
                              {"identity", FieldKind::Text},
                              {"saved_at_ms", FieldKind::U64},
                              {"files", FieldKind::RecordList, &kMusicEntry},
                              {"visited", FieldKind::U64},
                              {"unreadable", FieldKind::U64},
                              {"truncated", FieldKind::Boolean},
                              {"excluded_directories", FieldKind::U64},
                              {"pending", FieldKind::U64},
                              {"pending_paths", FieldKind::TextList, nullptr, true}},
                             UnknownKeys::Refuse};

const RecordSchema kOp{"Op",
                       {{"trackId", FieldKind::Text},
                        {"from", FieldKind::Text},
                        {"to", FieldKind::Text},
                        {"size", FieldKind::U64},
                        {"location", FieldKind::Text},
                        {"newLocation", FieldKind::Text}}};

// The ops field points at kOp, which has static storage and so outlives each read that follows the
// pointer.
const RecordSchema kJournal{"Journal",
                            {{"version", FieldKind::U32},
                             {"mode", FieldKind::Text},
                             {"root", FieldKind::Text},
                             {"createdMs", FieldKind::U64},
                             {"ops", FieldKind::RecordList, &kOp},
                             {"undone", FieldKind::Boolean}}};

const RecordSchema kXmlSource{"XmlSource", {{"schema", FieldKind::U8}, {"path", FieldKind::Text}}};

const RecordSchema kItem{"Item",
                         {{"trackId", FieldKind::Text}, {"location", FieldKind::Text}, {"folder", FieldKind::Text}}};

// The readers answer values of the declared types, so these conversions cannot fail.
template <class T, class Convert>
Result<T> converted(Result<nlohmann::json> read, Convert convert) {
  // The error is moved out before the value is touched, since reading the value of a failed Result
  // would throw std::bad_variant_access.
  if (!read) return failure(read.take_error());
  return convert(*read);
}

MusicEntry music_entry_from(const nlohmann::json& j) {
  // The values are passed by position, and both paths are plain strings: swapping them would still
  // compile and silently exchange their meaning.
  return {j["absolutePath"].get<std::string>(), j["relativePath"].get<std::string>(), j["bytes"].get<std::uint64_t>(),
          j["modifiedMs"].get<std::uint64_t>()};
}

OrganizeOperation op_from(const nlohmann::json& j) {
  // Same positional rule as above: trackId, from and to are neighbouring strings, so the compiler
  // cannot notice a changed order.
  return {j["trackId"].get<std::string>(), j["from"].get<std::string>(),     j["to"].get<std::string>(),
          j["size"].get<std::uint64_t>(),  j["location"].get<std::string>(), j["newLocation"].get<std::string>()};
}

}  // namespace

Result<SavedFolder> read_saved_folder(std::string_view bytes) {
  return converted<SavedFolder>(records::read_record_text(bytes, kSavedFolder), [](const nlohmann::json& j) {
    return SavedFolder{j["schema"].get<std::uint8_t>(), j["root"].get<std::string>(),
                       j["extra"].get<std::vector<std::string>>()};
  });
}

Result<LiveWindowPrefs> read_live_window_prefs(std::string_view bytes) {
  return converted<LiveWindowPrefs>(records::read_record_text(bytes, kLiveWindowPrefs),
                                    [](const nlohmann::json& j) { return LiveWindowPrefs{j["pinned"].get<bool>()}; });
}

Result<CompanionGeometry> read_companion_geometry(std::string_view bytes) {
  return converted<CompanionGeometry>(
      records::read_record_text(bytes, kCompanionGeometry), [](const nlohmann::json& j) {
        return CompanionGeometry{j["x"].get<std::int32_t>(), j["y"].get<std::int32_t>(),
                                 j["width"].get<std::uint32_t>(), j["height"].get<std::uint32_t>(),
                                 j["scale_factor"].get<double>()};
      });
}

Result<Envelope> read_envelope(std::string_view bytes) {
  // The checksum and the payload come back as two separate texts; this step does not compare them
  // or look inside the payload.
  return converted<Envelope>(records::read_record_text(bytes, kEnvelope), [](const nlohmann::json& j) {
    return Envelope{j["schema"].get<std::uint32_t>(), j["sha256"].get<std::string>(), j["payload"].get<std::string>()};
  });
}

Result<Manifest> read_manifest(std::string_view bytes) {
  return converted<Manifest>(records::read_record_text(bytes, kManifest), [](const nlohmann::json& j) {
    Manifest m;
    m.schema = j["schema"].get<std::uint32_t>();
    m.root = j["root"].get<std::string>();
    m.identity = j["identity"].get<std::string>();
    m.saved_at_ms = j["saved_at_ms"].get<std::uint64_t>();
    // Each entry has already been checked against kMusicEntry as part of the whole record, so one
    // bad entry fails the read before this loop starts. The order of the list is kept.
    for (const auto& entry : j["files"]) m.files.push_back(music_entry_from(entry));
    m.visited = j["visited"].get<std::uint64_t>();
    m.unreadable = j["unreadable"].get<std::uint64_t>();
    m.truncated = j["truncated"].get<bool>();
    m.excluded_directories = j["excluded_directories"].get<std::uint64_t>();
    m.pending = j["pending"].get<std::uint64_t>();
    m.pending_paths = j["pending_paths"].get<std::vector<std::string>>();
    return m;
  });
}

Result<Journal> read_journal(std::string_view bytes) {
  return converted<Journal>(records::read_record_text(bytes, kJournal), [](const nlohmann::json& j) {
    // The empty braces hold the place of ops, which is filled by the loop below; undone has to
    // stay last to land in its own member.
    Journal journal{j["version"].get<std::uint32_t>(),
                    j["mode"].get<std::string>(),
                    j["root"].get<std::string>(),
                    j["createdMs"].get<std::uint64_t>(),
                    {},
                    j["undone"].get<bool>()};
    for (const auto& op : j["ops"]) journal.ops.push_back(op_from(op));
    return journal;
  });
}

Result<XmlSource> read_xml_source(std::string_view bytes) {
  return converted<XmlSource>(records::read_record_text(bytes, kXmlSource), [](const nlohmann::json& j) {
    return XmlSource{j["schema"].get<std::uint8_t>(), j["path"].get<std::string>()};
  });
}

Result<OrganizeItem> read_organize_item(const nlohmann::json& value) {
  // The input here is a parsed value and no longer text, so a failure text carries no line and
  // column.
  return converted<OrganizeItem>(records::read_record_value(value, kItem), [](const nlohmann::json& j) {
    return OrganizeItem{j["trackId"].get<std::string>(), j["location"].get<std::string>(),
                        j["folder"].get<std::string>()};
  });
}

}  // namespace quarnel
