/*
 * Shows script alerts and confirmations as message boxes that block until answered.
 */
#include "shell/web/script_dialogs.h"

#include <QMessageBox>

namespace quarnel {

void MessageBoxDialogs::alert(QWidget* parent, const QString& title, const QString& message) {
  QMessageBox::information(parent, title, message);
}

bool MessageBoxDialogs::confirm(QWidget* parent, const QString& title, const QString& message) {
  // Cancel is also the default button, so pressing Enter straight away answers false.
  return QMessageBox::question(parent, title, message, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
         QMessageBox::Ok;
}

}  // namespace quarnel
