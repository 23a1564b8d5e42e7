// TGraphic, the abstract picture, and TPicture, the holder of one picture of
// any registered class with the registries of picture formats.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/graphics/Canvas.h"

enum TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent = std::function<void(TPersistent* Sender, TProgressStage Stage,
                                          Byte PercentDone, bool RedrawNow, const TRect& R,
                                          const std::string& Msg)>;

// ---------------------------------------------------------------------------
// TGraphic
// ---------------------------------------------------------------------------
class TGraphic : public TPersistent {
public:
  TGraphic() = default;
  TGraphic(const TGraphic&) = delete;
  TGraphic& operator=(const TGraphic&) = delete;

  virtual bool GetEmpty() = 0;
  virtual Integer GetWidth() = 0;
  virtual Integer GetHeight() = 0;
  virtual void SetWidth(Integer value) = 0;
  virtual void SetHeight(Integer value) = 0;
  // The palette belongs to the graphic; callers do not free it.
  virtual HPALETTE GetPalette() { return nullptr; }
  virtual void SetPalette(HPALETTE) {}
  virtual bool GetTransparent() { return transparent_; }
  virtual void SetTransparent(bool value);

  bool Empty() { return GetEmpty(); }
  Integer Width() { return GetWidth(); }
  Integer Height() { return GetHeight(); }
  HPALETTE Palette() { return GetPalette(); }
  bool Transparent() { return GetTransparent(); }

  // Set by every change; Modified(true) also notifies.
  bool Modified() const { return modified_; }
  void SetModified(bool value);
  bool PaletteModified = false;

  // Draws the picture into a rectangle of the canvas (stretched).
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  // The picture was let go while a Draw of it may still run further down
  // the stack (an animation played on the caller's thread): that Draw ends
  // as soon as it can. Nothing for a still picture.
  virtual void StopDrawing() {}

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromFile(const std::string& fileName);
  // Writes to a temporary file that replaces the target only when the whole
  // picture was written, so a failed save leaves the old file.
  virtual void SaveToFile(const std::string& fileName);
  // The form in which a picture is kept inside other data.
  virtual void WriteData(TStream& stream) { SaveToStream(stream); }
  virtual void ReadData(TStream& stream) { LoadFromStream(stream); }

  // The picture as clipboard data of a format (the base refuses with
  // EInvalidGraphic "Unsupported clipboard format").
  virtual void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette);
  virtual void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette);

  // Same class and the same saved bytes.
  virtual bool Equals(TGraphic* graphic);

  // Sets Modified and calls OnChange.
  virtual void Changed(TPersistent* sender);
  // Reports progress to OnProgress.
  void Progress(TPersistent* sender, TProgressStage stage, Byte percent, bool redrawNow,
                const TRect& r, const std::string& message);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

private:
  bool transparent_ = false;
  bool modified_ = false;
};

// A picture class: how to make one, and which C++ class it is.
struct TGraphicClass {
  const std::type_info* type = nullptr;
  std::unique_ptr<TGraphic> (*create)() = nullptr;
  explicit operator bool() const { return type != nullptr; }
  friend bool operator==(const TGraphicClass& a, const TGraphicClass& b) {
    return a.type == b.type || (a.type && b.type && *a.type == *b.type);
  }
};

template <class T>
TGraphicClass GraphicClassOf() {
  return TGraphicClass{&typeid(T), [] { return std::unique_ptr<TGraphic>(std::make_unique<T>()); }};
}
// The class of a picture object.
TGraphicClass GraphicClassOf(const TGraphic& graphic);

// ---------------------------------------------------------------------------
// TPicture: owns at most one graphic; its class is chosen by the file
// extension or clipboard format from the registries.
// ---------------------------------------------------------------------------
class TBitmap;

class TPicture : public TPersistent {
public:
  TPicture() = default;
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* Graphic() const { return graphic_.get(); }
  // The graphic, shared by one who draws it: a graphic replaced while it is
  // drawn stays until that drawing returns, and is told to stop.
  std::shared_ptr<TGraphic> SharedGraphic() const { return graphic_; }
  // Takes a copy of graphic (none: empties the picture).
  void SetGraphic(TGraphic* graphic);
  // The graphic as a bitmap; a picture of another class is replaced by an
  // empty bitmap first.
  TBitmap* Bitmap();
  Integer Width() const;
  Integer Height() const;

  // Raises EInvalidGraphic "Unknown picture file extension (.xyz)" for an
  // extension that no class is registered for.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);
  // Raises EInvalidGraphic "Unsupported clipboard format" for a format that
  // no class is registered for.
  void LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette);
  void SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette);

  void Assign(TPersistent* source) override;

  // Registries. Extensions are given without the dot and compared without
  // regard to case; the latest registration wins.
  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 TGraphicClass graphicClass);
  static void RegisterClipboardFormat(Word format, TGraphicClass graphicClass);
  // Removes every file and clipboard registration of the class.
  static void UnregisterGraphicClass(TGraphicClass graphicClass);
  static bool SupportsClipboardFormat(Word format);
  // The class registered for an extension (with or without the dot) or a
  // clipboard format; empty when none is.
  static TGraphicClass FileFormatClass(const std::string& extension);
  // A new, empty graphic of the class registered for the file name's
  // extension; EInvalidGraphic "Unknown picture file extension (.x)" when
  // none is.
  static std::unique_ptr<TGraphic> NewGraphicFor(const std::string& fileName);
  static TGraphicClass ClipboardFormatClass(Word format);

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

protected:
  void AssignTo(TPersistent* dest) override;
  void Changed(TPersistent* sender);

private:
  void SetOwned(std::unique_ptr<TGraphic> graphic);
  std::shared_ptr<TGraphic> graphic_;
};
