/*
 * Fills the receipt table past its capacity and checks which receipts can still be found.
 */
#include <gtest/gtest.h>

#include "core/exports/export_receipts.h"

namespace quarnel {
namespace {

std::string found(ExportReceipts& receipts, const std::string& receipt) {
  auto file = receipts.find(receipt);
  return file ? file->string() : file.error();
}

TEST(ExportReceipts, AFullTableIsEmptiedBeforeTheNextReceipt) {
  ExportReceipts receipts;
  // Receipts r0 to r32 make 33 entries, and all of them fit.
  for (int i = 0; i < 33; ++i)
    EXPECT_EQ(receipts.insert("r" + std::to_string(i), "/exports/" + std::to_string(i) + ".xml"), std::nullopt);
  EXPECT_EQ(found(receipts, "r32"), "/exports/32.xml");
  EXPECT_EQ(found(receipts, "r0"), "/exports/0.xml");
  // The 34th insert clears the table first, so r0 and r32 vanish together and only r33 remains.
  receipts.insert("r33", "/exports/33.xml");
  EXPECT_EQ(found(receipts, "r0"), "EXPORT_RECEIPT_UNKNOWN");
  EXPECT_EQ(found(receipts, "r32"), "EXPORT_RECEIPT_UNKNOWN");
  EXPECT_EQ(found(receipts, "r33"), "/exports/33.xml");
  EXPECT_EQ(found(receipts, "forged"), "EXPORT_RECEIPT_UNKNOWN");
}

}  // namespace
}  // namespace quarnel
