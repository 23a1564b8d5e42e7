#include "resources/Pictures.h"

#include <QFile>

QByteArray PictureSource(const std::string& name) {
  // Names are words of the set, never paths: nothing outside its folders.
  if (name.empty() || name.find_first_of("/\\.:") != std::string::npos) return {};
  for (const char* folder : {":/icons/", ":/pictures/"}) {
    QFile file(folder + QString::fromStdString(name) + ".svg");
    if (file.open(QIODevice::ReadOnly)) return file.readAll();
  }
  return {};
}
