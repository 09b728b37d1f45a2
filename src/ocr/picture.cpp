// Pictures through gdk-pixbuf, one named decoder per sniffed signature.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

#include "ocr/picture_size.hpp"
#include "ocr/sniff.hpp"
#include "ocr/texts.hpp"
#include "ocr/engine.hpp"
#include "ocr/readers.hpp"

namespace orvane::ocr {
namespace {

namespace o = orvane::ocr;

const char* decoder_for(o::Kind kind) {
  switch (kind) {
    case o::Kind::png:
      return "png";
    case o::Kind::jpeg:
      return "jpeg";
    case o::Kind::heif:
      return "heif/avif";
    default:
      return nullptr;
  }
}

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// Called once the decoder knows the size and before it allocates the pixels;
// an outsized picture is shrunk to nothing so that the decoder gives up at once.
void on_size(GdkPixbufLoader* loader, int width, int height, gpointer too_large) {
  if (width > 0 && height > 0 && std::uint64_t(width) * std::uint64_t(height) <= o::kMaxPixels) return;
  *static_cast<bool*>(too_large) = true;
  gdk_pixbuf_loader_set_size(loader, 1, 1);
}

}  // namespace

Result<o::PageText> recognize_picture(Bytes picture) {
  const char* decoder = decoder_for(o::sniff(picture));
  if (!decoder) return fail(std::string(o::kPictureNotOpened));
  // The header's own size, before a decoder that may allocate first and ask later.
  auto declared = o::declared_size(picture);
  if (!declared) return fail(std::string(o::kPictureNotOpened));
  if (o::over_pixel_cap(declared->width, declared->height)) return fail(std::string(o::kTooManyPixels));
  GError* error = nullptr;
  Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(decoder, &error));
  if (!loader) {
    g_clear_error(&error);
    return fail(std::string(o::kPictureNotOpened));
  }
  bool too_large = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size), &too_large);
  bool ok = gdk_pixbuf_loader_write(loader.get(), picture.data(), picture.size(), &error);
  g_clear_error(&error);
  ok = gdk_pixbuf_loader_close(loader.get(), ok ? &error : nullptr) && ok;
  g_clear_error(&error);
  if (too_large) return fail(std::string(o::kTooManyPixels));
  if (!ok) return fail(std::string(o::kPictureNotOpened));

  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return fail(std::string(o::kNotDrawn));
  Owned<GdkPixbuf> upright(gdk_pixbuf_apply_embedded_orientation(decoded));
  if (!upright || gdk_pixbuf_get_bits_per_sample(upright.get()) != 8 ||
      gdk_pixbuf_get_colorspace(upright.get()) != GDK_COLORSPACE_RGB) {
    return fail(std::string(o::kNotDrawn));
  }
  GdkPixbuf* p = upright.get();
  Pixels px{gdk_pixbuf_read_pixels(p),    gdk_pixbuf_get_width(p),     gdk_pixbuf_get_height(p),
            gdk_pixbuf_get_n_channels(p), gdk_pixbuf_get_rowstride(p), 0};
  return recognize_image(px, px.width, px.height);
}

}  // namespace orvane::ocr
