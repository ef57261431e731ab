/*
 * Shows each dialog inside run_and_wait, with the lambda writing its answer into a local variable
 * of the waiting caller. The captures by reference depend on that wait: with a call that returned
 * early, they would dangle. Paths then go through one helper that turns an empty path into
 * nullopt, while the yes/no question answers a plain bool.
 */
#include "shell/ports/qt_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "core/ports/main_thread.h"

namespace quarnel {

namespace {

// "Name (*.a *.b)"; no filter at all when the filter names no extension.
QString filterText(const FileFilter& filter) {
  if (filter.extensions.empty()) return {};
  QStringList patterns;
  // Extensions are expected without their dot: name "Audio" with "wav" and "mp3" gives "Audio
  // (*.wav *.mp3)", but ".wav" would give "*..wav".
  for (const auto& extension : filter.extensions) patterns << QStringLiteral("*.") + QString::fromStdString(extension);
  return QString::fromStdString(filter.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
         QLatin1Char(')');
}

// Qt's file dialogs return an empty string when cancelled, so nullopt means that nothing was
// chosen.
std::optional<std::string> chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

std::optional<std::string> QtDialogs::pick_folder(const std::string& title) {
  QString path;
  mainThread_.run_and_wait(
      [&] { path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString::fromStdString(title)); });
  return chosen(path);
}

std::optional<std::string> QtDialogs::open_file(const std::string& title, const FileFilter& filter) {
  QString path;
  mainThread_.run_and_wait([&] {
    path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString::fromStdString(title), QString(),
                                        filterText(filter));
  });
  return chosen(path);
}

std::optional<std::string> QtDialogs::save_file(const std::string& title, const std::string& suggested_name,
                                                const FileFilter& filter, const std::string& starting_folder) {
  QString path;
  mainThread_.run_and_wait([&] {
    const QString name = QString::fromStdString(suggested_name);
    // Folder "/tmp" and name "a.txt" start the dialog at "/tmp/a.txt"; without a folder the bare
    // name is passed and Qt picks the directory.
    const QString start = starting_folder.empty() ? name : QDir(QString::fromStdString(starting_folder)).filePath(name);
    path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(title), start,
                                        filterText(filter));
  });
  return chosen(path);
}

bool QtDialogs::ask_yes_no(const std::string& title, const std::string& message) {
  bool yes = false;
  mainThread_.run_and_wait([&] {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(message),
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // The message holds a path: never read it as markup.
    box.setTextFormat(Qt::PlainText);
    // Enter answers No unless the user moves to Yes, and closing the box also counts as No.
    box.setDefaultButton(QMessageBox::No);
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes;
}

}  // namespace quarnel
