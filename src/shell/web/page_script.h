#pragma once

#include <QString>
#include <QWebEngineScript>

namespace quarnel {

// False when Qt's channel client or our page interface is missing from the resources.
bool pageInterfaceAvailable();

// The page script interface for the pages of one window, run at document
// creation in the main world of built-in pages only.
QWebEngineScript pageInterfaceScript(const QString& windowLabel);

}  // namespace quarnel
