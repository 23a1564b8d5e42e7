#include "platform/services/Shell.h"

#include <QDir>
#include <QProcess>

#include "platform/rtl/SysUtils.h"

void StartProgram(const std::string& program, const std::string& directory) {
  const QString path = QDir(QDir::currentPath()).absoluteFilePath(QString::fromStdString(program));
  if (!QProcess::startDetached(path, {}, QString::fromStdString(directory)))
    throw Exception(Format("Cannot start \"%s\"", path.toStdString()));
}
