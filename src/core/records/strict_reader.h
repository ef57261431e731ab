#pragma once

#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/result.h"

namespace quarnel::records {

enum class FieldKind { Text, Boolean, U8, U32, U64, I32, F64, TextList, Record, RecordList };

struct RecordSchema;

struct FieldSchema {
  std::string_view key;
  FieldKind kind;
  const RecordSchema* record = nullptr;  // for Record and RecordList
  bool defaulted = false;                // an absent key takes the empty list
};

enum class UnknownKeys { Ignore, Refuse };

struct RecordSchema {
  std::string_view name;            // "MusicEntry": the texts say "struct MusicEntry"
  std::vector<FieldSchema> fields;  // declaration order, also the order of the array form
  UnknownKeys unknown = UnknownKeys::Ignore;
};

// Reads exactly one record (object or array form) from stored bytes. The value
// answered is a JSON object holding every field of the schema, defaults filled in,
// with values of the declared types; a failure is the reader's text with its
// " at line L column C" position.
Result<nlohmann::json> read_record_text(std::string_view bytes, const RecordSchema& schema);

// The same rules applied to an already parsed value (command arguments); failures
// carry no position.
Result<nlohmann::json> read_record_value(const nlohmann::json& value, const RecordSchema& schema);

}  // namespace quarnel::records
