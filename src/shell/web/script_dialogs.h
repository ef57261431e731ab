#pragma once

#include <QString>

class QWidget;

namespace quarnel {

// The native dialogs behind window.alert and window.confirm. Both are modal and
// return only when the user has answered.
class ScriptDialogs {
 public:
  virtual ~ScriptDialogs() = default;
  virtual void alert(QWidget* parent, const QString& title, const QString& message) = 0;
  virtual bool confirm(QWidget* parent, const QString& title, const QString& message) = 0;
};

class MessageBoxDialogs final : public ScriptDialogs {
 public:
  void alert(QWidget* parent, const QString& title, const QString& message) override;
  bool confirm(QWidget* parent, const QString& title, const QString& message) override;
};

}  // namespace quarnel
