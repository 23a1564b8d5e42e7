#include "platform/services/Shell.h"

#include <QDir>
#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include "platform/rtl/SysUtils.h"

void StartProgram(const std::string& program, const std::string& directory) {
  const QString path = QDir(QDir::currentPath()).absoluteFilePath(QString::fromStdString(program));
  if (!QProcess::startDetached(path, {}, QString::fromStdString(directory)))
    throw Exception(Format("Cannot start \"%s\"", path.toStdString()));
}

namespace {
std::function<bool(const std::string&)>& AddressHandler() {
  static std::function<bool(const std::string&)> handler;
  return handler;
}
}  // namespace

bool IsOpenableAddress(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == "mailto") return !url.path().isEmpty();
  return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool OpenAddress(const std::string& address) {
  if (!IsOpenableAddress(address)) return false;
  if (AddressHandler()) return AddressHandler()(address);
  // Qt tells the terminal when it finds no browser or mail program; the
  // caller tells the user instead.
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const bool opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
  qInstallMessageHandler(previous);
  return opened;
}

void SetAddressHandler(std::function<bool(const std::string& address)> handler) {
  AddressHandler() = std::move(handler);
}
