// The abstract picture, the picture holder and the registries of picture
// formats by file extension and clipboard format.
#include "platform/graphics/Graphic.h"

#include <algorithm>
#include <vector>

#include "platform/gdi/Clipboard.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Metafile.h"

// ---------------------------------------------------------------------------
// TGraphic
// ---------------------------------------------------------------------------
void TGraphic::SetTransparent(bool value) {
  // Setting the same value again neither marks the graphic modified nor notifies.
  if (value == transparent_) return;
  transparent_ = value;
  Changed(this);
}

void TGraphic::SetModified(bool value) {
  // Setting goes through the virtual Changed and so notifies; clearing is silent.
  if (value)
    Changed(this);
  else
    modified_ = false;
}

void TGraphic::Changed(TPersistent*) {
  // Set before the call, so a handler already sees Modified as true. The handler gets this graphic
  // as sender, whatever was passed in.
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TPersistent* sender, TProgressStage stage, Byte percent, bool redrawNow,
                        const TRect& r, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percent, redrawNow, r, message);
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  // Other programs may read the file during the load but not write to it.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  TSafeFileWriter writer(fileName);
  SaveToStream(writer.Stream());
  // Must come last: when SaveToStream raises, this is skipped and the target is not replaced.
  writer.Commit();
}

void TGraphic::LoadFromClipboardFormat(Word, HANDLE, HPALETTE) {
  throw EInvalidGraphic("Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(Word&, HANDLE&, HPALETTE&) {
  throw EInvalidGraphic("Unsupported clipboard format");
}

bool TGraphic::Equals(TGraphic* graphic) {
  // The classes must match exactly; a derived class does not equal its base.
  if (!graphic || typeid(*graphic) != typeid(*this)) return false;
  // Settles empty graphics without saving them: two empty ones of the same class are equal, an
  // empty and a filled one are not.
  if (Empty() || graphic->Empty()) return Empty() && graphic->Empty();
  TMemoryStream mine, theirs;
  WriteData(mine);
  graphic->WriteData(theirs);
  return mine.Bytes() == theirs.Bytes();
}

// ---------------------------------------------------------------------------
// Registries
// ---------------------------------------------------------------------------
namespace {
struct FileFormat {
  std::string extension;  // lower case, without the dot
  std::string description;
  TGraphicClass graphicClass;
};
struct ClipboardFormat {
  Word format;
  TGraphicClass graphicClass;
};

// The tables behind TPicture's static methods. New rows go to the end and lookups run from the
// end, so a later registration hides an earlier one without removing it.
struct Registry {
  std::vector<FileFormat> files;
  std::vector<ClipboardFormat> clipboard;
  // Every class ever registered, so that a copy of any picture can be made.
  std::vector<TGraphicClass> known;

  // The class library's own formats.
  Registry() {
    // The built-in formats are entered first, so any registration made later takes precedence over
    // them.
    const TGraphicClass bitmap = GraphicClassOf<TBitmap>(), icon = GraphicClassOf<TIcon>(),
                        jpeg = GraphicClassOf<TJPEGImage>(), metafile = GraphicClassOf<TMetafile>();
    files = {{"bmp", "Bitmaps", bitmap},
             {"ico", "Icons", icon},
             {"jpg", "JPEG Image File", jpeg},
             {"jpeg", "JPEG Image File", jpeg},
             {"wmf", "Metafiles", metafile},
             {"emf", "Enhanced Metafiles", metafile}};
    clipboard = {{CF_BITMAP, bitmap}};
    known = {bitmap, icon, jpeg, metafile};
  }
  // Classes compare by type alone, so registering a known class again keeps the create function
  // stored first.
  void Know(const TGraphicClass& c) {
    if (std::find(known.begin(), known.end(), c) == known.end()) known.push_back(c);
  }
};

Registry& Formats() {
  // Built on first use, so static initialisers in other source files can register formats whatever
  // order they run in.
  static Registry registry;
  return registry;
}

// Gives one key form for registering and looking up: ".BMP" and "bmp" both become "bmp". One
// leading dot is dropped.
std::string NormalExtension(std::string extension) {
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  return LowerCase(extension);
}
}  // namespace

TGraphicClass GraphicClassOf(const TGraphic& graphic) {
  for (const TGraphicClass& c : Formats().known)
    if (*c.type == typeid(graphic)) return c;
  // A class that was never registered gets a type but no create function. It still tests true as a
  // bool, so callers that want to make one must check create.
  return TGraphicClass{&typeid(graphic), nullptr};
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TGraphicClass graphicClass) {
  Formats().files.push_back({NormalExtension(extension), description, graphicClass});
  Formats().Know(graphicClass);
}

void TPicture::RegisterClipboardFormat(Word format, TGraphicClass graphicClass) {
  Formats().clipboard.push_back({format, graphicClass});
  Formats().Know(graphicClass);
}

// Drops the class from both lookup tables but leaves it in known, so existing pictures of it can
// still be copied. An earlier registration that it had hidden, such as the built-in one for "bmp",
// takes effect again.
void TPicture::UnregisterGraphicClass(TGraphicClass graphicClass) {
  auto& files = Formats().files;
  files.erase(std::remove_if(files.begin(), files.end(),
                             [&](const FileFormat& f) { return f.graphicClass == graphicClass; }),
              files.end());
  auto& clipboard = Formats().clipboard;
  clipboard.erase(std::remove_if(clipboard.begin(), clipboard.end(),
                                 [&](const ClipboardFormat& f) { return f.graphicClass == graphicClass; }),
                  clipboard.end());
}

TGraphicClass TPicture::FileFormatClass(const std::string& extension) {
  const std::string ext = NormalExtension(extension);
  const auto& files = Formats().files;
  // Searched from the end so that the latest registration wins.
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (it->extension == ext) return it->graphicClass;
  return {};
}

TGraphicClass TPicture::ClipboardFormatClass(Word format) {
  const auto& clipboard = Formats().clipboard;
  for (auto it = clipboard.rbegin(); it != clipboard.rend(); ++it)
    if (it->format == format) return it->graphicClass;
  return {};
}

bool TPicture::SupportsClipboardFormat(Word format) { return bool(ClipboardFormatClass(format)); }

// ---------------------------------------------------------------------------
// TPicture
// ---------------------------------------------------------------------------
TPicture::~TPicture() = default;

void TPicture::Changed(TPersistent*) {
  // Handlers get the picture as sender, not the graphic inside it.
  if (OnChange) OnChange(this);
}

// The one place where the held graphic is replaced. Pointers obtained earlier from Graphic() or
// Bitmap() may dangle afterwards; a holder of SharedGraphic() keeps the old one alive.
void TPicture::SetOwned(std::unique_ptr<TGraphic> graphic) {
  if (graphic_ && graphic_.use_count() > 1) {
    // Still drawn further down the stack: it tells this picture nothing
    // more and ends its drawing; the drawer frees it.
    graphic_->OnChange = nullptr;
    graphic_->OnProgress = nullptr;
    graphic_->StopDrawing();
  }
  graphic_ = std::move(graphic);
  if (graphic_) {
    // Replaces any handlers the graphic had, including the OnProgress lent to it while loading.
    // The picture's own handlers are looked up at each call, so they can be changed later without
    // rewiring.
    graphic_->OnChange = [this](TPersistent*) { Changed(this); };
    graphic_->OnProgress = [this](TPersistent* sender, TProgressStage stage, Byte percent,
                                  bool redraw, const TRect& r, const std::string& message) {
      if (OnProgress) OnProgress(sender, stage, percent, redraw, r, message);
    };
  }
  // Also notifies when the picture has just been emptied.
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* graphic) {
  if (!graphic) {
    SetOwned(nullptr);
    return;
  }
  // The picture already holds this very graphic, so there is nothing to copy and no notification.
  if (graphic == graphic_.get()) return;
  const TGraphicClass c = GraphicClassOf(*graphic);
  if (!c.create) throw EInvalidGraphic(Format("Cannot make a picture of class %s", graphic->ClassName()));
  std::unique_ptr<TGraphic> copy = c.create();
  // The copy is filled before it is installed; if Assign raises, the old graphic stays in place.
  // The source remains the caller's.
  copy->Assign(graphic);
  SetOwned(std::move(copy));
}

TBitmap* TPicture::Bitmap() {
  // A class derived from TBitmap is accepted as it is. Otherwise the former graphic is lost and
  // OnChange fires, so even asking for the bitmap can change the picture.
  if (!dynamic_cast<TBitmap*>(graphic_.get())) SetOwned(std::make_unique<TBitmap>());
  return static_cast<TBitmap*>(graphic_.get());
}

Integer TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
Integer TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

std::unique_ptr<TGraphic> TPicture::NewGraphicFor(const std::string& fileName) {
  // For "PHOTO.JPG" the key is "jpg". A name without an extension gives an empty key, and the
  // message then ends in "(.)".
  const std::string ext = NormalExtension(ExtractFileExt(fileName));
  const TGraphicClass c = FileFormatClass(ext);
  if (!c) throw EInvalidGraphic(Format("Unknown picture file extension (.%s)", ext));
  return c.create();
}

void TPicture::LoadFromFile(const std::string& fileName) {
  std::unique_ptr<TGraphic> graphic = NewGraphicFor(fileName);
  // SetOwned connects the graphic only after loading, so the handler is lent to it here for
  // reports during the load. A load that raises leaves the picture unchanged.
  graphic->OnProgress = OnProgress;
  graphic->LoadFromFile(fileName);
  SetOwned(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) {
  // Without a graphic no file is written and nothing is raised. The extension is not looked up
  // here; the graphic's own class does the saving.
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::LoadFromClipboardFormat(Word format, HANDLE data, HPALETTE palette) {
  const TGraphicClass c = ClipboardFormatClass(format);
  if (!c) throw EInvalidGraphic("Unsupported clipboard format");
  std::unique_ptr<TGraphic> graphic = c.create();
  graphic->OnProgress = OnProgress;
  // Loaded aside as in LoadFromFile, so data that cannot be read leaves the old graphic in place.
  graphic->LoadFromClipboardFormat(format, data, palette);
  SetOwned(std::move(graphic));
}

void TPicture::SaveToClipboardFormat(Word& format, HANDLE& data, HPALETTE& palette) {
  // Cleared first, so an empty picture yields format 0 and null handles, which callers can test.
  format = 0, data = nullptr, palette = nullptr;
  if (graphic_) graphic_->SaveToClipboardFormat(format, data, palette);
}

void TPicture::Assign(TPersistent* source) {
  if (!source) {
    SetGraphic(nullptr);
  } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
    // A source picture without a graphic empties this one.
    SetGraphic(picture->Graphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(graphic);
  } else {
    TPersistent::Assign(source);
  }
}

void TPicture::AssignTo(TPersistent* dest) {
  // Needs exactly the same class: a held metafile is not converted for a bitmap here but goes on
  // to the base method.
  if (graphic_ && typeid(*graphic_) == typeid(*dest)) {
    dest->Assign(graphic_.get());
    return;
  }
  TPersistent::AssignTo(dest);
}
