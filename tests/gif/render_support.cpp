#include "tests/gif/render_support.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFColorMap.h"

namespace rendertest {

TGIFSubImage* AddFrame(TGIFImage& image, Integer width, Integer height, const std::vector<Byte>& pixels,
                       const std::vector<Rgb>& colours, Integer left, Integer top) {
  auto owned = std::make_unique<TGIFSubImage>(&image);
  TGIFSubImage* frame = owned.get();
  image.Images->Add(std::move(owned));
  frame->SetPlacement(Word(left), Word(top), Word(width), Word(height));
  for (const Rgb& c : colours) frame->LocalTable->AppendColor(TGIFColorMap::JoinColor(c[0], c[1], c[2]));
  if (width > 0 && height > 0) {
    EXPECT_EQ(pixels.size(), size_t(width) * size_t(height));
    for (Integer y = 0; y < height; ++y)
      std::memcpy(frame->RowAt(y), pixels.data() + size_t(y) * size_t(width), size_t(width));
  }
  return frame;
}

TGIFGraphicControlExtension* AddControl(TGIFSubImage& frame, Integer transparent) {
  auto control = std::make_unique<TGIFGraphicControlExtension>(&frame);
  TGIFGraphicControlExtension* result = control.get();
  if (transparent >= 0) {
    control->StoreTransparentIndex(transparent);
    control->StoreTransparentFlag(true);
  }
  frame.ExtensionList->Add(std::move(control));
  return result;
}

bool MaskBit(HBITMAP mask, Integer x, Integer y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, mask);
  const COLORREF colour = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return colour == RGB(255, 255, 255);
}

void ProgressLog::Attach(TGIFImage& image) {
  image.OnProgress = [this](TPersistent*, TProgressStage stage, Byte percent, bool, const TRect&,
                            const std::string& text) {
    entries.push_back(std::to_string(int(stage)) + " " + std::to_string(int(percent)) + " " + text);
  };
}

int ProgressLog::Count(TProgressStage stage, const std::string& text) const {
  const std::string prefix = std::to_string(int(stage)) + " ";
  return int(std::count_if(entries.begin(), entries.end(), [&](const std::string& e) {
    return e.rfind(prefix, 0) == 0 && e.size() >= text.size() && e.compare(e.size() - text.size(), text.size(), text) == 0;
  }));
}

}  // namespace rendertest
