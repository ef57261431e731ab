#include <gtest/gtest.h>

#include "core/exports/export_receipts.h"

namespace quarnel {
namespace {

TEST(ExportReceipts, AFullTableIsEmptiedBeforeTheNextReceipt) {
  ExportReceipts receipts;
  for (int i = 0; i < 33; ++i) receipts.insert("r" + std::to_string(i), "/exports/" + std::to_string(i) + ".xml");
  EXPECT_EQ(receipts.find("r32"), std::filesystem::path("/exports/32.xml"));
  EXPECT_EQ(receipts.find("r0"), std::filesystem::path("/exports/0.xml"));
  receipts.insert("r33", "/exports/33.xml");
  EXPECT_EQ(receipts.find("r0"), std::nullopt);
  EXPECT_EQ(receipts.find("r32"), std::nullopt);
  EXPECT_EQ(receipts.find("r33"), std::filesystem::path("/exports/33.xml"));
}

}  // namespace
}  // namespace quarnel
