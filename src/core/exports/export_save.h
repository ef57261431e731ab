#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/command_records.h"
#include "core/records/result.h"

namespace quarnel {

class Clock;
class Dialogs;
class ExportReceipts;
class Opener;

// What an export reaches: the dialogs, the application data folder (its
// remembered folder) and the receipts.
struct ExportPlace {
  Dialogs& dialogs;
  const Clock& clock;
  ExportReceipts& receipts;
  std::filesystem::path app_data;
};

struct ExportRequest {
  std::string suggested_name;
  std::string_view text;
  std::optional<std::string> title;
  std::optional<std::string> locale;
};

// Save-As dialog, target checks, replace question, atomic write, remembered
// folder and receipt. Nothing when the user cancelled or refused the replacement.
Result<std::optional<ExportResult>> export_save_as(const ExportPlace& place, const ExportRequest& request);

// Checks of the rekordbox XML export before the common path.
Result<std::optional<ExportResult>> export_rekordbox_xml(const ExportPlace& place, std::string suggested_name,
                                                         std::string_view xml);

// Opens the folder of the file a receipt was given for; nothing or the error text.
std::optional<std::string> export_open_folder_by_receipt(ExportReceipts& receipts, Opener& opener,
                                                         const std::string& receipt);

}  // namespace quarnel
